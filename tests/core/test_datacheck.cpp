// The invariants medictl check reports.

#include "core/DataCheck.h"
#include "core/SchemaSetup.h"
#include "tests/support/DbTest.h"

using namespace medi::test;

class DataCheck : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
    }
    QStringList rules()
    {
        QStringList r;
        for (const auto& p : datacheck::run(db()))
            r << p.rule;
        return r;
    }
};

TEST_P(DataCheck, ConsistentBooksPassAndEachBrokenRuleIsReported)
{
    // 'A''1' is a quoted quote, so the product number itself holds a quote. Quantity 15 equals the
    // two stock rows 10 + 5, and Cost 6.6667 × 15 = 100.0005 agrees with Amount 100, so no rule
    // fires.
    execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, Quantity, Cost, Amount) VALUES ('A''1', '阿莫西林', '盒', 15, 6.6667, 100)"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01', 'A''1', 'B1', 10)"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, Quantity) VALUES ('02', 'A''1', 5)"));
    // A product with no stock rows and no quantity or cost also passes.
    execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('Z', '空', '瓶')"));
    EXPECT_TRUE(rules().isEmpty()) << rules().join(QLatin1Char(',')).toStdString();

    // Each following change breaks one rule. Stock now sums to 14 against 15 (quantity), and 7 ×
    // 15 = 105 against Amount 100 (cost). The new stock row names a product missing from TF_Pdt
    // (orphan stock).
    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET Quantity=4 WHERE StoreNo='02'"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Cost=7 WHERE PdtNo='A''1'"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, Quantity) VALUES ('01', 'GONE', 1)"));
    // The comparison is ordered, so it also fixes the order in which run reports the rules.
    EXPECT_EQ(rules(), (QStringList{QStringLiteral("quantity"), QStringLiteral("cost"), QStringLiteral("orphan stock")}));
}

// A receipt or delivery with more paid or returned against it than it holds (its bill changed
// after it was settled) is reported by its number, on either side; one paid in full is not.
TEST_P(DataCheck, AnOpenAmountBelowZeroIsReported)
{
    // The same three bills go on the buying and the selling side, with ProviderNo or ClientNo as
    // the party column.
    for (const char* side : {"Buy", "Sale"}) {
        const QString s = QString::fromLatin1(side);
        const QString party = s == QLatin1String("Buy") ? QStringLiteral("ProviderNo") : QStringLiteral("ClientNo");
        execOk(db(), QStringLiteral("INSERT INTO T_%1_Pick (BillNo, %2, IsAudit, IsPaid) VALUES ('P1', 'X', 1, 0)").arg(s, party));
        // With these values delivery P1 holds 100. Payment S1 pays 70 against it and return T1
        // takes 0.3 × 100 = 30, so P1's open amount is 100 − 70 − 30 = 0 on each side.
        execOk(db(), QStringLiteral("INSERT INTO T_%1_PickItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio) VALUES ('P1', 'A', '盒', 1, 100, 100)").arg(s));
        execOk(db(), QStringLiteral("INSERT INTO T_%1_Pay (BillNo, %2, IsAudit, PayType) VALUES ('S1', 'X', 1, 1)").arg(s, party));
        execOk(db(), QStringLiteral("INSERT INTO T_%1_PayItem (BillNo, PickBillNo, PaySum) VALUES ('S1', 'P1', 70)").arg(s));
        execOk(db(), QStringLiteral("INSERT INTO T_%1_Back (BillNo, %2, IsAudit, RefundMode) VALUES ('T1', 'X', 1, 0)").arg(s, party));
        execOk(db(), QStringLiteral("INSERT INTO T_%1_BackItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio, PickBillNo) VALUES ('T1', 'A', '盒', 0.3, 100, 100, 'P1')").arg(s));
    }
    EXPECT_TRUE(rules().isEmpty()) << rules().join(QLatin1Char(',')).toStdString();

    // Unlike rules(), this keeps each problem's detail, so the bill number and amount are checked
    // too.
    auto problems = [this] {
        QStringList out;
        for (const auto& p : datacheck::run(db()))
            out << p.rule + QLatin1Char(':') + p.detail;
        return out;
    };
    // Buy P1 now holds 20, so 20 − 70 − 30 = −80.
    execOk(db(), QStringLiteral("UPDATE T_Buy_PickItem SET Quantity=0.2"));
    EXPECT_EQ(problems(), QStringList{QStringLiteral("open amount:v_Buy_Cope BillNo=P1 CopeAmt=-80.00")});
    // The sale return is now 35, so 100 − 70 − 35 = −5. The buy problem still stands and is listed
    // first.
    execOk(db(), QStringLiteral("UPDATE T_Sale_BackItem SET Quantity=0.35"));
    EXPECT_EQ(problems(), (QStringList{QStringLiteral("open amount:v_Buy_Cope BillNo=P1 CopeAmt=-80.00"),
                                       QStringLiteral("open amount:v_Sale_Cope BillNo=P1 CopeAmt=-5.00")}));
}

TEST_P(DataCheck, ASoundFileHasNoFileProblems)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('Z', '空', '瓶')"));
    // A freshly set-up database holding one product gives fileCheck nothing to report.
    EXPECT_TRUE(datacheck::fileCheck(db()).isEmpty());
}

MEDI_INSTANTIATE_DB_TEST(DataCheck);
