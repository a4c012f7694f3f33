#pragma once
// A small set of books for the receipt tests: stores, a supplier, clerks, a settlement mode and
// drugs with extra units, and a logged-in operator holding every right.

#include "core/MessageSink.h"
#include "core/Money.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "purchase/udmBuy.h"
#include "tests/support/DbTest.h"
#include "tests/support/Session.h"

#include <QMap>

namespace medi::test {

class BuyTest : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        seed(db());
        CurrentOperAcc = QStringLiteral("采购员");
        CurrentRights = rightsWithout({});
        CurrentStoreNo = QStringLiteral("01");
    }

    static void seed(const QSqlDatabase& c)
    {
        auto x = [&c](const char* text, const QVariantList& binds = {}) { execOk(c, QString::fromUtf8(text), binds); };
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','一号库')");
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02','二号库')");
        x("INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('P1','康华医药')");
        x("INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('P2','O''Neil 药业')");
        x("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')");
        x("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E2','李四')");
        x("INSERT INTO TD_PayMode (PayModeNo, PayModeName) VALUES ('01','现金')");
        // A01: box is the drug's unit; a carton holds 10 boxes (Rate 0.1), a box 10 tablets (Rate 10).
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, SalePrice1, SalePrice2, BuyPrice, UpperLimit) "
          "VALUES ('A01','阿莫西林胶囊','0.25g*24','华北制药','盒',15,12,10,100)");
        x("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate, BuyPrice) VALUES ('A01','箱',0.1,95)");
        x("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate, BuyPrice) VALUES ('A01','片',10,1.2)");
        // B02: no purchase price anywhere.
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName) VALUES ('B02','板蓝根颗粒','10g*20','白云山','袋')");
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, BuyPrice) VALUES ('c03','维生素C','100片','东北制药','瓶',3)");
        // D04: sold in boxes like A01, at another price.
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, SalePrice1, BuyPrice) VALUES ('D04','布洛芬缓释胶囊','0.3g*20','中美史克','盒',9,7)");
    }

    // A new receipt in a session of its own module, header filled as a user would.
    struct Bill {
        std::unique_ptr<TdmBuy> dm;
        BillSession* s = nullptr;
        RowSet& head() { return s->head(); }
        RowSet& items() { return s->items(); }
        bool save() { return s->ds().Save(s->db()); }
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
        QString billNo() { return head().value(QStringLiteral("BillNo")).toString(); }
    };
    Bill newReceipt(const QSqlDatabase& c, bool fillHeader = true)
    {
        Bill r;
        r.dm = std::make_unique<TdmBuy>(c);
        r.s = &r.dm->buyPick();
        billfamily::openNew(*r.s);
        if (fillHeader) {
            r.head().setValue(QStringLiteral("ProviderNo"), QStringLiteral("P1"));
            r.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
        }
        return r;
    }
    Bill open(const QSqlDatabase& c, const QString& billNo)
    {
        Bill r;
        r.dm = std::make_unique<TdmBuy>(c);
        r.s = &r.dm->buyPick();
        EXPECT_TRUE(billfamily::openBill(*r.s, billNo));
        return r;
    }

    // Everything the stock postings keep, for before/after comparisons (empty stock rows left out:
    // rows an approval created stay behind at 0).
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
    double drugQty(const QString& pdt)
    {
        return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_Pdt WHERE PdtNo=?"), {pdt}).toDouble();
    }
    Money drugCost(const QString& pdt)
    {
        return Money::fromVariant(scalar(db(), QStringLiteral("SELECT Cost FROM TF_Pdt WHERE PdtNo=?"), {pdt}));
    }
    int isAudit(const QString& billNo)
    {
        return scalar(db(), QStringLiteral("SELECT IsAudit FROM T_Buy_Pick WHERE BillNo=?"), {billNo}).toInt();
    }

    SessionGlobals globals;
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
};

inline Money money(const char* text) { return Money::fromString(QString::fromLatin1(text)); }

} // namespace medi::test
