/*
 * Gives the stock tests a fixture that seeds drugs, units and stores, writes bill headers and item
 * rows straight into the tables, and posts them through the stock functions in the order each
 * bill's approval uses. Line carries one item row, and DrugTotals holds a drug's quantity, amount
 * and cost as read back from TF_Pdt. Receipts and deliveries commit their bill rows first and
 * approve in a second WriteTransaction, so a refused approval leaves the bill written. Stock-outs
 * write and post in one transaction. The read helpers (totals, stockQty, stockRows, snapshot)
 * query db(), whatever connection did the posting.
 */
#pragma once
// A small books fixture for the stock tests: drugs, units, stores and bills written straight
// into the tables, and postings run the way the bills' approvals run them.

#include "core/DbError.h"
#include "core/Money.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "stock/uPublic_Stock.h"
#include "tests/support/DbTest.h"

#include <QMap>

namespace medi::test {

// One item row as the bill writers take it. Tests build it by position in braces, so the field
// order is part of its interface. agio is a percentage of the price: 100 leaves the price whole,
// and the units test's 50 halves a row's amount. Empty batch, barcode and dates reach the tables
// as '' through text().
struct Line {
    QString pdt;
    QString unit;
    double qty = 0;
    double price = 0;
    QString batch = {};
    double agio = 100;
    QString barcode = {};
    QString manu = {};
    QString abate = {};
};

// Compares exactly, qty as a double and both Money values; the tests that demand drift-free
// arithmetic rely on this.
struct DrugTotals {
    double qty = 0;
    Money amount;
    Money cost;
    bool operator==(const DrugTotals& o) const { return qty == o.qty && amount == o.amount && cost == o.cost; }
};

// Lets GoogleTest print both sides of a failed DrugTotals comparison.
inline std::ostream& operator<<(std::ostream& os, const DrugTotals& t)
{
    return os << "{qty " << t.qty << ", amount " << t.amount.toString().toStdString() << ", cost "
              << t.cost.toString().toStdString() << "}";
}

class StockTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // Returns early when the base setup skipped or failed, so no schema work runs on an
        // unusable connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
    }

    // The warning tests use lower and upper limits of 0 for a drug without limits. Name and spec
    // feed the "name.spec" text that the checks print after the drug number.
    void addDrug(const QString& pdt, const QString& unit, const QString& name = QStringLiteral("药"),
                 const QString& spec = QStringLiteral("10mg"), double lower = 0, double upper = 0)
    {
        execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, UnitName, PdtName, PdtSpec, LowerLimit, UpperLimit)"
                                    " VALUES (?,?,?,?,?,?)"),
               {pdt, unit, name, spec, lower, upper});
    }
    // rate is how many of this unit make one of the drug's own unit, and quantities are divided by
    // it: 10 tablets at rate 10 make 1, and 2 boxes at rate 0.5 make 4.
    void addUnit(const QString& pdt, const QString& unit, double rate)
    {
        execOk(db(), QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES (?,?,?)"), {pdt, unit, rate});
    }
    void addStore(const QString& no, const QString& name)
    {
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES (?,?)"), {no, name});
    }

    // Writes a bill of one of the shapes that post stock: header with StoreNo, items with the
    // drug line (and Barcode where the table has one).
    // An empty text, never NULL: the key columns are NOT NULL DEFAULT ''.
    static QString text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

    // Records which bill failed, with the error detail, and rethrows, so the caller never reaches
    // its commit.
    void writeBill(const QSqlDatabase& c, const QString& header, const QString& item, const QString& billNo,
                   const QString& store, const QList<Line>& lines)
    {
        try {
            writeBillRows(c, header, item, billNo, store, lines);
        } catch (const DbError& e) {
            ADD_FAILURE() << "writing " << billNo.toStdString() << ": " << e.detail().toStdString();
            throw;
        }
    }
    void writeBillRows(const QSqlDatabase& c, const QString& header, const QString& item, const QString& billNo,
                       const QString& store, const QList<Line>& lines)
    {
        // The header and item table names are pasted into the SQL, so they must be fixed table
        // names; only the values are bound.
        sql::exec(c, QStringLiteral("INSERT INTO %1 (BillNo, StoreNo) VALUES (?,?)").arg(header), {billNo, store});
        // Item tables differ in whether they have a Barcode column (stock-out items do not), so
        // the schema is asked once per bill. The wider insert, which also carries ManuDate and
        // AbateDate, is used only when the column exists.
        const bool barcode = !schema::canonicalColumn(item, QStringLiteral("Barcode")).isEmpty();
        for (const Line& l : lines) {
            if (barcode)
                sql::exec(c, QStringLiteral("INSERT INTO %1 (BillNo, PdtNo, UnitName, Quantity, Price, Agio, BatchNo,"
                                            " ManuDate, AbateDate, Barcode) VALUES (?,?,?,?,?,?,?,?,?,?)")
                                 .arg(item),
                          {billNo, l.pdt, l.unit, l.qty, l.price, l.agio, text(l.batch), text(l.manu), text(l.abate), text(l.barcode)});
            else
                sql::exec(c, QStringLiteral("INSERT INTO %1 (BillNo, PdtNo, UnitName, Quantity, Price, Agio, BatchNo)"
                                            " VALUES (?,?,?,?,?,?,?)")
                                 .arg(item),
                          {billNo, l.pdt, l.unit, l.qty, l.price, l.agio, text(l.batch)});
        }
    }

    // Purchase receipt: barcodes, batch dates, then stock, in one transaction.
    void receipt(const QString& billNo, const QString& store, const QList<Line>& lines) { receiptOn(db(), billNo, store, lines); }
    // c may be a connection other than db(), as in the workstation test. The bill rows are
    // committed before approveReceipt opens its own transaction.
    void receiptOn(const QSqlDatabase& c, const QString& billNo, const QString& store, const QList<Line>& lines)
    {
        WriteTransaction tx(c);
        writeBill(c, QStringLiteral("T_Buy_Pick"), QStringLiteral("T_Buy_PickItem"), billNo, store, lines);
        tx.commit();
        approveReceipt(c, billNo, stock::Sign::Plus);
    }
    // Receipt rows are valued at the discounted price, so a row's agio scales its amount.
    static stock::RowSource receiptRows(const QString& billNo)
    {
        return stock::RowSource::bill(QStringLiteral("T_Buy_PickItem"), QStringLiteral("T_Buy_Pick"), billNo,
                                      stock::AmountKind::DiscountedPrice);
    }
    // The same rows serve Sign::Plus to approve and Sign::Minus to withdraw. Barcodes and batch
    // dates are recorded before stock moves, all in one transaction.
    void approveReceipt(const QSqlDatabase& c, const QString& billNo, stock::Sign sign)
    {
        WriteTransaction tx(c);
        const stock::RowSource r = receiptRows(billNo);
        stock::UpdateBarcode(c, r);
        stock::UpdateBatchDate(c, r);
        stock::UpdateStock(c, r, sign);
        tx.commit();
    }

    // Sales delivery: stamp the cost (when approving), then take the goods out at that cost.
    static stock::RowSource deliveryRows(const QString& billNo)
    {
        // Delivery rows are valued at the Cost column that UpdateCost stamps on them.
        return stock::RowSource::bill(QStringLiteral("T_Sale_PickItem"), QStringLiteral("T_Sale_Pick"), billNo,
                                      stock::AmountKind::Cost);
    }
    void delivery(const QString& billNo, const QString& store, const QList<Line>& lines)
    {
        {
            // The block ends this write transaction before approveDelivery opens another on db().
            WriteTransaction tx(db());
            writeBill(db(), QStringLiteral("T_Sale_Pick"), QStringLiteral("T_Sale_PickItem"), billNo, store, lines);
            tx.commit();
        }
        approveDelivery(billNo, true);
    }
    void approveDelivery(const QString& billNo, bool approve)
    {
        WriteTransaction tx(db());
        const stock::RowSource r = deliveryRows(billNo);
        // Only approval stamps the cost. A withdrawal returns the goods at the cost already on the
        // rows, so the amount put back equals the amount taken out.
        if (approve)
            stock::UpdateCost(db(), r);
        stock::UpdateStock(db(), r, approve ? stock::Sign::Minus : stock::Sign::Plus);
        tx.commit();
    }

    // Stock-out valued at its own price.
    static stock::RowSource stockOutRows(const QString& billNo)
    {
        return stock::RowSource::bill(QStringLiteral("T_Store_OutItem"), QStringLiteral("T_Store_Out"), billNo,
                                      stock::AmountKind::Price);
    }
    // Unlike receipts and deliveries, writing and posting share one transaction, and no cost is
    // stamped: the rows leave at their own price.
    void stockOut(const QString& billNo, const QString& store, const QList<Line>& lines)
    {
        WriteTransaction tx(db());
        writeBill(db(), QStringLiteral("T_Store_Out"), QStringLiteral("T_Store_OutItem"), billNo, store, lines);
        stock::UpdateStock(db(), stockOutRows(billNo), stock::Sign::Minus);
        tx.commit();
    }

    DrugTotals totals(const QString& pdt)
    {
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT Quantity, Amount, Cost FROM TF_Pdt WHERE PdtNo=?"), {pdt});
        // A missing drug records a failure and returns zero totals instead of throwing.
        if (!q.next()) {
            ADD_FAILURE() << "no drug " << pdt.toStdString();
            return {};
        }
        return {q.value(0).toDouble(), Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2))};
    }
    double stockQty(const QString& store, const QString& pdt, const QString& batch = QString())
    {
        // A null batch becomes '' through text(), so the default argument asks for the lot without
        // batch.
        return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? AND BatchNo=?"),
                      {store, pdt, text(batch)})
            .toDouble();
    }
    int stockRows(const QString& pdt)
    {
        return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_PdtStockItem WHERE PdtNo=?"), {pdt}).toInt();
    }

    // Everything the engine keeps, to compare before and after a round trip. Stock rows at 0 are
    // left out: rows the approval created stay behind, empty.
    QMap<QString, QString> snapshot()
    {
        QMap<QString, QString> m;
        for (const QVariantMap& r : sql::rows(db(), QStringLiteral("SELECT PdtNo, Quantity, Amount, Cost FROM TF_Pdt"))) {
            QString pdt, qtyText, amt, cost;
            // Keys are compared in lower case, so a column name in any case matches. Quantities
            // are printed with 17 significant digits, so even a residue such as 5.55e-17 differs
            // from 0.
            for (auto it = r.begin(); it != r.end(); ++it) {
                const QString k = it.key().toLower();
                if (k == QLatin1String("pdtno"))
                    pdt = it.value().toString();
                else if (k == QLatin1String("quantity"))
                    qtyText = QString::number(it.value().toDouble(), 'g', 17);
                else if (k == QLatin1String("amount"))
                    amt = Money::fromVariant(it.value()).toString();
                else if (k == QLatin1String("cost"))
                    cost = Money::fromVariant(it.value()).toString();
            }
            m.insert(QStringLiteral("pdt ") + pdt, qtyText + QLatin1Char(' ') + amt + QLatin1Char(' ') + cost);
        }
        // Each lot is keyed as store/drug/batch, with its quantity in the same 17-digit form.
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT StoreNo, PdtNo, BatchNo, Quantity FROM TF_PdtStockItem"
                                                     " WHERE Quantity <> 0"));
        while (q.next())
            m.insert(QStringLiteral("lot %1/%2/%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()),
                     QString::number(q.value(3).toDouble(), 'g', 17));
        return m;
    }
};

} // namespace medi::test
