// The demo generator: the same seed gives the same books, the books pass the data checks, a
// database with business data is refused, and a failure part-way leaves nothing behind.

#include "core/DataCheck.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "demo/DemoGenerator.h"
#include "tests/support/SysFixture.h"

#include <QJsonDocument>

using namespace medi::test;

namespace {

demo::Options small(quint64 seed = 7)
{
    demo::Options o;
    o.seed = seed;
    o.drugs = 40;
    o.days = 10;
    o.salesPerDay = 8;
    o.until = QDate(2026, 3, 31);
    return o;
}

std::string text(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

} // namespace

class DemoGenerator : public DbEngineTest {};

TEST_P(DemoGenerator, SameSeedSameBooksThatPassTheChecks)
{
    auto sys = startSys(scratch(), folder(), Program::Tool);
    ASSERT_TRUE(sys->connected());
    const QSqlDatabase db = sys->cnn();
    const demo::Summary s = demo::generate(db, small());

    // Every kind of bill the history makes is there, approved, and the books hold.
    for (const char* t : {"T_Buy_Order", "T_Buy_Pick", "T_Sale_Pick", "T_Sale_Pos"}) {
        EXPECT_GT(s.counts.value(QString::fromLatin1(t)).toInt(), 0) << t;
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IsAudit=0").arg(QString::fromLatin1(t))).toInt(), 0) << t;
    }
    EXPECT_EQ(s.counts.value(QStringLiteral("TF_Pdt")).toInt(), 40);
    EXPECT_GT(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TF_Pdt WHERE IsDoctor=1")).toInt(), 0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TF_Pdt WHERE HelpCode='' OR HelpCode IS NULL")).toInt(), 0);
    for (const auto& p : datacheck::run(db))
        ADD_FAILURE() << p.rule.toStdString() << ": " << p.detail.toStdString();
    ASSERT_EQ(s.operators.size(), 5);
    for (const demo::DemoOperator& op : s.operators)
        EXPECT_GE(op.password.size(), 8);

    // A second database, the same seed: the same records and the same sums.
    QTemporaryDir other;
    ScratchDatabase second(engine(), other.path());
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    auto sys2 = startSys(second, other.path(), Program::Tool);
    ASSERT_TRUE(sys2->connected());
    demo::generate(sys2->cnn(), small());
    EXPECT_EQ(text(demo::fingerprint(db)), text(demo::fingerprint(sys2->cnn())));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT MAX(PdtName || PdtSpec || Manufacturer) FROM TF_Pdt")),
              scalar(sys2->cnn(), QStringLiteral("SELECT MAX(PdtName || PdtSpec || Manufacturer) FROM TF_Pdt")));

    // Now that it holds business data, neither is filled again.
    const std::string before = text(demo::fingerprint(db));
    EXPECT_THROW(demo::generate(db, small(8)), BusinessError);
    EXPECT_EQ(text(demo::fingerprint(db)), before);
}

TEST_P(DemoGenerator, AnotherSeedAnotherPharmacy)
{
    auto sys = startSys(scratch(), folder(), Program::Tool);
    ASSERT_TRUE(sys->connected());
    demo::Options o = small(7);
    o.days = 2;
    demo::generate(sys->cnn(), o);
    QTemporaryDir other;
    ScratchDatabase second(engine(), other.path());
    ASSERT_TRUE(second.ok());
    auto sys2 = startSys(second, other.path(), Program::Tool);
    o.seed = 8;
    demo::generate(sys2->cnn(), o);
    EXPECT_NE(text(demo::fingerprint(sys->cnn())), text(demo::fingerprint(sys2->cnn())));
}

TEST_P(DemoGenerator, AFailurePartWayLeavesTheDatabaseAsItWas)
{
    auto sys = startSys(scratch(), folder(), Program::Tool);
    ASSERT_TRUE(sys->connected());
    const QSqlDatabase db = sys->cnn();
    // The receipts name settlement modes the database no longer has: the master data is made,
    // then the first receipt is refused.
    execOk(db, QStringLiteral("DELETE FROM TD_PayMode"));
    try {
        demo::generate(db, small());
        ADD_FAILURE() << "no refusal";
    } catch (const BusinessError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("结算方式不存在"))) << e.message().toStdString();
    }
    for (const char* t : {"TF_Pdt", "TF_PdtUnit", "TF_Store", "TF_Emp", "T_Buy_Pick", "TF_PdtStockItem"})
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))).toInt(), 0) << t;
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TS_Oper")).toInt(), 1);
    EXPECT_TRUE(demo::isEmptyBooks(db));
}

MEDI_INSTANTIATE_DB_TEST(DemoGenerator);
