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
    execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, Quantity, Cost, Amount) VALUES ('A''1', '阿莫西林', '盒', 15, 6.6667, 100)"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01', 'A''1', 'B1', 10)"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, Quantity) VALUES ('02', 'A''1', 5)"));
    execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('Z', '空', '瓶')"));
    EXPECT_TRUE(rules().isEmpty()) << rules().join(QLatin1Char(',')).toStdString();

    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET Quantity=4 WHERE StoreNo='02'"));
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Cost=7 WHERE PdtNo='A''1'"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, Quantity) VALUES ('01', 'GONE', 1)"));
    EXPECT_EQ(rules(), (QStringList{QStringLiteral("quantity"), QStringLiteral("cost"), QStringLiteral("orphan stock")}));
}

TEST_P(DataCheck, ASoundFileHasNoFileProblems)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName) VALUES ('Z', '空', '瓶')"));
    EXPECT_TRUE(datacheck::fileCheck(db()).isEmpty());
}

MEDI_INSTANTIATE_DB_TEST(DataCheck);
