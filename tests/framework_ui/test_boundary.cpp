// The window command's boundary: whatever a command's work throws is the system's message, never
// SQL text, and the window goes on working.

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Question.h"
#include "core/SchemaSetup.h"
#include "core/uPublic_Var.h"
#include "framework/ufrmBaseBill1.h"
#include "tests/support/DbTest.h"

#include <QApplication>
#include <QTest>

using namespace medi::test;

namespace {

class CommandBoundary : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总库')"));
        m_rights = CurrentRights;
        CurrentRights = QStringLiteral("111");
        CurrentStoreNo = QStringLiteral("01");
    }
    void TearDown() override
    {
        CurrentRights = m_rights;
        CurrentStoreNo.clear();
        DbEngineTest::TearDown();
    }
    QString m_rights;
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
    // Any question (save the changes first?) is answered No, so nothing waits for a person.
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer) { return Answer::No; }};
};

BillDef failingFindBill()
{
    BillDef d;
    d.billKind = QStringLiteral("入库单");
    d.title = QStringLiteral("入库单");
    d.headerTable = QStringLiteral("T_Store_In");
    d.itemTable = QStringLiteral("T_Store_InItem");
    d.classNo = 401;
    d.defaultLayout = QStringLiteral("PdtNo[80]Quantity[60]");
    // The finder's catalogue fails as a damaged database would.
    d.findCatalogue = []() -> SearchCatalogue {
        throw DbError(QStringLiteral("SQL 错误"), QStringLiteral("no such table: T_X | SELECT * FROM T_X"));
    };
    return d;
}

} // namespace

TEST_P(CommandBoundary, AFailureInsideACommandIsAMessageAndTheWindowGoesOn)
{
    TfrmBaseBill1 w(failingFindBill(), db());
    w.show();
    sink.clear();
    bool done = true;
    EXPECT_NO_THROW(done = w.runCommand(Cmd::Find));
    EXPECT_FALSE(done);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("操作失败,数据没有保存!")});
    EXPECT_TRUE(w.isVisible());
}

MEDI_INSTANTIATE_DB_TEST(CommandBoundary);
