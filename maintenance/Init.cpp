/*
 * Empties chosen ranges of the books in one write transaction. billTables and masterTables build
 * their table lists from the schema by name prefix. Initialize checks the right and the nesting
 * rules, then builds the DELETE and UPDATE statements in order. Finally it logs the run in the
 * change log and executes the statements, reporting the percent done.
 */
#include "maintenance/Init.h"

#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "schema/SchemaDef.h"

namespace init {

QStringList billTables()
{
    QStringList out;
    for (const auto& t : schema::tables()) {
        // Only header tables are taken here; names ending in Item are added through their header.
        if (t.store != schema::Store::Dat || !t.name.startsWith(QLatin1String("T_")) || t.name.endsWith(QLatin1String("Item")))
            continue;
        // The item table goes before its header; for example, a header T_X with a T_XItem table
        // gives T_XItem, then T_X.
        if (schema::findTable(t.name + QStringLiteral("Item")))
            out << t.name + QStringLiteral("Item");
        out << t.name;
    }
    // The lines' day sums go with the lines.
    out << QStringLiteral("TF_PdtPriceClient") << QStringLiteral("TF_PdtPriceProvider") << QStringLiteral("TS_DaySum");
    return out;
}

QStringList masterTables()
{
    QStringList out;
    for (const auto& t : schema::tables()) {
        if (t.store != schema::Store::Dat || t.name == QLatin1String("TF_StockTemp"))
            continue;
        if (t.name.startsWith(QLatin1String("TF_")) || t.name.startsWith(QLatin1String("TD_")) || t.name.startsWith(QLatin1String("TDT_")))
            out << t.name;
    }
    return out;
}

void Initialize(const QSqlDatabase& cnn, const Ranges& r, const std::function<void(int)>& progress)
{
    if (!TYqString::HasRight(CurrentRights, 1))
        throw BusinessError(kNoRightMsg, kNoRightCaption);
    if (!r.any())
        return;
    // The ranges must nest: master needs stock and bills, and stock needs bills. These rules throw
    // before anything is touched, with their own messages rather than kFailed.
    if (r.master && !(r.stock && r.bills))
        throw BusinessError(kMasterNeedsAll, kRuleCaption);
    if (r.stock && !r.bills)
        throw BusinessError(kStockNeedsBills, kRuleCaption);

    QStringList statements;
    if (r.bills)
        for (const QString& t : billTables())
            statements << QStringLiteral("DELETE FROM ") + t;
    if (r.stock)
        statements << QStringLiteral("DELETE FROM TF_PdtStockItem") << QStringLiteral("UPDATE TF_Pdt SET Quantity=0, Cost=BuyPrice, Amount=0");
    if (r.master) {
        for (const QString& t : masterTables())
            statements << QStringLiteral("DELETE FROM ") + t;
        // The running numbers of each month go; the numbering rules (no month, or ZZZZZZ) stay.
        statements << QStringLiteral("DELETE FROM TS_BillNo WHERE Month<>'' AND Month<>'ZZZZZZ' AND Month IS NOT NULL");
    }
    try {
        WriteTransaction wt(cnn);
        // The change log is no table of the books: it stays, and records this.
        changelog::append(cnn, {changelog::kInitialise, QString(), QString(),
                                {{QStringLiteral("Bills"), r.bills}, {QStringLiteral("Stock"), r.stock}, {QStringLiteral("Master"), r.master}}});
        for (int i = 0; i < statements.size(); ++i) {
            sql::exec(cnn, statements[i]);
            if (progress)
                progress(int((i + 1) * 100 / statements.size()));
        }
        wt.commit();
    } catch (const std::exception& e) {
        // Any failure, whether from the change-log entry or from a statement, becomes the single
        // kFailed message; wt.commit is never reached, and the cause goes only to the log.
        failure::log(QStringLiteral("initialize"), QString::fromUtf8(e.what()));
        throw BusinessError(kFailed, kFailedCaption);
    }
}

} // namespace init
