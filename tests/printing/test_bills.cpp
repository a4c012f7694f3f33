// Bills read for printing from the database, and the PDFs medictl writes of them.

#include "core/MessageSink.h"
#include "core/Password.h"
#include "core/uPublic_Var.h"
#include "printing/BillPrint.h"
#include "tests/support/Medictl.h"
#include "tests/support/SysFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace medi::test {
namespace {

// Runs an external program and returns its standard output decoded as UTF-8. Standard error is
// dropped. The wait gives up after 60 seconds and returns whatever was read by then. If the
// program is not installed, the output is empty, so the contains() checks that use it fail rather
// than crash.
QString tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintBills : public DbEngineTest {
protected:
    // Gives every test a database holding one supplier, one product, two stores, one employee and
    // two operators, plus four bills: a receipt, a receipt with broken codes, a transfer and a
    // supplier payment.
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skipped or failed base setup leaves no usable database, so nothing below may run.
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // The braces end the system's lifetime right after the connection is checked, so the
            // rows below go in through db() alone.
            auto sys = startSys(scratch(), folder(), Program::Tool);
            ASSERT_TRUE(sys->connected());
        }
        // Runs one statement and fails the test if it errors. binds fill the ? placeholders in
        // order.
        auto x = [this](const char* text, const QVariantList& binds = {}) { execOk(db(), QString::fromUtf8(text), binds); };
        x("UPDATE TS_Setup SET UserName='康宁大药房', UserAddr='河西路8号', UserPhone='0571-8800'");
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01','总店')");
        x("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02','西门分店')");
        x("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1','张三')");
        x("INSERT INTO TF_Provider (ProviderNo, ShortName, FullName, Phone) VALUES ('P1','华康','华康医药有限公司','0571-1234')");
        x("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, Manufacturer, UnitName) VALUES ('A01','阿莫西林胶囊','0.25g*24','华北制药','盒')");
        // Both operators have the password "pw", which run() sends. Their rights strings are 200
        // characters each: all '1' for the full-rights operator and all '0' for the one that must
        // be refused.
        x("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)",
          {QStringLiteral("店长"), password::hash(QStringLiteral("pw")), QString(200, QLatin1Char('1'))});
        x("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?,?,?)",
          {QStringLiteral("收银"), password::hash(QStringLiteral("pw")), QString(200, QLatin1Char('0'))});
        x("INSERT INTO T_Buy_Pick (BillNo, BillDate, ProviderNo, StoreNo, EmpNo, OperAcc, IsAudit, PayModeNo) "
          "VALUES ('JH202612000001', '2026-12-13 00:00:00', 'P1', '01', 'E1', '店长', 0, '')");
        // Seven rows at quantity 1, price 21 and Agio 100 give a total of 7 × 21 = 147.00. Each
        // row gets its own BatchNo (L0 to L6), so the test can check that rows keep their entry
        // order.
        for (int i = 0; i < 7; ++i)
            x("INSERT INTO T_Buy_PickItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio, BatchNo) VALUES "
              "('JH202612000001', 'A01', '盒', 1, 21, 100, ?)",
              {QStringLiteral("L%1").arg(i)});
        // A receipt whose supplier has since gone.
        x("INSERT INTO T_Buy_Pick (BillNo, BillDate, ProviderNo, StoreNo, EmpNo, OperAcc, IsAudit) "
          "VALUES ('JH202612000002', '2026-12-13 00:00:00', 'GONE', '99', 'NOBODY', '店长', 0)");
        // The transfer names store 01 as the source and 02 as the destination. Its single row, 3 ×
        // 2.5, totals 7.50.
        x("INSERT INTO T_Store_Shift (BillNo, BillDate, StoreNo_Out, StoreNo_In, EmpNo, OperAcc, IsAudit) "
          "VALUES ('DB202612000001', '2026-12-13 00:00:00', '01', '02', 'E1', '店长', 0)");
        x("INSERT INTO T_Store_ShiftItem (BillNo, PdtNo, UnitName, BatchNo, Quantity, Price) VALUES ('DB202612000001','A01','盒','L1',3,2.5)");
        x("INSERT INTO T_Buy_Pay (BillNo, BillDate, ProviderNo, PayType, PaySum, OperAcc, IsAudit) "
          "VALUES ('JJ202612000001', '2026-12-13 00:00:00', 'P1', 1, 0, '店长', 0)");
    }

    // Runs medictl against this test's folder as the given operator. The default is the
    // full-rights operator, and the password is always "pw".
    Outcome run(const QStringList& args, const QString& user = QStringLiteral("店长"))
    {
        return runMedictl(QStringLiteral(MEDICTL_PATH), folder(), args, {}, user, QStringLiteral("pw"));
    }
};

TEST_P(PrintBills, StoredBillWithItsNames)
{
    // The head fields with a leading underscore are names looked up from the bill's codes, not
    // columns of T_Buy_Pick.
    const auto b = printing::loadBill(db(), QStringLiteral("进货单"), QStringLiteral("JH202612000001"));
    ASSERT_TRUE(b.has_value());
    ASSERT_EQ(b->items.size(), 7);
    EXPECT_EQ(b->head.text(QStringLiteral("_FullName")), QStringLiteral("华康医药有限公司"));
    EXPECT_EQ(b->head.text(QStringLiteral("_StoreName")), QStringLiteral("总店"));
    EXPECT_EQ(b->head.text(QStringLiteral("_EmpName")), QStringLiteral("张三"));
    EXPECT_EQ(b->items[6].text(QStringLiteral("BatchNo")), QStringLiteral("L6"));   // in entry order
    EXPECT_EQ(b->items[0].text(QStringLiteral("PdtName")), QStringLiteral("阿莫西林胶囊"));
    EXPECT_EQ(b->items[0].text(QStringLiteral("Manufacturer")), QStringLiteral("华北制药"));

    // Codes that lead nowhere print as empty texts.
    const auto gone = printing::loadBill(db(), QStringLiteral("进货单"), QStringLiteral("JH202612000002"));
    ASSERT_TRUE(gone.has_value());
    for (const char* c : {"_FullName", "_Phone", "_StoreName", "_EmpName", "_PayModeName"})
        EXPECT_EQ(gone->head.text(QString::fromLatin1(c)), QString()) << c;
    // Even with every name empty, the layout still prints its labels, so a bill whose references
    // are broken can still be printed.
    const printing::Document d = printing::billDocument(QStringLiteral("进货单"), 0, *gone);
    EXPECT_TRUE(d.pages[0].hasText(QStringLiteral("业务员：")));
    EXPECT_TRUE(d.pages[0].hasText(QStringLiteral("进货仓库：")));

    // The transfer reads its own tables and names both stores.
    const auto shift = printing::loadBill(db(), QStringLiteral("调拨单"), QStringLiteral("DB202612000001"));
    ASSERT_TRUE(shift.has_value());
    const printing::Document s = printing::billDocument(QStringLiteral("调拨单"), 0, *shift);
    EXPECT_TRUE(s.pages[0].hasText(QStringLiteral("调出仓：总店")));
    EXPECT_TRUE(s.pages[0].hasText(QStringLiteral("调入仓：西门分店")));
    // 3 × 2.5 = 7.50, read from T_Store_ShiftItem rather than the purchase item table.
    EXPECT_TRUE(s.pages[0].hasText(QStringLiteral("〈小写:〉￥7.50")));

    // A settlement is no prepayment, and an unknown number is no bill.
    EXPECT_TRUE(printing::loadBill(db(), QStringLiteral("进货结算单"), QStringLiteral("JJ202612000001")).has_value());
    // The same T_Buy_Pay number loads under one bill kind but not the other, so loadBill tells
    // kinds apart by more than the bill number.
    EXPECT_FALSE(printing::loadBill(db(), QStringLiteral("进货预付款"), QStringLiteral("JJ202612000001")).has_value());
    EXPECT_FALSE(printing::loadBill(db(), QStringLiteral("进货单"), QStringLiteral("JH209901000001")).has_value());
}

TEST_P(PrintBills, MedictlWritesTheLayoutsAsPdf)
{
    const QString pdf = folder() + QStringLiteral("/receipt.pdf");
    const Outcome ok = run({QStringLiteral("print"), QStringLiteral("进货单"), QStringLiteral("JH202612000001"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
    // Seven item rows are expected to spill onto a second page in the default layout.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    // 210.08 x 135 mm, to the whole point the PDF page box is written in.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+59[56](\\.[0-9]+)? x 38[23](\\.[0-9]+)? pts")))) << info.toStdString();
    const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Covers the supplier's full name, the shop name from TS_Setup, the total in both forms, the
    // page-suffixed bill number, the employee and the product.
    for (const char* t : {"华康医药有限公司", "康宁大药房", "壹佰肆拾柒元整", "147.00", "JH202612000001-2", "张三", "阿莫西林胶囊"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // The totals are on both pages.
    EXPECT_EQ(text.count(QStringLiteral("壹佰肆拾柒元整")), 2);

    const QString letter = folder() + QStringLiteral("/receipt2.pdf");
    ASSERT_EQ(run({QStringLiteral("print"), QStringLiteral("进货单"), QStringLiteral("JH202612000001"), QStringLiteral("--format"),
                   QStringLiteral("格式二"), QStringLiteral("--pdf"), letter})
                  .code,
              0);
    // The second format fits all seven rows on one page.
    EXPECT_TRUE(tool(QStringLiteral("pdftotext"), {letter, QStringLiteral("-")}).contains(QStringLiteral("共1页")));

    // A missing bill, a format the bill has not, an operator without the right.
    const Outcome missing = run({QStringLiteral("print"), QStringLiteral("进货单"), QStringLiteral("JH209901000001"), QStringLiteral("--pdf"), pdf});
    // A missing bill and a refused operator both exit with 1. The format the transfer lacks,
    // below, exits with 2.
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("单据不存在: JH209901000001"))) << missing.err.toStdString();
    EXPECT_EQ(run({QStringLiteral("print"), QStringLiteral("调拨单"), QStringLiteral("DB202612000001"), QStringLiteral("--format"),
                   QStringLiteral("格式二"), QStringLiteral("--pdf"), pdf})
                  .code,
              2);
    const Outcome refused =
        run({QStringLiteral("print"), QStringLiteral("进货单"), QStringLiteral("JH202612000001"), QStringLiteral("--pdf"), pdf}, QStringLiteral("收银"));
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("您没有执行该功能的权限,请与管理员联系!")));

    // The transfer's form on A4.
    const QString shift = folder() + QStringLiteral("/shift.pdf");
    ASSERT_EQ(run({QStringLiteral("print"), QStringLiteral("调拨单"), QStringLiteral("DB202612000001"), QStringLiteral("--pdf"), shift}).code, 0);
    // The transfer's default form uses a different page size from the receipt's.
    EXPECT_TRUE(tool(QStringLiteral("pdfinfo"), {shift}).contains(QStringLiteral("(A4)")));
    EXPECT_TRUE(tool(QStringLiteral("pdftotext"), {shift, QStringLiteral("-")}).contains(QStringLiteral("西门分店")));

    // The supplier list in the grid print, by an operator with the list's right.
    const QString list = folder() + QStringLiteral("/suppliers.pdf");
    // Printing a list needs its own right, which the full-rights operator holds.
    const Outcome listed = run({QStringLiteral("print"), QStringLiteral("list"), QStringLiteral("suppliers"), QStringLiteral("--pdf"), list});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    const QString listText = tool(QStringLiteral("pdftotext"), {list, QStringLiteral("-")});
    for (const char* t : {"供应商档案", "编制单位：康宁大药房", "华康", "打印日期：", "第1页"})
        EXPECT_TRUE(listText.contains(QString::fromUtf8(t))) << t << "\n" << listText.toStdString();
}

// A return's refund mode reads in the words of its side.
TEST_P(PrintBills, RefundTextBySide)
{
    // Each pair is a bill kind and the refund text it should give for the same RefundMode of 1.
    for (const auto& [kind, text] : {std::pair{"进货退货单", "转预付"}, std::pair{"销售退货单", "转预收"}}) {
        printing::BillData b;
        b.head.set(QStringLiteral("RefundMode"), 1);
        // Only RefundMode is set, so the text can depend on nothing but the bill kind.
        printing::resolveNames(db(), QString::fromUtf8(kind), b);
        EXPECT_EQ(b.head.text(QStringLiteral("_RefundText")), QString::fromUtf8(text)) << kind;
    }
}

// TEST_P cases run only once the suite is instantiated. This macro does that for the database
// engines the fixture supports.
MEDI_INSTANTIATE_DB_TEST(PrintBills);

} // namespace
} // namespace medi::test
