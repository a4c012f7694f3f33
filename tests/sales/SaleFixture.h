#pragma once
// A small set of books for the sales, order and return tests: two stores, suppliers, customers,
// a clerk and drugs with extra units, a logged-in operator holding every right, and helpers that
// make, save and approve bills of every kind the way a user would.

#include "core/MessageSink.h"
#include "core/Money.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "purchase/udmBuy.h"
#include "purchase/udmBuyBack.h"
#include "purchase/udmBuyOrder.h"
#include "sales/udmSale.h"
#include "sales/udmSaleHis.h"
#include "tests/support/TradeTest.h"

#include <QMap>
#include <QMutex>
#include <functional>
#include <memory>

namespace medi::test {

enum class Kind { Receipt, BuyOrder, BuyBack, SaleOrder, Delivery, SaleBack, Clinic };

// One bill in a data module of its own, as one window holds it.
struct Bill : TradeBill {
    std::shared_ptr<QObject> dm;
    std::function<BillAudit::Result(std::optional<bool>)> auditFn;

    BillAudit::Result approve() { return auditFn(true); }
    BillAudit::Result withdraw() { return auditFn(false); }
    TdmSale& sale() { return *static_cast<TdmSale*>(dm.get()); }
    template <class Module>
    Module& sale() { return *static_cast<Module*>(dm.get()); }
    TdmBuyBack& buyBack() { return *static_cast<TdmBuyBack*>(dm.get()); }
};

template <class Db>
class SaleTestOn : public TradeTestOn<Db> {
protected:
    using TradeTestOn<Db>::db;

    void SetUp() override
    {
        TradeTestOn<Db>::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        seed(db());
        CurrentOperAcc = QStringLiteral("销售员");
        CurrentRights = rightsWithout({});
        CurrentStoreNo = QStringLiteral("01");
    }

    static void seed(const QSqlDatabase& c)
    {
        auto x = [&c](const char* text) { execOk(c, QString::fromUtf8(text)); };
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','一号库')");
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02','二号库')");
        x("INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('P1','康华医药')");
        x("INSERT INTO TF_Provider (ProviderNo, ShortName) VALUES ('P2','O''Neil 药业')");
        x("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('C1','仁和大药房')");
        x("INSERT INTO TF_Client (ClientNo, ShortName) VALUES ('C2','百姓诊所')");
        x("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')");
        x("INSERT INTO TD_PayMode (PayModeNo, PayModeName) VALUES ('01','现金')");
        // A01 is kept in boxes: a box holds 10 tablets (Rate 10), a carton 10 boxes (Rate 0.1).
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, SalePrice1, SalePrice2, BuyPrice, LowerLimit, UpperLimit) "
          "VALUES ('A01','阿莫西林胶囊','0.25g*24','华北制药','盒',15,12,10,3,100)");
        x("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate, BuyPrice, SalePrice2) VALUES ('A01','片',10,1.2,1.3)");
        x("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate, BuyPrice, SalePrice2) VALUES ('A01','箱',0.1,95,115)");
        // B02: no prices at all.
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName) VALUES ('B02','板蓝根颗粒','10g*20','白云山','袋')");
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, SalePrice2, BuyPrice) "
          "VALUES ('D04','布洛芬缓释胶囊','0.3g*20','中美史克','盒',9,7)");
    }

    Bill make(Kind k, const QSqlDatabase& c)
    {
        Bill b;
        switch (k) {
        case Kind::Receipt: {
            auto dm = std::make_shared<TdmBuy>(c);
            b.s = &dm->buyPick();
            b.auditFn = [d = dm.get(), s = b.s](std::optional<bool> w) { return d->audit(*s, w); };
            b.dm = dm;
            break;
        }
        case Kind::BuyOrder: {
            auto dm = std::make_shared<TdmBuyOrder>(c);
            b.s = &dm->buyOrder();
            b.auditFn = [d = dm.get(), s = b.s](std::optional<bool> w) { return d->audit(*s, w); };
            b.dm = dm;
            break;
        }
        case Kind::BuyBack: {
            auto dm = std::make_shared<TdmBuyBack>(c);
            b.s = &dm->buyBack();
            b.auditFn = [d = dm.get(), s = b.s](std::optional<bool> w) { return d->audit(*s, w); };
            b.dm = dm;
            break;
        }
        case Kind::SaleOrder:
        case Kind::Delivery:
        case Kind::SaleBack: {
            auto dm = std::make_shared<TdmSale>(c);
            b.s = k == Kind::SaleOrder ? &dm->saleOrder() : k == Kind::Delivery ? &dm->salePick() : &dm->saleBack();
            b.auditFn = [d = dm.get(), s = b.s](std::optional<bool> w) { return d->audit(*s, w); };
            b.dm = dm;
            break;
        }
        case Kind::Clinic: {
            auto dm = std::make_shared<TdmSaleHis>(c);
            b.s = &dm->saleHis();
            b.auditFn = [d = dm.get(), s = b.s](std::optional<bool> w) { return d->audit(*s, w); };
            b.dm = dm;
            break;
        }
        }
        return b;
    }

    static bool isBuy(Kind k) { return k == Kind::Receipt || k == Kind::BuyOrder || k == Kind::BuyBack; }

    // A new bill with its header filled as a user would.
    Bill newBill(Kind k, const QString& party = QString(), const QString& store = QStringLiteral("01"))
    {
        return newBillOn(k, db(), party, store);
    }
    Bill newBillOn(Kind k, const QSqlDatabase& c, const QString& party = QString(), const QString& store = QStringLiteral("01"))
    {
        Bill b = make(k, c);
        billfamily::openNew(*b.s);
        if (k == Kind::Clinic) {
            // A patient and a doctor in place of a customer and a clerk.
            b.set("IllName", party.isEmpty() ? QStringLiteral("王小明") : party);
            b.set("Doctor", QStringLiteral("李医生"));
            b.set("StoreNo", store);
            return b;
        }
        b.set(isBuy(k) ? "ProviderNo" : "ClientNo", party.isEmpty() ? (isBuy(k) ? QStringLiteral("P1") : QStringLiteral("C1")) : party);
        b.set("EmpNo", QStringLiteral("E1"));
        if (b.head().indexOf(QStringLiteral("StoreNo")) >= 0)
            b.set("StoreNo", store);
        return b;
    }
    Bill open(Kind k, const QString& billNo, const QSqlDatabase& c = QSqlDatabase())
    {
        Bill b = make(k, c.isValid() ? c : db());
        EXPECT_TRUE(billfamily::openBill(*b.s, billNo));
        return b;
    }

    // An approved receipt of one row into a store: stock to sell from.
    QString receive(const QString& pdt, double qty, double price, const QString& batch = QString(), const QString& abate = QString(),
                    const QString& store = QStringLiteral("01"), const QString& unit = QString())
    {
        Bill r = newBill(Kind::Receipt, QString(), store);
        // A batch that has expired since came in while it was still good (an expired batch is
        // never taken in): the receipt is dated a month before its expiry.
        const QDate expires = QDate::fromString(abate, QStringLiteral("yyyyMMdd"));
        if (expires.isValid() && expires < QDate::currentDate())
            r.set("BillDate", expires.addDays(-30));
        r.add(pdt, qty, price, batch, unit);
        if (!abate.isEmpty())
            r.items().setValue(QStringLiteral("AbateDate"), abate);
        EXPECT_TRUE(r.save());
        EXPECT_EQ(r.approve(), BillAudit::Result::Done);
        return r.billNo();
    }

    // The numbers the selection of a use-order or copy command lists.
    QStringList listed(const SearchCatalogue& c)
    {
        QStringList out;
        QSqlQuery q = sql::exec(db(), c.baseQuery, c.baseBinds);
        while (q.next())
            out << sql::value(q.record(), QStringLiteral("BillNo")).toString();
        return out;
    }
    double lotQty(const QString& store, const QString& pdt, const QString& batch)
    {
        return scalar(db(), QStringLiteral("SELECT Quantity FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? AND BatchNo=?"),
                      {store, pdt, batch})
            .toDouble();
    }
    Money costOf(const QString& itemTable, const QString& billNo, int nth)
    {
        QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT Cost FROM %1 WHERE BillNo=? ORDER BY ID").arg(itemTable), {billNo});
        for (int i = 0; i <= nth; ++i)
            if (!q.next())
                return Money::fromRaw(-1);
        return Money::fromVariant(q.value(0));
    }
};
using SaleTest = SaleTestOn<DbEngineTest>;

} // namespace medi::test
