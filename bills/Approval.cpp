/*
 * Runs a bill's approve or un-approve command and its optional pre-check of item units. The
 * readiness check, the direction read from IsAudit, the unit check and the posting run in that
 * order, and the first step that refuses ends the command.
 */
#include "bills/Approval.h"

#include "bills/BillFamily.h"
#include "bills/BillTexts.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/SqlStatement.h"
#include "schema/SchemaDef.h"
#include "stock/uPublic_Stock.h"

namespace bills {

using billfamily::text;

bool refuseUnknownUnits(const QSqlDatabase& db, const QString& itemTable, const QString& billNo)
{
    // The table name is spliced into the SQL text, so only a table the schema declares is
    // accepted; any other throws DbError.
    if (!schema::findTable(itemTable))
        throw DbError(QStringLiteral("unknown table"), itemTable);
    // The LEFT JOIN keeps rows whose drug number has no TF_Pdt row (P.PdtNo IS NULL) as well as
    // rows whose unit-rate expression comes out NULL.
    sql::Statement q(db,
                     QStringLiteral("SELECT A.PdtNo, A.UnitName, P.PdtName FROM %1 A "
                                    "LEFT JOIN TF_Pdt P ON P.PdtNo=A.PdtNo WHERE A.BillNo=? AND (P.PdtNo IS NULL OR %2 IS NULL) "
                                    "ORDER BY A.PdtNo, A.UnitName")
                         .arg(itemTable, stock::UnitRateSql(QStringLiteral("A"), QStringLiteral("P"))),
                     {billNo});
    QString lines;
    while (q.next())
        lines += QStringLiteral("%1(%2)单位“%3”\r\n").arg(text(q.value(0)), text(q.value(2)), text(q.value(1)));
    // With no such rows nothing is shown and the caller goes on.
    if (lines.isEmpty())
        return false;
    ShowMsg(lines + stock::kUnknownUnitMsg, stock::kUnknownUnitCaption, MsgIcon::Error);
    return true;
}

BillAudit::Result approve(BillSession& s, std::optional<bool> wanted, UnitCheck units)
{
    using R = BillAudit::Result;
    const QSqlDatabase db = s.db();
    // Any result of the readiness check but Done is handed back unchanged.
    if (const R r = BillAudit::ready(s.ds(), db); r != R::Done)
        return r;
    const RowSet& h = s.head();
    // IsAudit 0 means the bill is not yet approved, so the command approves; any other value
    // un-approves.
    const bool approving = h.value(QStringLiteral("IsAudit")).toInt() == 0;
    // For example, wanted=true on a bill with IsAudit=1 gives approving=false: the notice
    // kMsgAlreadyAudited is shown and Conflict is returned.
    if (wanted && *wanted != approving) {
        ShowMsg(approving ? kMsgNotAudited : kMsgAlreadyAudited, kCaptionNotice);
        return R::Conflict;
    }
    if (units == UnitCheck::First) {
        try {
            // A DbError from the check is only logged, and the posting still runs.
            if (refuseUnknownUnits(db, s.def().itemTable, text(h.value(QStringLiteral("BillNo")))))
                return R::Conflict;
        } catch (const DbError& e) {
            // The posting checks the units again inside its transaction.
            qWarning("unit check: %s", qPrintable(e.detail()));
        }
    }
    return s.audit().post(s.ds(), db);
}

} // namespace bills
