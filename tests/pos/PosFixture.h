/*
 * Builds a small shop for the counter tests on the test database: stores 01 and 02, drugs and
 * extra units inserted directly, and stock received through an approved purchase receipt posted by
 * the stock functions. Each fixture also gets its own SQLite scratch database, opened under a
 * unique connection name. Helpers read back drug totals, lots and bill items, and snapshot()
 * collects everything a settlement writes into one map, so a failed settlement can be compared
 * before and after. SetUp creates the schema, the temp database and the stores before routing
 * messages to sink. TearDown undoes this in reverse, and till() builds a counter data module over
 * both databases.
 */
#pragma once
// A small shop for the counter tests: one store, drugs with units, stock received through the
// engine the way a purchase receipt posts it, and a workstation scratch database.

#include "core/MessageSink.h"
#include "core/Money.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "pos/udmPos.h"
#include "stock/uPublic_Stock.h"
#include "tests/support/DbTest.h"

#include <QAtomicInt>
#include <QMap>

namespace medi::test {

// A process-wide counter shared by every fixture and thread. fetchAndAddOrdered returns the old
// value, so the first name handed out ends in 0 and no two connections ever share a name.
inline QAtomicInt g_posConn;

// One batch to receive: quantity and price in the receipt's unit, and abate, the expiry date as
// text, empty when not known.
struct Lot {
    QString batch;
    double qty;
    double price;
    QString abate = {};
};

class PosTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        // The scratch database is opened before the stores are inserted and before the sink is
        // installed, so its setup messages are not recorded.
        m_temp = openTemp(QStringLiteral("tmp"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01', '门店')"));
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02', '仓库')"));
        setMessageSink(&sink);
    }
    void TearDown() override
    {
        setMessageSink(nullptr);
        // The name is read first, and m_temp is reset before removeDatabase, because Qt warns and
        // keeps the connection while a QSqlDatabase handle to it is still alive.
        const QString name = m_temp.connectionName();
        m_temp = QSqlDatabase();
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
        DbEngineTest::TearDown();
    }

    // A workstation scratch database of its own (always local SQLite).
    QSqlDatabase openTemp(const QString& file)
    {
        const QString name = QStringLiteral("pos_tmp_%1").arg(g_posConn.fetchAndAddOrdered(1));
        QSqlDatabase t = openSqlite(name, folder() + QLatin1Char('/') + file + QStringLiteral(".db"));
        schemasetup::ensure(t, schema::Store::Temp);
        return t;
    }

    // Every drug gets class '01', spec '10mg' and one manufacturer. doctor sets IsDoctor, and
    // empty help codes and barcodes are written as given.
    void addDrug(const QString& pdt, const QString& unit, double price, const QString& name = QStringLiteral("药"),
                 bool doctor = false, const QString& helpCode = QString(), const QString& barcode = QString())
    {
        execOk(db(),
               QStringLiteral("INSERT INTO TF_Pdt (PdtNo, UnitName, PdtName, PdtSpec, SalePrice1, IsDoctor, HelpCode, BarCode,"
                              " PdtClsNo, Manufacturer) VALUES (?,?,?,?,?,?,?,?,'01','青禾制药')"),
               {pdt, unit, name, QStringLiteral("10mg"), price, doctor ? 1 : 0, helpCode, barcode});
    }
    // rate is how many of this unit make one base unit: 24 for tablets of a box, 0.5 for a pack
    // that holds two boxes.
    void addUnit(const QString& pdt, const QString& unit, double rate, double price)
    {
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate, SalePrice1) VALUES (?,?,?,?)"),
               {pdt, unit, rate, price});
    }

    // Receives lots into a store the way an approved purchase receipt does.
    void receive(const QString& store, const QString& pdt, const QString& unit, const QList<Lot>& lots)
    {
        // Each receipt gets its own number, R1, R2 and so on. The header, the items and both stock
        // updates run in one write transaction and become visible together on commit.
        const QString bill = QStringLiteral("R%1").arg(++m_receipts);
        WriteTransaction tx(db());
        // IsAudit 1 marks the receipt approved, as a posted purchase receipt is. Agio 100 on its
        // items means full price.
        sql::exec(db(), QStringLiteral("INSERT INTO T_Buy_Pick (BillNo, StoreNo, IsAudit) VALUES (?, ?, 1)"), {bill, store});
        for (const Lot& l : lots)
            sql::exec(db(),
                      QStringLiteral("INSERT INTO T_Buy_PickItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio, BatchNo,"
                                     " AbateDate) VALUES (?,?,?,?,?,100,?,?)"),
                      {bill, pdt, unit, l.qty, l.price, l.batch, l.abate});
        // The row source tells both stock functions which item and header tables to read for this
        // bill, with amounts taken at the discounted price.
        const stock::RowSource r = stock::RowSource::bill(QStringLiteral("T_Buy_PickItem"), QStringLiteral("T_Buy_Pick"), bill,
                                                          stock::AmountKind::DiscountedPrice);
        stock::UpdateBatchDate(db(), r);
        stock::UpdateStock(db(), r, stock::Sign::Plus);
        tx.commit();
    }

    double lot(const QString& store, const QString& pdt, const QString& batch)
    {
        return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? AND BatchNo=?"),
                      {store, pdt, pos::bindText(batch)})
            .toDouble();
    }
    Money drugAmount(const QString& pdt)
    {
        return Money::fromVariant(scalar(db(), QStringLiteral("SELECT Amount FROM TF_Pdt WHERE PdtNo=?"), {pdt}));
    }
    Money drugCost(const QString& pdt)
    {
        return Money::fromVariant(scalar(db(), QStringLiteral("SELECT Cost FROM TF_Pdt WHERE PdtNo=?"), {pdt}));
    }
    double drugQty(const QString& pdt)
    {
        return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_Pdt WHERE PdtNo=?"), {pdt}).toDouble();
    }
    int count(const QString& table)
    {
        return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    // The settled items of a bill as "batch:quantity" in the order written.
    QStringList items(const QString& billNo)
    {
        QStringList out;
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT BatchNo, Quantity FROM T_Sale_PosItem WHERE BillNo=? ORDER BY ID"),
                                {billNo});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + QString::number(q.value(1).toDouble());
        return out;
    }

    // Everything a settlement touches, to compare before and after a failed one.
    QMap<QString, QString> snapshot()
    {
        QMap<QString, QString> m;
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT PdtNo, Quantity, Amount, Cost FROM TF_Pdt"));
        while (q.next())
            m.insert(QStringLiteral("pdt ") + q.value(0).toString(),
                     QString::number(q.value(1).toDouble()) + QLatin1Char(' ') + Money::fromVariant(q.value(2)).toString()
                         + QLatin1Char(' ') + Money::fromVariant(q.value(3)).toString());
        QSqlQuery s = sql::exec(db(), QStringLiteral("SELECT StoreNo, PdtNo, BatchNo, Quantity FROM TF_PdtStockItem"));
        while (s.next())
            m.insert(QStringLiteral("lot %1/%2/%3").arg(s.value(0).toString(), s.value(1).toString(), s.value(2).toString()),
                     QString::number(s.value(3).toDouble()));
        m.insert(QStringLiteral("bills"), QString::number(count(QStringLiteral("T_Sale_Pos"))));
        m.insert(QStringLiteral("items"), QString::number(count(QStringLiteral("T_Sale_PosItem"))));
        return m;
    }

    // A counter workstation on the test's databases, logged in at store 01.
    std::unique_ptr<TdmPos> till(const QSqlDatabase& temp)
    {
        auto t = std::make_unique<TdmPos>(db(), temp);
        CurrentStoreNo = QStringLiteral("01");
        CurrentOperAcc = QStringLiteral("收银员");
        t->prepare();
        return t;
    }

    RecordingSink sink;
    QSqlDatabase m_temp;
    // Numbers the receipts within one test; it starts again at 0 with every fixture.
    int m_receipts = 0;
};

} // namespace medi::test
