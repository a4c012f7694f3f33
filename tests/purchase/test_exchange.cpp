// Bill exchange files: a receipt exported and imported again, the questions and refusals on the
// way, a sales delivery file, and files that are broken or built to do harm.

#include "core/udmSys.h"
#include "trade/BillExchange.h"
#include "tests/purchase/BuyFixture.h"

#include <QCryptographicHash>
#include <QFile>

using namespace medi::test;

namespace {

// Hashes a file with SHA-256, or returns an empty array when the file cannot be opened. Comparing
// hashes before and after shows that an import left the file untouched.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs statements on a SQLite file of its own.
void onFile(const QString& path, const QStringList& statements, const QList<QVariantList>& binds = {})
{
    // A fixed connection name is used so the connection can be removed after the inner scope ends.
    // At that point the QSqlDatabase handle f no longer exists, as Qt requires before
    // removeDatabase.
    const QString name = QStringLiteral("exchange_test_file");
    {
        QSqlDatabase f = openSqlite(name, path);
        for (int i = 0; i < statements.size(); ++i)
            sql::exec(f, statements[i], i < binds.size() ? binds[i] : QVariantList());
        // Switching the journal mode leaves the data in the main file with no journal file beside
        // it, before others read or hash it.
        sql::exec(f, QStringLiteral("PRAGMA journal_mode=DELETE"));
        f.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

class Exchange : public BuyTest {
protected:
    // Places test files in the test's own folder().
    QString file(const char* name) const { return folder() + QLatin1Char('/') + QString::fromLatin1(name); }
    // A saved receipt with two rows, values that need care.
    Bill savedReceipt()
    {
        Bill r = newReceipt(db());
        // The header gets a payment mode, a term, a checker, a paid flag, a memo with both quote
        // kinds and a percent sign, and a fixed date. Each of these must survive the round trip
        // unchanged.
        r.head().setValue(QStringLiteral("PayModeNo"), QStringLiteral("01"));
        r.head().setValue(QStringLiteral("GatheringTerm"), 30);
        r.head().setValue(QStringLiteral("EmpNo_Check"), QStringLiteral("E2"));
        r.head().setValue(QStringLiteral("IsPaid"), 1);
        r.head().setValue(QStringLiteral("Memo"), QStringLiteral("O'Neil \"急\" 50% 到货"));
        r.head().setValue(QStringLiteral("BillDate"), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        // The first line is A01 in 箱 with a quoted batch, dates, a barcode, eligibility and an
        // agio of 97.5. The second is D04 with a fractional quantity and the remaining fields left
        // at their defaults.
        r.add(QStringLiteral("A01"), 2, 95, QStringLiteral("L'1"), QStringLiteral("箱"));
        r.items().setValue(QStringLiteral("ManuDate"), QStringLiteral("20240101"));
        r.items().setValue(QStringLiteral("AbateDate"), QStringLiteral("20260101"));
        r.items().setValue(QStringLiteral("Barcode"), QStringLiteral("6901234567892"));
        r.items().setValue(QStringLiteral("Eligibility"), QStringLiteral("合格"));
        r.items().setValue(QStringLiteral("Agio"), 97.5);
        r.add(QStringLiteral("D04"), 3.5, 6.25);
        // On failure, prints the sink's messages so the refusal reason is visible.
        EXPECT_TRUE(r.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
        return r;
    }
    // As shown: a missing text and an empty one are the same to the user.
    static QMap<QString, QString> itemValues(RowSet& s, int row)
    {
        // Compares through toString, so a null value and an empty text match. Numbers compare as
        // text, so 3.5 and 6.25 must come back exactly.
        QMap<QString, QString> m;
        for (const char* c : {"PdtNo", "UnitName", "BatchNo", "ManuDate", "AbateDate", "Barcode", "Eligibility", "Quantity",
                              "Price", "Agio"})
            m.insert(QString::fromLatin1(c), s.value(row, QString::fromLatin1(c)).toString());
        return m;
    }
};

TEST_P(Exchange, ExportedReceiptComesBackAsANewBillOfTheImportingOperator)
{
    Bill r = savedReceipt();
    // Export works through this template file, which must exist afterwards.
    r.dm->setTemplatePath(file("imexp.db"));
    // The file name contains a space, so paths must not be split.
    const QString path = file("bill one.dbb");
    ASSERT_TRUE(r.dm->exportBill(*r.s, path));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("数据已成功导出到文件") + path + QStringLiteral("中!")});
    EXPECT_TRUE(QFile::exists(file("imexp.db")));
    // The file carries this bill only, without its IDs.
    const exchange::Bill carried = exchange::readBill(path);
    EXPECT_EQ(carried.kind, exchange::Bill::Kind::BuyPick);
    EXPECT_EQ(carried.items.size(), 2);

    // Switching the operator before import shows that OperAcc comes from the importer while the
    // audit flag starts at 0.
    CurrentOperAcc = QStringLiteral("验收员");
    sink.clear();
    Bill in = newReceipt(db(), false);
    ASSERT_TRUE(in.dm->importBill(*in.s, path));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("文件") + path + QStringLiteral("数据已成功导入到系统中，请您修改后保存!")});
    for (const char* c : {"ProviderNo", "EmpNo", "PayModeNo", "GatheringTerm", "StoreNo", "EmpNo_Check", "IsPaid", "Memo", "BillDate"})
        EXPECT_EQ(in.head().value(QString::fromLatin1(c)), r.head().value(QString::fromLatin1(c))) << c;
    EXPECT_EQ(in.head().value(QStringLiteral("OperAcc")).toString(), QStringLiteral("验收员"));
    EXPECT_EQ(in.head().value(QStringLiteral("IsAudit")).toInt(), 0);
    ASSERT_EQ(in.items().count(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(itemValues(in.items(), row), itemValues(r.items(), row)) << row;
    // Not saved until the user saves; then under a number of its own.
    EXPECT_TRUE(in.s->ds().hasPendingChanges());
    ASSERT_TRUE(in.save());
    EXPECT_NE(in.billNo(), r.billNo());
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Buy_PickItem WHERE BillNo=?"), {in.billNo()}).toInt(), 2);
}

TEST_P(Exchange, ExportAsksBeforeOverwritingAndNeedsASavedBill)
{
    Bill fresh = newReceipt(db());
    fresh.add(QStringLiteral("A01"), 1, 10);
    // An unsaved bill is refused before any file is touched.
    EXPECT_FALSE(fresh.dm->exportBill(*fresh.s, file("x.dbb")));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("请先保存单据，再导出！")});

    Bill r = savedReceipt();
    sink.clear();
    // An empty path stands for a cancelled dialog and ends in the creation failure message.
    EXPECT_FALSE(r.dm->exportBill(*r.s, QString()));   // the file dialog was cancelled
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("创建导出文件失败!")});

    const QString path = file("old.dbb");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    sink.clear();
    // sink.answers supplies the replies to questions in order. Answering no refuses the overwrite,
    // reports the failure, and keeps the old content.
    sink.answers = {false};
    EXPECT_FALSE(r.dm->exportBill(*r.s, path));
    ASSERT_EQ(sink.entries.size(), 2);
    EXPECT_EQ(sink.entries[0].text, QStringLiteral("文件已存在, 覆盖它吗?"));
    EXPECT_TRUE(sink.entries[0].question);
    EXPECT_EQ(sink.entries[1].text, QStringLiteral("创建导出文件失败!"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    f.close();

    sink.clear();
    sink.answers = {true};
    // Answering yes replaces the file with the bill's two lines.
    EXPECT_TRUE(r.dm->exportBill(*r.s, path));
    EXPECT_EQ(exchange::readBill(path).items.size(), 2);

    // Never onto the database the program works in, whatever the answer.
    if (engine() == schema::Engine::SQLite) {
        const QByteArray before = digest(db().databaseName());
        sink.clear();
        sink.answers = {true};
        EXPECT_FALSE(r.dm->exportBill(*r.s, db().databaseName()));
        EXPECT_EQ(sink.texts().last(), QStringLiteral("创建导出文件失败!"));
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_Pdt")).toInt(), 4);
        Q_UNUSED(before);
    }
}

TEST_P(Exchange, FilesThatAreNoBillAreRefused)
{
    const QString text = file("notes.dbb");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a database at all, just text.............................................");
    }
    const QString other = file("other.dbb");
    onFile(other, {QStringLiteral("CREATE TABLE Something (ID INTEGER)")});
    const QString empty = file("empty.dbb");
    exchange::ensureTemplate(empty);

    // Five inputs are tried: no path, a missing file, plain text, a SQLite file without bill
    // tables, and an empty template. Each gives the same single message and adds no lines.
    for (const QString& path : {QString(), file("missing.dbb"), text, other, empty}) {
        SCOPED_TRACE(path.toStdString());
        sink.clear();
        Bill in = newReceipt(db(), false);
        EXPECT_FALSE(in.dm->importBill(*in.s, path));
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("无法打开外部数据文件!")});
        EXPECT_EQ(in.items().count(), 0);
    }
}

TEST_P(Exchange, HostileFileIsReadOnlyAndOnlyForWhatABillCarries)
{
    const QString path = file("hostile.dbb");
    // The memo is 200 copies of one character, and the import keeps only the first 80.
    const QString longMemo(200, QChar(0x836F));   // far wider than the column
    // The file holds an extra column, statement text inside values, a 200-character memo, a set
    // audit flag and operator, a lower-case item table, and a 10-character unit. It also holds a
    // non-numeric quantity, a price of 1e300, another bill's line, and an extra table with a
    // trigger.
    onFile(path,
           {QStringLiteral("CREATE TABLE T_Buy_Pick (ID INTEGER, BillNo TEXT, ProviderNo TEXT, EmpNo TEXT, OperAcc TEXT, "
                           "IsAudit INTEGER, Memo TEXT, StoreNo TEXT, GatheringTerm TEXT, BillDate TEXT, Evil TEXT)"),
            QStringLiteral("INSERT INTO T_Buy_Pick VALUES (1, 'B1', ?, 'e1', '黑客', 1, ?, '02', 'soon', 'yesterday', 'x')"),
            QStringLiteral("CREATE TABLE t_buy_pickitem (BillNo TEXT, PdtNo TEXT, UnitName TEXT, Quantity TEXT, Price REAL, "
                           "Agio REAL, BatchNo TEXT, ManuDate TEXT)"),
            QStringLiteral("INSERT INTO t_buy_pickitem VALUES ('B1', 'a01', '一二三四五六七八九十', 'abc', 1e300, 95, ?, '20240101')"),
            QStringLiteral("INSERT INTO t_buy_pickitem VALUES ('OTHER', 'D04', '盒', 5, 7, 100, '', '')"),
            QStringLiteral("CREATE TABLE Evil (Payload TEXT)"),
            QStringLiteral("INSERT INTO Evil VALUES ('DROP TABLE TF_Pdt')"),
            QStringLiteral("CREATE TRIGGER t AFTER INSERT ON Evil BEGIN DELETE FROM T_Buy_Pick; END")},
           {{}, {QStringLiteral("P1'; DROP TABLE TF_Pdt; --"), longMemo}, {}, {QStringLiteral("L1'); DELETE FROM TF_Pdt; --")}});
    // The hash is taken before the import so that it can later show the file was only read.
    const QByteArray before = digest(path);

    Bill in = newReceipt(db(), false);
    ASSERT_TRUE(in.dm->importBill(*in.s, path));
    RowSet& h = in.head();
    // The unknown supplier is cleared. 'e1' becomes the stored E1, and the operator and audit flag
    // come from this session. Store 02 exists here and stays.
    EXPECT_EQ(h.value(QStringLiteral("ProviderNo")).toString(), QString());        // no such supplier here
    EXPECT_EQ(h.value(QStringLiteral("EmpNo")).toString(), QStringLiteral("E1"));  // as stored here
    EXPECT_EQ(h.value(QStringLiteral("OperAcc")).toString(), QStringLiteral("采购员"));
    EXPECT_EQ(h.value(QStringLiteral("IsAudit")).toInt(), 0);
    EXPECT_EQ(h.value(QStringLiteral("StoreNo")).toString(), QStringLiteral("02"));
    EXPECT_EQ(h.value(QStringLiteral("Memo")).toString(), longMemo.left(80));
    // The non-numeric term becomes 0, and the date that cannot be read becomes the start of today.
    EXPECT_EQ(h.value(QStringLiteral("GatheringTerm")).toInt(), 0);                 // "soon" is no number
    EXPECT_EQ(h.value(QStringLiteral("BillDate")).toDateTime(), QDate::currentDate().startOfDay());
    // Only lines of the header's bill B1 are taken. The lower-case item table is still found and
    // 'a01' becomes A01.
    ASSERT_EQ(in.items().count(), 1);   // the other bill's row stays out
    RowSet& s = in.items();
    EXPECT_EQ(s.value(QStringLiteral("PdtNo")).toString(), QStringLiteral("A01"));
    // Values are cut to column widths: 8 characters for the unit and 20 for the batch.
    // Out-of-range values are dropped, leaving quantity at its default of 1 and price at 0.
    EXPECT_EQ(s.value(QStringLiteral("UnitName")).toString(), QStringLiteral("一二三四五六七八"));
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("Quantity")).toDouble(), 1);   // "abc" dropped, the default stays
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("Price")).toDouble(), 0);      // beyond any price
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("Agio")).toDouble(), 95);
    EXPECT_EQ(s.value(QStringLiteral("BatchNo")).toString(), QStringLiteral("L1'); DELETE FROM TF_Pdt; --").left(20));

    // Nothing ran: the books and the file are as they were.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TF_Pdt")).toInt(), 4);
    EXPECT_EQ(digest(path), before);
    // The user completes it and saves; the odd values are plain values.
    h.setValue(QStringLiteral("ProviderNo"), QStringLiteral("P1"));
    s.setValue(QStringLiteral("UnitName"), QStringLiteral("盒"));
    s.setValue(QStringLiteral("Price"), 10);
    EXPECT_TRUE(in.save()) << sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(Exchange, SalesDeliveryFileLeavesTheSupplierToTheUser)
{
    const QString path = file("delivery.dbb");
    // ensureTemplate creates the exchange tables, and the sales receipt rows are then written into
    // them.
    exchange::ensureTemplate(path);
    onFile(path,
           {QStringLiteral("INSERT INTO T_Sale_Pick (BillNo, ClientNo, BillDate, Memo, PayModeNo, GatheringTerm, IsPaid, StoreNo) "
                           "VALUES ('XS9','我方客户编号','2024-06-01 00:00:00','随货同行',' 01',15,1,'99')"),
            QStringLiteral("INSERT INTO T_Sale_PickItem (BillNo, PdtNo, UnitName, Quantity, Price, Agio, BatchNo, ManuDate, "
                           "AbateDate, Eligibility, Cost) VALUES ('XS9','D04','盒',12,6.8,100,'B7','20240501','20260501','合格',5)")});
    Bill in = newReceipt(db(), false);
    ASSERT_TRUE(in.dm->importBill(*in.s, path));
    RowSet& h = in.head();
    EXPECT_EQ(h.value(QStringLiteral("ProviderNo")).toString(), QString());
    EXPECT_EQ(h.value(QStringLiteral("BillDate")).toDateTime(), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    EXPECT_EQ(h.value(QStringLiteral("Memo")).toString(), QStringLiteral("随货同行"));
    EXPECT_EQ(h.value(QStringLiteral("PayModeNo")).toString(), QStringLiteral("01"));
    EXPECT_EQ(h.value(QStringLiteral("GatheringTerm")).toInt(), 15);
    EXPECT_EQ(h.value(QStringLiteral("IsPaid")).toInt(), 1);
    EXPECT_EQ(h.value(QStringLiteral("StoreNo")).toString(), QStringLiteral("01"));   // the delivery's store is not ours
    ASSERT_EQ(in.items().count(), 1);
    EXPECT_EQ(in.items().value(QStringLiteral("BatchNo")).toString(), QStringLiteral("B7"));
    EXPECT_DOUBLE_EQ(in.items().value(QStringLiteral("Price")).toDouble(), 6.8);
    sink.clear();
    // The header was left unfilled and the file has no employee, so saving reports both missing
    // fields in one text.
    EXPECT_FALSE(in.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("供商名称不能为空!\n业务员不能为空!")});
}

MEDI_INSTANTIATE_DB_TEST(Exchange);
