/*
 * Adds to a bill window a command that opens the trace code dialog for the grid's current row. The
 * package limit comes from the row's drug, unit and absolute quantity, so a row with a negative
 * quantity still gets a positive limit. The edited list is joined back into TraceCodes and the row
 * posted only when the dialog was accepted on an editable row.
 */
#include "trace/ui_TraceBill.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "framework/ufrmBaseBill1.h"
#include "trace/TraceCodes.h"
#include "trace/ufrmTraceCodes.h"
#include "bills/ui_BillExtras.h"

#include <QAction>

namespace traceui {

QAction* addCodeCommand(TfrmBaseBill1* w)
{
    return billui::addCommand(w, "mnuTraceCodes", QStringLiteral("追溯码"), QStringLiteral("Ctrl+K"), true, [w] {
        RowSet& items = w->items();
        // With no active row set, or an empty grid, the command does nothing.
        if (!items.isActive() || items.isEmpty())
            return;
        const QString pdtNo = items.value(QStringLiteral("PdtNo")).toString().trimmed();
        if (pdtNo.isEmpty()) {
            ShowMsg(QStringLiteral("请先输入药品!"), trace::kCaption);
            return;
        }
        // A database error while reading the unit rate is shown, and the dialog is not opened.
        double packages = 0;
        try {
            packages = trace::packages(w->bill().db(), pdtNo, items.value(QStringLiteral("UnitName")).toString(),
                                       std::abs(items.value(QStringLiteral("Quantity")).toDouble()));
        } catch (const DbError& e) {
            ShowMsg(failure::describe(e, QStringLiteral("trace codes")), QStringLiteral("错误"), MsgIcon::Error);
            return;
        }
        const QString drug = pdtNo + QLatin1Char(' ') + items.value(QStringLiteral("PdtName")).toString() + QStringLiteral("  批号：")
                           + items.value(QStringLiteral("BatchNo")).toString();
        // The row is read-only when the row set is read-only or the bill is audited; the list can
        // then be viewed but not written.
        const bool readOnly = items.isReadOnly() || w->bill().isAudited();
        TfrmTraceCodes dlg(drug, trace::splitCodes(items.value(QStringLiteral("TraceCodes")).toString()), packages, readOnly, w);
        if (dlg.exec() != QDialog::Accepted || readOnly)
            return;
        // The row is posted only when setValue accepted the new text.
        if (items.setValue(QStringLiteral("TraceCodes"), trace::joinCodes(dlg.codes())))
            items.post();
    });
}

} // namespace traceui
