// The bill windows as the menu opens them: each side declares its bill windows as rows and one
// loop registers them, so every command must open the window the command table names, with the
// bill's caption, the side's party and the window's own commands.

#include "tests/support/WindowTest.h"
#include "core/CommandTable.h"
#include "core/Question.h"
#include "core/ufrmShowChild.h"
#include "purchase/ufrmPurchase.h"
#include "sales/ufrmSales.h"
#include "tests/sales/SaleFixture.h"
#include "tests/support/SysFixture.h"

#include <QAction>
#include <QTest>

using namespace medi::test;

class BillWindowRows : public SaleTest {
protected:
    ScopedQuestionHandler questions{[](const QString&, const QString&, Answer pre) { return pre; }};
};

// Opened through the registry, on the system's connection. Ctrl+O (the copy of another bill's
// rows) first asks for the side's party; bills without such a command ignore the key.
TEST_P(BillWindowRows, EveryCommandOpensItsWindow)
{
    std::unique_ptr<TdmSys> sys;
    {
        ScopedMessageSink quiet(&sink);
        sys = startSys(scratch(), folder(), Program::Ledger);
    }
    ASSERT_TRUE(sys && sys->connected());
    registerPurchaseWindows();
    registerSalesWindows();

    const char* noProvider = "您没有选择供应商，不能做此操作！";
    const char* noClient = "您没有选择客户，不能做此操作！";
    const struct {
        const char* command;
        const char* party;      // the header's party box; none on the clinic's sale
        const char* ctrlO;      // what Ctrl+O says on a new bill; none: nothing
        const char* own;        // the commands not every bill window has
        const char* type;       // the window class
    } cases[] = {
        {"订购单", "ProviderNo", nullptr, "", "TfrmTradeBill"},
        {"进货单", "ProviderNo", noProvider, "mnuTraceCodes mnuImport mnuExport", "TfrmBuyPick"},
        {"进货退货单", "ProviderNo", noProvider, "mnuTraceCodes", "TfrmTradeBill"},
        {"进货结算单", "ProviderNo", noProvider, "", "TfrmPayBill"},
        {"进货预付款", "ProviderNo", nullptr, "", "TfrmPayPreBill"},
        {"订销单", "ClientNo", nullptr, "", "TfrmTradeBill"},
        {"销售单", "ClientNo", noClient, "mnuTraceCodes mnuExport", "TfrmSalePick"},
        {"销售退货单", "ClientNo", noClient, "mnuTraceCodes", "TfrmTradeBill"},
        {"销售结算单", "ClientNo", noClient, "", "TfrmPayBill"},
        {"销售预收款", "ClientNo", nullptr, "", "TfrmPayPreBill"},
        {"门诊销售", nullptr, nullptr, "", "TfrmSaleHis"},
    };
    for (const auto& c : cases) {
        const QString command = QString::fromUtf8(c.command);
        SCOPED_TRACE(c.command);
        const commands::Command* cmd = commands::find(command);
        const FormFactory make = WindowRegistry::instance().factory(command);
        ASSERT_TRUE(cmd);
        ASSERT_TRUE(make);
        std::unique_ptr<QWidget> w(make());
        auto* bill = qobject_cast<TfrmBaseBill1*>(w.get());
        ASSERT_TRUE(bill);
        EXPECT_EQ(QStringLiteral("T") + w->objectName(), cmd->windowClass);
        EXPECT_EQ(w->windowTitle(), command);
        EXPECT_EQ(bill->connection().connectionName(), sys->cnn().connectionName());
        if (c.party) {
            EXPECT_TRUE(bill->headerEditor(QString::fromLatin1(c.party)));
        }
        const QStringList own = QString::fromLatin1(c.own).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        EXPECT_STREQ(w->metaObject()->className(), c.type);
        for (const char* name : {"mnuTraceCodes", "mnuImport", "mnuExport"})
            EXPECT_EQ(w->findChild<QAction*>(QString::fromLatin1(name)) != nullptr, own.contains(QLatin1String(name))) << name;
        medi::test::showActive(w.get(), QSize(1000, 600));
        sink.clear();
        QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(sink.texts(), c.ctrlO ? QStringList{QString::fromUtf8(c.ctrlO)} : QStringList());
    }
}

MEDI_INSTANTIATE_DB_TEST(BillWindowRows);
