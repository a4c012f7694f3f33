/*
 * Test base for the report tests, built on the sales fixture, that writes dated bills in three
 * ways. post sends a one-row trade bill through the bill's own save and approval, and counterSale
 * settles a one-line till sale. storeBill writes an already approved stock bill straight into its
 * tables and posts it through the stock engine and the day sums in one transaction. run finds a
 * report by its caption and runs it over a date range, store and conditions, and rowOf and num
 * read single values back out of its result.
 */
#pragma once
// Books for the report tests: the sales fixture's stores, parties and drugs, bills of every kind
// dated where the test wants them, posted through the real approvals and the stock engine.

#include "core/DaySum.h"
#include "core/Dialect.h"
#include "core/Transaction.h"
#include "pos/uPublic_Pos.h"
#include "reports/ReportDef.h"
#include "stock/uPublic_Stock.h"
#include "tests/sales/SaleFixture.h"

namespace medi::test {

class ReportTest : public SaleTest {
protected:
    // Midnight of the given day, the time every bill here is dated with.
    static QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

    // A trade bill of one row, dated, saved and approved.
    QString post(Kind k, const QDate& date, const QString& pdt, double qty, double price, const QString& store = QStringLiteral("01"),
                 const QString& batch = QStringLiteral("B1"), const QString& unit = QString())
    {
        // The party argument is left empty, so the bill takes whatever newBill gives when none is
        // named.
        Bill b = newBill(k, QString(), store);
        b.head().setValue(QStringLiteral("BillDate"), at(date));
        b.add(pdt, qty, price, batch, unit);
        // EXPECT rather than ASSERT: a failed save or approval is recorded, but the bill number is
        // still returned to the caller.
        EXPECT_TRUE(b.save()) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(b.approve(), BillAudit::Result::Done) << sink.texts().join(QStringLiteral(" | ")).toStdString();
        return b.billNo();
    }

    QString counterSale(const QDate& date, const QString& pdt, double qty, double price, const QString& store = QStringLiteral("01"),
                        const QString& unit = QString())
    {
        pos::SettleInput in;
        in.storeNo = store;
        // Every till sale here is booked under this one operator account.
        in.operAcc = QStringLiteral("收银员");
        in.billDate = date;
        pos::PosLine l;
        l.pdtNo = pdt;
        l.unitName = unit;
        l.quantity = qty;
        l.price = Money::fromDouble(price);
        // The line goes through completeLine before it joins the settlement input.
        pos::completeLine(db(), l, true);
        in.lines << l;
        return pos::SettlePos(db(), in).billNo;
    }

    // A stock bill (stock-in, stock-out, count, transfer) written approved and posted through the
    // stock engine in one transaction, as its approval does.
    enum class StoreKind { In, Out, Check, Shift };
    QString storeBill(StoreKind k, const QDate& date, const QString& pdt, double qty, double price,
                      const QString& store = QStringLiteral("01"), const QString& batch = QStringLiteral("B1"),
                      const QString& unit = QString(), const QString& toStore = QStringLiteral("02"), double bookQty = 0)
    {
        // The counter is shared by every test in the process and is never reset, so numbers run
        // S000001, S000002 and onward and never repeat between calls.
        static int seq = 0;
        const QString no = QStringLiteral("S%1").arg(++seq, 6, 10, QLatin1Char('0'));
        // With no unit given, the drug's own unit from TF_Pdt is used. For example, storeBill(In,
        // d, "A01", 5, 2) books A01 in its TF_Pdt unit.
        const QString u = unit.isEmpty() ? scalar(db(), QStringLiteral("SELECT UnitName FROM TF_Pdt WHERE PdtNo=?"), {pdt}).toString() : unit;
        const Dialect d = Dialect::of(db());
        // Everything from the header insert to the day-sum posting commits together at tx.commit()
        // below.
        WriteTransaction tx(db());
        using stock::RowSource;
        // Transfers carry two store columns, StoreNo_Out and StoreNo_In. The other kinds carry
        // one. Every header is written with IsAudit=1, as if it had already been approved.
        auto head = [&](const char* table) {
            if (k == StoreKind::Shift)
                execOk(db(), QStringLiteral("INSERT INTO T_Store_Shift (BillNo, BillDate, EmpNo, StoreNo_Out, StoreNo_In, IsAudit) VALUES (?,?,?,?,?,1)"),
                       {no, d.dateValue(at(date)), QStringLiteral("E1"), store, toStore});
            else
                execOk(db(), QStringLiteral("INSERT INTO %1 (BillNo, BillDate, EmpNo, StoreNo, IsAudit) VALUES (?,?,?,?,1)").arg(QString::fromLatin1(table)),
                       {no, d.dateValue(at(date)), QStringLiteral("E1"), store});
        };
        switch (k) {
        case StoreKind::In:
        case StoreKind::Out: {
            const QString h = k == StoreKind::In ? QStringLiteral("T_Store_In") : QStringLiteral("T_Store_Out");
            head(k == StoreKind::In ? "T_Store_In" : "T_Store_Out");
            // Agio is fixed at 100 for stock-in and stock-out rows.
            execOk(db(), QStringLiteral("INSERT INTO %1Item (BillNo, PdtNo, UnitName, Quantity, Price, Agio, BatchNo) VALUES (?,?,?,?,?,100,?)").arg(h),
                   {no, pdt, u, qty, price, batch});
            const RowSource rs = RowSource::bill(h + QStringLiteral("Item"), h, no, stock::AmountKind::Price);
            // Only stock-in refreshes batch dates; stock-out just subtracts its quantity.
            if (k == StoreKind::In)
                stock::UpdateBatchDate(db(), rs);
            stock::UpdateStock(db(), rs, k == StoreKind::In ? stock::Sign::Plus : stock::Sign::Minus);
            break;
        }
        case StoreKind::Check: {
            head("T_Store_Check");
            execOk(db(), QStringLiteral("INSERT INTO T_Store_CheckItem (BillNo, PdtNo, UnitName, Quantity, StockQty, Price, BatchNo) VALUES (?,?,?,?,?,?,?)"),
                   {no, pdt, u, qty, bookQty, price, batch});
            RowSource rs = RowSource::bill(QStringLiteral("T_Store_CheckItem"), QStringLiteral("T_Store_Check"), no, stock::AmountKind::Price);
            // A count posts the difference between the counted Quantity and the book StockQty
            // (bookQty), not the quantity itself. For example, qty 45 over bookQty 40 adds 5.
            rs.qty = stock::QtyKind::CountDifference;
            stock::UpdateStock(db(), rs, stock::Sign::Plus);
            break;
        }
        case StoreKind::Shift: {
            head("T_Store_Shift");
            execOk(db(), QStringLiteral("INSERT INTO T_Store_ShiftItem (BillNo, PdtNo, UnitName, Quantity, Price, BatchNo) VALUES (?,?,?,?,?,?)"),
                   {no, pdt, u, qty, price, batch});
            const auto rs = [&](const char* c) {
                return RowSource::bill(QStringLiteral("T_Store_ShiftItem"), QStringLiteral("T_Store_Shift"), no, stock::AmountKind::Price,
                                       QString::fromLatin1(c));
            };
            // Batch dates go to the receiving store, then stock leaves StoreNo_Out and enters
            // StoreNo_In.
            stock::UpdateBatchDate(db(), rs("StoreNo_In"));
            stock::UpdateStock(db(), rs("StoreNo_Out"), stock::Sign::Minus);
            stock::UpdateStock(db(), rs("StoreNo_In"), stock::Sign::Plus);
            break;
        }
        }
        // The header table named here must match the one written above, so that the day sums read
        // this bill's lines.
        const char* header = k == StoreKind::In ? "T_Store_In" : k == StoreKind::Out ? "T_Store_Out" : k == StoreKind::Check ? "T_Store_Check" : "T_Store_Shift";
        daysum::post(db(), QString::fromLatin1(header), no, true);
        tx.commit();
        return no;
    }

    report::Result run(const char* caption, const QDate& from, const QDate& to, const QString& store = QString(),
                       const ConditionList& conditions = ConditionList())
    {
        const report::Declaration* d = report::find(QString::fromUtf8(caption));
        EXPECT_NE(d, nullptr) << caption;
        report::Params p;
        p.from = from;
        p.to = to;
        p.store = store;
        p.conditions = conditions;
        return report::run(db(), *d, p);
    }

    // The data row of a drug in a result keyed by PdtNo.
    static report::Row rowOf(const report::Result& r, const QString& pdt)
    {
        // Only Data rows are considered. With no match, an empty Row is returned, and num then
        // reads 0 from any of its fields.
        for (int i = 0; i < r.rows.size(); ++i)
            if (r.kinds[i] == report::RowKind::Data && r.rows[i].value(QStringLiteral("PdtNo")).toString() == pdt)
                return r.rows[i];
        return {};
    }
    static double num(const report::Row& row, const char* f) { return row.value(QString::fromLatin1(f)).toDouble(); }
};

} // namespace medi::test
