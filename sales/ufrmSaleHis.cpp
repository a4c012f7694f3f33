/*
 * Builds the clinic sale window from its row in the sales bill windows, then adds the controls
 * that row does not declare. The sex box goes after the last declared header field, and the
 * symptom and diagnosis boxes share a new row below. The design command exists but stays disabled.
 */
#include "sales/ufrmSaleHis.h"

#include "sales/ufrmSales.h"
#include "sales/ui_SalesControls.h"
#include "bills/ui_BillExtras.h"

#include <QGridLayout>
#include <QLabel>

TfrmSaleHis::TfrmSaleHis(const QSqlDatabase& db, QWidget* parent)
    : TfrmTradeBill(*findTradeBillWindow(salesBillWindows(), kSaleHisKind), db, parent)
{
    auto* g = qobject_cast<QGridLayout*>(Panel15->layout());
    // The sex after the declared fields; symptoms and diagnosis side by side below them.
    cbxSex = new TTextChoiceBox(&head(), QStringLiteral("Sex"), TdmSaleHis::sexChoices(), Panel15);
    // Finds the first free label/editor pair on the grid's last row, in pairs at columns 0, 2 and
    // 4. Example: with cells 0 and 2 taken, col ends at 4; with all three taken, col reaches 6 and
    // the sex moves to column 0 of a new row.
    int row = g->rowCount() - 1, col = 0;
    while (col < 6 && g->itemAtPosition(row, col))
        col += 2;
    if (col >= 6) {
        ++row;
        col = 0;
    }
    g->addWidget(new QLabel(QStringLiteral("性别："), Panel15), row, col, Qt::AlignRight);
    g->addWidget(cbxSex, row, col + 1);
    memShowing = new TZtDBMemo(&head(), QStringLiteral("Showing"), false, Panel15);
    memConclusion = new TZtDBMemo(&head(), QStringLiteral("Conclusion"), false, Panel15);
    for (TZtDBMemo* m : {memShowing, memConclusion})
        m->setFixedHeight(m->fontMetrics().lineSpacing() * 3 + 10);
    ++row;
    g->addWidget(new QLabel(QStringLiteral("症          状"), Panel15), row, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(memShowing, row, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("结          论"), Panel15), row, 3, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(memConclusion, row, 4, 1, 2);
    // The print designer comes with the custom prints.
    mnuDesign = billui::addCommand(this, "mnuDesign", QStringLiteral("设计报表"), QString(), false, [] {});
    mnuDesign->setEnabled(false);
    UpdateCommands();
}
