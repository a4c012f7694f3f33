#pragma once
// A small set of books for the receipt tests: stores, a supplier, clerks, a settlement mode and
// drugs with extra units, and a logged-in operator holding every right. The bill handle and the
// books' readings are the sales tests' too (tests/support/TradeTest.h).

#include "core/MessageSink.h"
#include "core/Money.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "purchase/udmBuy.h"
#include "tests/support/TradeTest.h"

#include <QMap>

namespace medi::test {

class BuyTest : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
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

    // A receipt in a session of its own module.
    struct Bill : TradeBill {
        std::unique_ptr<TdmBuy> dm;
    };
    // A new receipt, header filled as a user would.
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

    using TradeTest::isAudit;
    int isAudit(const QString& billNo) { return isAudit(QStringLiteral("T_Buy_Pick"), billNo); }
};

} // namespace medi::test
