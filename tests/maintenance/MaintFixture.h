/*
 * Gives each maintenance test a database with the Dat schema, full operator rights, and a
 * backup::Books that points at that database, its engine and the test's folder. seed() fills the
 * books with three drugs (one of them in stock), a unit, a store, an operator, settings, number
 * rules, and bills on both sides of January 2026, so that period filters meet their edge days.
 * dump() turns tables into sorted text lines whose numbers and dates read the same on either
 * engine. dumpAll() applies dump() to the books, so a test can compare them before and after an
 * operation. SetUp saves the global rights and TearDown puts them back, so a test may lower them
 * freely.
 */
#pragma once
// Books with a few drugs, operators and bills in three months, and a dump of every table to
// compare books before and after.

#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Password.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "maintenance/Backup.h"
#include "tests/support/DbTest.h"

#include <QDate>
#include <ostream>

// Lets googletest print QString values, quoted, when an expectation on them fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mainttest {

class MaintTest : public medi::test::DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // The base setup may skip the test for this engine or fail fatally; in either case nothing
        // below may touch the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        // CurrentRights is global, so its value is saved here and put back in TearDown. 200 ones
        // grant every right, so a refusal for missing rights appears only where a test lowers
        // them.
        m_rights = CurrentRights;
        CurrentRights = QString(200, QLatin1Char('1'));
        books.cnn = db();
        books.engine = engine();
        books.dataDir = folder();
        books.installation = QStringLiteral("test");
    }
    void TearDown() override
    {
        CurrentRights = m_rights;
        DbEngineTest::TearDown();
    }

    void exec(const QString& text, const QVariantList& binds = {}) { medi::test::execOk(db(), text, binds); }
    int count(const QString& table) { return medi::test::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    // Binds a date in the form the engine stores it, so comparisons in SQL match the stored
    // values.
    QVariant date(int y, int m, int d) const { return Dialect(engine()).dateValue(QDate(y, m, d)); }

    // Writes a header row into the given table, and item rows into the table of the same name plus
    // Item, for drugs P1 to P<items>. Item i has quantity 2.5 + i at price 12.3456, so two items
    // give the quantities 2.5 and 3.5. The memo carries a quote character and Chinese text through
    // every copy.
    void addBill(const QString& header, const QString& no, const QDate& day, int items)
    {
        exec(QStringLiteral("INSERT INTO %1 (BillNo, BillDate, Memo) VALUES (?, ?, ?)").arg(header),
             {no, Dialect(engine()).dateValue(day), QStringLiteral("备注'") + no});
        for (int i = 0; i < items; ++i)
            exec(QStringLiteral("INSERT INTO %1Item (BillNo, PdtNo, Quantity, Price) VALUES (?, ?, ?, ?)").arg(header),
                 {no, QStringLiteral("P%1").arg(i + 1), 2.5 + i, 12.3456});
    }

    // Drugs, a unit, a store, an operator with a hash, settings, and bills around January 2026.
    void seed()
    {
        // Only P1 is in stock: a drug's total agrees with its stock rows, as a whole restore checks.
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, Quantity, Amount, Cost, BuyPrice) VALUES (?,?,?,?,?,?,?)"),
                 {QStringLiteral("P%1").arg(i), QStringLiteral("药品%1").arg(i), QStringLiteral("盒"), i == 1 ? 10.0 : 0.0,
                  i == 1 ? 55.5 : 0.0, 5.55, 5.0});
        exec(QStringLiteral("INSERT INTO TF_PdtUnit (PdtNo, UnitName, Rate) VALUES ('P1', '箱', 10)"));
        exec(QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01', '主库')"));
        exec(QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity) VALUES ('01', 'P1', 'B1', 10)"));
        exec(QStringLiteral("INSERT INTO TS_Oper (OperAcc, OperPWD, OperRights) VALUES (?, ?, ?)"),
             {QStringLiteral("管理员"), password::hash(QStringLiteral("pw")), QString(200, QLatin1Char('1'))});
        exec(QStringLiteral("INSERT INTO TS_Setup (UserName) VALUES ('测试药店')"));
        // Only the 202601 row is a month's running number: a full initialisation removes that row
        // and keeps the other two.
        exec(QStringLiteral("INSERT INTO TS_BillNo (BillName, Month) VALUES ('进货单', ''), ('进货单', '202601'), ('进货单', 'ZZZZZZ')"));
        // JH1231 and XS0201 lie one day outside January 2026, while JH0101 and XS0131 fall on its
        // first and last day. A January period must therefore take exactly JH0101, XS0131 and
        // BP0115.
        addBill(QStringLiteral("T_Buy_Pick"), QStringLiteral("JH1231"), QDate(2025, 12, 31), 2);
        addBill(QStringLiteral("T_Buy_Pick"), QStringLiteral("JH0101"), QDate(2026, 1, 1), 2);
        addBill(QStringLiteral("T_Sale_Pick"), QStringLiteral("XS0131"), QDate(2026, 1, 31), 3);
        addBill(QStringLiteral("T_Sale_Pick"), QStringLiteral("XS0201"), QDate(2026, 2, 1), 1);
        exec(QStringLiteral("INSERT INTO T_GSP_BadPdt (BillNo, BillDate) VALUES ('BP0115', ?)"), {date(2026, 1, 15)});
    }

    // Every business table's rows as text, in a stable order; with or without IDs.
    QStringList dump(const QSqlDatabase& d, const QStringList& tables, bool withId = false)
    {
        QStringList out;
        for (const QString& t : tables) {
            const schema::Table* def = schema::findTable(t);
            QStringList cols;
            // Leaving Auto columns out lets two sets of books compare equal when only their row
            // numbers differ.
            for (const auto& c : def->columns)
                if (withId || c.type != schema::ColType::Auto)
                    cols << c.name;
            QStringList rows;
            QSqlQuery q = sql::exec(d, QStringLiteral("SELECT ") + cols.join(',') + QStringLiteral(" FROM ") + t);
            while (q.next()) {
                QStringList v;
                for (int i = 0; i < cols.size(); ++i) {
                    const QVariant x = q.value(i);
                    // Without IDs, query column i is schema column i + 1. This holds only while
                    // the table's one Auto column is its first column.
                    const auto type = def->columns[size_t(withId ? i : i + 1)].type;
                    // Dates go out as ISO text, and money or double values with six decimals, so
                    // both engines give the same line for the same value. NULL stays distinct from
                    // empty text.
                    if (x.isNull())
                        v << QStringLiteral("NULL");
                    else if (type == schema::ColType::DateTime)
                        v << Dialect::readDate(x).toString(Qt::ISODate);
                    else if (type == schema::ColType::Money || type == schema::ColType::Double)
                        v << QString::number(x.toDouble(), 'f', 6);
                    else
                        v << x.toString();
                }
                rows << t + QLatin1Char(':') + v.join('|');
            }
            // Rows are sorted within each table because the SELECT has no ORDER BY; the tables
            // keep the order they were given in.
            rows.sort();
            out << rows;
        }
        return out;
    }
    // The books: every table but the change log, which each restore and initialisation adds to.
    QStringList dumpAll(bool withId = false)
    {
        QStringList tables = backup::wholeTables();
        tables.removeAll(QStringLiteral("TS_ChangeLog"));
        return dump(db(), tables, withId);
    }

    backup::Options partial(QDate from, QDate to, bool bills, bool master, bool del = false) const
    {
        backup::Options o;
        // A default Options is a whole backup, as the tests pass Options{} for one. This helper
        // turns whole off and sets the period and the parts.
        o.whole = false;
        o.from = from;
        o.to = to;
        o.bills = bills;
        o.master = master;
        o.deleteAfter = del;
        return o;
    }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }

    backup::Books books;
    QString m_rights;
};

} // namespace mainttest
