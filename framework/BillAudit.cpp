#include "framework/BillAudit.h"

#include "core/ChangeLog.h"
#include "core/DaySum.h"
#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "framework/MDataSet.h"
#include "schema/SchemaDef.h"

#include <exception>

namespace {
// How a step's failure after the approval itself is shown: a rule's own message, else the cause
// in words.
std::function<void()> afterApprovalFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BusinessError& e) {
        return [message = e.message(), caption = e.caption()] { ShowMsg(message, caption); };
    } catch (const std::exception& e) {
        return [text = failure::describe(e, QStringLiteral("after approval"))] {
            ShowMsg(text, QStringLiteral("错误"), MsgIcon::Error);
        };
    } catch (...) {
        return [] { failure::describeUnknown(QStringLiteral("after approval")); };
    }
}

// Runs a side step under a savepoint: when it fails, only its own writes are undone (on
// PostgreSQL this also clears the failed state of the transaction) and how to tell of it is kept.
void runAside(const QSqlDatabase& db, const BillAudit::Step& step, const AuditContext& ctx,
              QList<std::function<void()>>& failures)
{
    sql::exec(db, QStringLiteral("SAVEPOINT side_step"));
    try {
        step(ctx);
    } catch (...) {
        failures << afterApprovalFailure(std::current_exception());
        sql::exec(db, QStringLiteral("ROLLBACK TO SAVEPOINT side_step"));
    }
    sql::exec(db, QStringLiteral("RELEASE SAVEPOINT side_step"));
}

// The refusal of a withdrawal while an approved bill of a referring kind names the bill: one
// statement over every kind, each part through the referring rows' index on their column.
void refuseWhileReferenced(const AuditContext& ctx, const QList<BillReference>& refs)
{
    if (ctx.approving || refs.isEmpty())
        return;
    QStringList parts;
    QVariantList binds;
    for (qsizetype i = 0; i < refs.size(); ++i) {
        const BillReference& r = refs[i];
        const schema::Table* head = schema::findTable(r.headerTable);
        const schema::Table* items = schema::findTable(r.itemTable);
        const QString column = items ? schema::canonicalColumn(items->name, r.column) : QString();
        if (!head || !items || column.isEmpty())
            throw DbError(QStringLiteral("SQL 错误"), QStringLiteral("bill reference: unknown %1.%2").arg(r.itemTable, r.column));
        parts << QStringLiteral("SELECT %1 AS K, I.BillNo AS B FROM %2 I JOIN %3 H ON H.BillNo = I.BillNo"
                                " WHERE I.%4 = ? AND H.IsAudit <> 0")
                     .arg(QString::number(i), items->name, head->name, column);
        binds << ctx.billNo;
    }
    sql::Statement q(ctx.db,
                     QStringLiteral("SELECT R.K, R.B FROM (%1) R ORDER BY R.K, R.B").arg(parts.join(QStringLiteral(" UNION ALL "))),
                     binds);
    if (q.next())
        throw BusinessError(referencedMessage(ctx.billNo, refs.at(q.value(0).toInt()).kind, q.value(1).toString()),
                            kAuditConflictCaption);
}
} // namespace

QString referencedMessage(const QString& billNo, const QString& kind, const QString& byBillNo)
{
    return QStringLiteral("单据%1已被%2%3引用,不能反审核!").arg(billNo, kind, byBillNo);
}

BillAudit::Result BillAudit::ready(TMDataSet& ds, const QSqlDatabase& db)
{
    if (!TYqString::HasRight(CurrentRights, kAuditRight)) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return Result::NoRight;
    }
    const RowSet* head = ds.MasterDataSource;
    if (!head || !head->isActive() || head->isEmpty())
        return Result::NoBill;
    if (ds.hasPendingChanges() && !ds.Save(db))
        return Result::SaveFailed;
    return Result::Done;
}

BillAudit::Result BillAudit::run(TMDataSet& ds, const QSqlDatabase& db) const
{
    const Result r = ready(ds, db);
    return r == Result::Done ? post(ds, db) : r;
}

BillAudit::Result BillAudit::post(TMDataSet& ds, const QSqlDatabase& db) const
{
    RowSet* head = ds.MasterDataSource;
    if (!head || !head->isActive() || head->isEmpty())
        return Result::NoBill;
    const int row = head->current();
    const int oldState = head->value(QStringLiteral("IsAudit")).toInt();
    if (oldState == 0 && !noItemsMessage.isEmpty() && ds.Item1DataSource && ds.Item1DataSource->isEmpty()) {
        ShowMsg(noItemsMessage, kAuditConflictCaption, MsgIcon::Error);
        return Result::Conflict;
    }
    AuditContext ctx;
    ctx.db = db;
    ctx.billNo = head->value(ds.MasterID).toString();
    ctx.approving = oldState == 0;
    ctx.sign = ctx.approving ? QStringLiteral("+") : QStringLiteral("-");
    ctx.headerTable = head->table();
    ctx.itemTable = ds.Item1DataSource ? ds.Item1DataSource->table() : QString();
    const int newState = ctx.approving ? 1 : 0;
    const QString keyColumn = schema::canonicalColumn(ctx.headerTable, ds.MasterID);

    QList<std::function<void()>> sideFailures;   // messages of side steps undone, shown after the commit
    try {
        WriteTransaction tx(db);
        const int touched = sql::execAffected(
            db, QStringLiteral("UPDATE %1 SET IsAudit=? WHERE %2=? AND IsAudit=?").arg(ctx.headerTable, keyColumn),
            {newState, ctx.billNo, oldState});
        if (touched != 1)
            throw ConflictError(QStringLiteral("bill state changed meanwhile"));
        refuseWhileReferenced(ctx, referencedBy);
        // The stock rows the postings move are represented by this one row.
        QJsonObject change;
        changelog::addChange(change, QStringLiteral("IsAudit"), oldState, newState);
        changelog::append(db, {ctx.approving ? changelog::kApprove : changelog::kWithdraw, ctx.headerTable, ctx.billNo, change});
        // The kept day sums take the lines as the views show them: after an approval's postings
        // (they stamp the sales' cost), and before a withdrawal's, as the approval left them.
        if (!ctx.approving)
            daysum::post(db, ctx.headerTable, ctx.billNo, false);
        for (const Step& s : postingSteps)
            s(ctx);
        if (ctx.approving)
            daysum::post(db, ctx.headerTable, ctx.billNo, true);
        for (const Step& s : sideSteps)
            runAside(db, s, ctx, sideFailures);
        tx.commit();
    } catch (const std::exception& e) {
        // A rule of a posting step says why; a damaged, read-only or full file or a lost
        // connection is named; anything else is the approval's conflict message.
        QString text;
        if (const auto* b = dynamic_cast<const BusinessError*>(&e))
            text = b->message();
        else
            text = failure::knownCause(e, QStringLiteral("audit"));
        if (text.isEmpty() || text == failure::kBusyMsg)
            text = kAuditConflictMsg;
        ShowMsg(text, kAuditConflictCaption, MsgIcon::Error);
        // Show the bill as it is stored now (approved elsewhere, or gone).
        ds.Refresh();
        return Result::Conflict;
    }
    head->setStoredValue(row, QStringLiteral("IsAudit"), newState);

    for (const auto& show : sideFailures)
        show();
    for (const Step& s : afterCommitSteps) {
        try {
            s(ctx);
        } catch (...) {
            afterApprovalFailure(std::current_exception())();
        }
    }
    return Result::Done;
}
