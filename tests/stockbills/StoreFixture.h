/*
 * Gives the stock bill tests one database fixture: SetUp seeds two stores, an employee and two
 * drugs, then sets the session globals so bills are made by operator 库管 in store 01. A Bill pairs
 * an owned TdmStore with the session it hands out for one bill kind, so head, rows, save and audit
 * all go through that session. newBill and open build a Bill over the test database or a given
 * connection, and approved saves and audits one in a single step. The readers below query stock
 * rows, drug totals and the data check after bills have posted, and every message raised during a
 * test lands in sink.
 */
#pragma once
// Books for the stock bill tests: two stores, a clerk, drugs with extra units and stock limits,
// a logged-in operator holding every right, and bills made through the bills' own sessions.

#include "core/DataCheck.h"
#include "core/MessageSink.h"
#include "core/Money.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "stock/bills/udmStore.h"
#include "tests/support/DbTest.h"
#include "tests/support/Session.h"
#include "bills/BillFamily.h"

namespace medi::test {

class StoreBillTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skipped engine or a failed base setup leaves no database to seed, so nothing more is
        // run.
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        auto x = [this](const char* text) { execOk(db(), QString::fromUtf8(text)); };
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','一号库')");
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02','二号库')");
        x("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')");
        // A01: box is the drug's unit, a box holds 10 tablets (Rate 10); a lower limit of 5.
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, LowerLimit, UpperLimit) "
          "VALUES ('A01','阿莫西林胶囊','0.25g*24','华北制药','盒',5,100)");
        x("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('A01','片',10)");
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName) VALUES ('B02','板蓝根颗粒','10g*20','白云山','袋')");
        CurrentOperAcc = QStringLiteral("库管");
        CurrentRights = rightsWithout({});
        CurrentStoreNo = QStringLiteral("01");
    }

    struct Bill {
        // Owns the data module. s points into it, and moving a unique_ptr keeps its object in
        // place, so s stays valid when a Bill is returned by value.
        std::unique_ptr<TdmStore> dm;
        BillSession* s = nullptr;
        RowSet& head() { return s->head(); }
        RowSet& items() { return s->items(); }
        bool save() { return s->ds().Save(s->db()); }
        BillAudit::Result audit() { return dm->audit(*s); }
        QString billNo() { return head().value(QStringLiteral("BillNo")).toString(); }
        // A row as typed: drug, unit, batch, then the quantity (and the price when given).
        void add(const QString& pdt, double qty, const QString& batch = QString(), const QVariant& price = QVariant(),
                 const QString& unit = QString())
        {
            // ASSERT_TRUE in this helper returns only from add, so the calling test goes on after
            // a failed step.
            ASSERT_TRUE(items().append());
            // The drug goes first because setting it fills the row's unit and price. A unit set
            // after it makes the price follow that unit (12.5 a box becomes 1.25 a tablet), and a
            // given price is set last so it overrides both.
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

    Bill newBill(StoreBill kind, const QSqlDatabase& c = QSqlDatabase())
    {
        Bill b;
        b.dm = std::make_unique<TdmStore>(c.isValid() ? c : db());
        b.s = &b.dm->session(kind);
        billfamily::openNew(*b.s);
        b.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
        // A transfer gets store 02 as its receiving store, so by default a Shift moves stock from
        // store 01 to 02.
        if (kind == StoreBill::Shift)
            b.head().setValue(QStringLiteral("StoreNo_In"), QStringLiteral("02"));
        return b;
    }
    Bill open(StoreBill kind, const QString& billNo, const QSqlDatabase& c = QSqlDatabase())
    {
        Bill b;
        b.dm = std::make_unique<TdmStore>(c.isValid() ? c : db());
        b.s = &b.dm->session(kind);
        // ASSERT cannot be used in a function that returns a value, so a failed open is recorded
        // and the Bill is returned anyway.
        EXPECT_TRUE(billfamily::openBill(*b.s, billNo));
        return b;
    }
    // A saved and approved bill of the rows.
    QString approved(StoreBill kind, const std::function<void(Bill&)>& rows)
    {
        Bill b = newBill(kind);
        rows(b);
        // The sink's messages are printed with a failing save or audit, showing which rule refused
        // it.
        EXPECT_TRUE(b.save()) << sink.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(b.audit(), BillAudit::Result::Done) << sink.texts().join(QLatin1Char('\n')).toStdString();
        return b.billNo();
    }

    double lot(const QString& store, const QString& pdt, const QString& batch = QStringLiteral(""))
    {
        // A row without a batch is stored with an empty BatchNo, hence the default. A missing
        // stock row reads as 0, because an invalid QVariant converts to 0.
        return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? AND BatchNo=?"),
                      {store, pdt, batch})
            .toDouble();
    }
    QString lotDates(const QString& store, const QString& pdt, const QString& batch)
    {
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT ManuDate, AbateDate FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? AND BatchNo=?"),
                                {store, pdt, batch});
        return q.next() ? q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() : QString();
    }
    // Quantity, amount and cost of a drug, as text.
    QString totals(const QString& pdt)
    {
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT Quantity, Amount, Cost FROM TF_Pdt WHERE PdtNo=?"), {pdt});
        if (!q.next())
            return {};
        // Quantity is printed with up to 12 significant digits and the money columns through
        // Money, so 10 units worth 30 at cost 3 read "10 30.0000 3.0000".
        return QStringLiteral("%1 %2 %3").arg(QString::number(q.value(0).toDouble(), 'g', 12), Money::fromVariant(q.value(1)).toString(),
                                              Money::fromVariant(q.value(2)).toString());
    }
    QStringList problems()
    {
        QStringList out;
        for (const datacheck::Problem& p : datacheck::run(db()))
            out << p.rule + QLatin1Char(' ') + p.detail;
        return out;
    }

    SessionGlobals globals;
    RecordingSink sink;
    // sink is declared before scoped, so it already exists when scoped takes its address, and
    // scoped is destroyed first.
    ScopedMessageSink scoped{&sink};
};

// Passes decimal text through Money, so prices compare by value rather than by spelling: "12.5"
// and a stored "12.5000" give the same text.
inline QString m(const char* text) { return Money::fromString(QString::fromLatin1(text)).toString(); }

} // namespace medi::test
