#pragma once
// What the purchase and the sales tests share: a bill held as a window holds it (its session, a
// row typed as a user types it) and the books the stock postings keep, read the same way on
// either side. Each side's fixture adds its seed data and the bills of its own modules.

#include "core/MessageSink.h"
#include "core/Money.h"
#include "core/Sql.h"
#include "framework/BillDef.h"
#include "framework/MDataSet.h"
#include "tests/support/DbTest.h"
#include "tests/support/Session.h"

#include <QMap>

namespace medi::test {

// One bill in a session of a data module (the module is held by the side's fixture).
struct TradeBill {
    BillSession* s = nullptr;

    RowSet& head() { return s->head(); }
    RowSet& items() { return s->items(); }
    bool save() { return s->ds().Save(s->db()); }
    QString billNo() { return head().value(QStringLiteral("BillNo")).toString(); }
    bool set(const char* column, const QVariant& v) { return head().setValue(QString::fromLatin1(column), v); }
    QVariant item(int row, const char* column) { return items().value(row, QString::fromLatin1(column)); }
    // A row as a user types it: the drug (and its follow-up rules), then what is given.
    void add(const QString& pdt, double qty, const QVariant& price = QVariant(), const QString& batch = QString(),
             const QString& unit = QString())
    {
        ASSERT_TRUE(items().append());
        ASSERT_TRUE(items().setValue(QStringLiteral("PdtNo"), pdt));
        if (!unit.isEmpty()) {
            ASSERT_TRUE(items().setValue(QStringLiteral("UnitName"), unit));
        }
        if (!batch.isEmpty()) {
            ASSERT_TRUE(items().setValue(QStringLiteral("BatchNo"), batch));
        }
        ASSERT_TRUE(items().setValue(QStringLiteral("Quantity"), qty));
        if (price.isValid()) {
            ASSERT_TRUE(items().setValue(QStringLiteral("Price"), price));
        }
        items().post();
    }
};

// Db is the database base: DbEngineTest (one engine a run), or a fixture whose parameter carries
// the engine with more (the trade tests run once per side too).
template <class Db>
class TradeTestOn : public Db {
protected:
    using Db::db;

    // Everything the stock postings keep, for before/after comparisons (stock rows at 0 left
    // out: rows an approval created stay behind empty).
    QMap<QString, QString> books()
    {
        QMap<QString, QString> m;
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT PdtNo, Quantity, Amount, Cost FROM TF_Pdt"));
        while (q.next())
            m.insert(QStringLiteral("pdt ") + q.value(0).toString(),
                     QString::number(q.value(1).toDouble(), 'g', 17) + QLatin1Char(' ') + Money::fromVariant(q.value(2)).toString()
                         + QLatin1Char(' ') + Money::fromVariant(q.value(3)).toString());
        QSqlQuery s = sql::exec(db(), QStringLiteral("SELECT StoreNo, PdtNo, BatchNo, Quantity FROM TF_PdtStockItem WHERE Quantity<>0"));
        while (s.next())
            m.insert(QStringLiteral("lot %1/%2/%3").arg(s.value(0).toString(), s.value(1).toString(), s.value(2).toString()),
                     QString::number(s.value(3).toDouble(), 'g', 17));
        return m;
    }
    double drugQty(const QString& pdt) { return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_Pdt WHERE PdtNo=?"), {pdt}).toDouble(); }
    Money drugAmount(const QString& pdt)
    {
        return Money::fromVariant(scalar(db(), QStringLiteral("SELECT Amount FROM TF_Pdt WHERE PdtNo=?"), {pdt}));
    }
    Money drugCost(const QString& pdt)
    {
        return Money::fromVariant(scalar(db(), QStringLiteral("SELECT Cost FROM TF_Pdt WHERE PdtNo=?"), {pdt}));
    }
    int isAudit(const QString& table, const QString& billNo)
    {
        return scalar(db(), QStringLiteral("SELECT IsAudit FROM %1 WHERE BillNo=?").arg(table), {billNo}).toInt();
    }

    SessionGlobals globals;
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
};
using TradeTest = TradeTestOn<DbEngineTest>;

inline Money money(const char* text) { return Money::fromString(QString::fromLatin1(text)); }

} // namespace medi::test
