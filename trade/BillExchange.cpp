/*
 * Moves single receipt or delivery bills between databases as standalone SQLite files. writeBill
 * checks that the bill exists, then creates a fresh file or copies a template; ensureTemplate
 * rebuilds the template when it lacks any exchange table. It clears every exchange table and
 * copies that bill's header and item rows in one transaction, and deletes the file if anything
 * throws. readBill opens a file read-only and takes the first receipt header, or failing that the
 * first delivery header. It keeps only the listed columns, under their canonical names, and only
 * the item rows with the same BillNo. Each file is reached through a FileConnection with a
 * connection name of its own.
 */
#include "trade/BillExchange.h"

#include "bills/Catalogue.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Money.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "schema/SchemaDef.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>

namespace exchange {

namespace {

// The atomic counter gives each FileConnection a distinct connection name, so two files open at
// once never share a Qt connection.
QAtomicInt g_serial;

// A connection of its own to one exchange file, closed and removed when the scope ends.
class FileConnection {
public:
    FileConnection(const QString& path, bool readOnly)
        : m_name(QStringLiteral("exchange_file_%1").arg(g_serial.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw DbError(QStringLiteral("无法打开文件"), db.lastError().text() + QStringLiteral(" | ") + path);
    }
    ~FileConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // Returns the registered connection without reopening it; it is open from the constructor
    // onward.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

const schema::Table& table(const QString& name)
{
    const schema::Table* t = schema::findTable(name);
    // A name unknown to the schema throws instead of returning a null reference.
    if (!t)
        throw DbError(QStringLiteral("未知的表"), name);
    return *t;
}

QString createTable(const schema::Table& t)
{
    QStringList cols;
    // Columns are always rendered for SQLite, whatever engine the business database runs on.
    for (const schema::Column& c : t.columns)
        cols << schema::columnDefinition(c, schema::Engine::SQLite);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
}

// The file's tables (and views) by upper-case name.
QSet<QString> tablesIn(const QSqlDatabase& db)
{
    QSet<QString> out;
    // Views count as tables here, so a view with an expected name satisfies the template check.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view')"));
    while (q.next())
        out.insert(q.value(0).toString().toUpper());
    return out;
}

bool isTemplate(const QString& path)
{
    // A path that is not a file, a file that cannot be opened, or a file missing any name from
    // tables() is not a template. Names are compared in upper case, and extra tables are allowed.
    if (!QFileInfo(path).isFile())
        return false;
    try {
        FileConnection fc(path, true);
        const QSet<QString> have = tablesIn(fc.db());
        for (const QString& t : tables())
            if (!have.contains(t.toUpper()))
                return false;
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Makes the tables in a new, empty file. A rollback journal, not WAL: the file travels alone
// and is opened read-only on the other side.
void createFile(const QString& path)
{
    FileConnection fc(path, false);
    const QSqlDatabase db = fc.db();
    // The journal mode is set before the write transaction begins.
    sql::exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    WriteTransaction tx(db);
    for (const QString& t : tables())
        sql::exec(db, createTable(table(t)));
    tx.commit();
}

// A value of the business database as the exchange file (SQLite) keeps it.
QVariant fileValue(const schema::Column& c, const QVariant& v)
{
    using schema::ColType;
    // A null text or memo value is bound as a null typed as string; other nulls are bound untyped.
    if (v.isNull())
        return c.type == ColType::Text || c.type == ColType::Memo ? QVariant(QMetaType(QMetaType::QString)) : QVariant();
    switch (c.type) {
    // Dates are rewritten in the SQLite dialect's date form, so the file holds them the way the
    // SQLite side reads them.
    case ColType::DateTime: return Dialect(schema::Engine::SQLite).dateValue(Dialect::readDate(v));
    case ColType::Money: return Money::fromVariant(v).toVariant();
    case ColType::Double: return v.toDouble();
    case ColType::Long:
    case ColType::Short:
    case ColType::Byte:
    case ColType::Auto: return v.toLongLong();
    case ColType::Binary: return v.toByteArray();
    default: return v.toString();
    }
}

int copyRows(const QSqlDatabase& from, const QSqlDatabase& to, const schema::Table& t, const QString& billNo)
{
    QStringList cols;
    QList<const schema::Column*> defs;
    for (const schema::Column& c : t.columns) {
        // Auto columns are left out of both the SELECT and the INSERT, so the file assigns its own
        // values.
        if (c.type == schema::ColType::Auto)
            continue;
        cols << c.name;
        defs << &c;
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(t.name, cols.join(QLatin1Char(',')), sql::placeholders(int(cols.size())));
    // Rows are copied in ID order, and each value is converted per column by fileValue.
    QSqlQuery q = sql::exec(from, QStringLiteral("SELECT %1 FROM %2 WHERE BillNo=? ORDER BY ID").arg(cols.join(QLatin1Char(',')), t.name),
                            {billNo});
    int n = 0;
    while (q.next()) {
        QVariantList values;
        for (int i = 0; i < defs.size(); ++i)
            values << fileValue(*defs[i], q.value(i));
        sql::exec(to, insert, values);
        ++n;
    }
    return n;
}

// The rows of one table of the file, only the wanted columns (by their canonical names) and
// BillNo. A table the file lacks has no rows.
QList<QVariantMap> readRows(const QSqlDatabase& db, const QSet<QString>& have, const QString& tableName,
                            const QStringList& wanted, int limit = -1)
{
    QList<QVariantMap> out;
    // A table missing from the file yields no rows instead of a query error.
    if (!have.contains(tableName.toUpper()))
        return out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT * FROM ") + tableName);
    const QSqlRecord rec = q.record();
    QList<QPair<int, QString>> map;
    for (int i = 0; i < rec.count(); ++i) {
        // Columns the schema cannot map are dropped. When two file columns map to the same
        // canonical name, the first one wins through the contains check below.
        const QString canon = schema::canonicalColumn(tableName, rec.fieldName(i));
        if (canon.isEmpty())
            continue;
        if (wanted.contains(canon) || canon == QLatin1String("BillNo"))
            map << qMakePair(i, canon);
    }
    while (q.next()) {
        QVariantMap row;
        for (const auto& [i, name] : std::as_const(map))
            if (!row.contains(name))
                row.insert(name, q.value(i));
        out << row;
        // A positive limit stops after that many rows; -1 reads them all.
        if (limit > 0 && out.size() >= limit)
            break;
    }
    return out;
}

QStringList names(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromLatin1(s);
    return out;
}

// The two kinds an exchange file carries.
const bills::BillKind* receipt() { return bills::of(bills::Side::Buy, bills::Role::Pick); }
const bills::BillKind* delivery() { return bills::of(bills::Side::Sell, bills::Role::Pick); }

} // namespace

const QStringList& tables()
{
    // The receipt's and the delivery's tables (items before header), and the drugs they name.
    static const QStringList t = [] {
        QStringList out;
        // The order is receipt items, receipt header, delivery items, delivery header, then
        // TDT_PdtCls and TF_Pdt. This list drives table creation, the template check and the
        // clearing in writeBill.
        for (const bills::BillKind* k : {receipt(), delivery()})
            out << k->items << k->header;
        return out + names({"TDT_PdtCls", "TF_Pdt"});
    }();
    return t;
}

const QStringList& buyPickHeaderColumns()
{
    // The operator is never taken from a file: a new bill belongs to whoever is logged in here.
    static const QStringList c = names({"ProviderNo", "BillDate", "EmpNo", "PayModeNo", "GatheringTerm", "StoreNo", "EmpNo_Check",
                                        "IsPaid", "Memo"});
    return c;
}

const QStringList& buyPickItemColumns()
{
    static const QStringList c = names({"PdtNo", "UnitName", "BatchNo", "ManuDate", "AbateDate", "Barcode", "Eligibility",
                                        "Quantity", "Price", "Agio"});
    return c;
}

const QStringList& saleDeliveryHeaderColumns()
{
    static const QStringList c = names({"BillDate", "Memo", "PayModeNo", "GatheringTerm", "IsPaid"});
    return c;
}

const QStringList& saleDeliveryItemColumns()
{
    static const QStringList c = names({"PdtNo", "UnitName", "Quantity", "Price", "Agio", "BatchNo", "ManuDate", "AbateDate",
                                        "Eligibility"});
    return c;
}

void ensureTemplate(const QString& path)
{
    if (isTemplate(path))
        return;
    // A stale template is deleted and rebuilt; a template that cannot be removed throws.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw DbError(QStringLiteral("无法创建交换文件模板"), path);
    createFile(path);
}

void writeBill(const QSqlDatabase& db, const QString& headerTable, const QString& itemTable, const QString& billNo,
               const QString& templatePath, const QString& path)
{
    const schema::Table& header = table(headerTable);
    const schema::Table& items = table(itemTable);
    // Only the receipt and delivery tables are in the exchange set; any other bill kind is
    // refused.
    if (!tables().contains(header.name) || !tables().contains(items.name))
        throw DbError(QStringLiteral("该单据不能导出"), header.name);
    if (!sql::hasRows(db, QStringLiteral("SELECT ID FROM %1 WHERE BillNo=?").arg(header.name), {billNo}))
        throw DbError(QStringLiteral("单据不存在"), billNo);
    // The target is removed first because QFile::copy does not overwrite an existing file.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw DbError(QStringLiteral("无法覆盖文件"), path);
    if (templatePath.isEmpty()) {
        createFile(path);
    } else {
        ensureTemplate(templatePath);
        if (!QFile::copy(templatePath, path))
            throw DbError(QStringLiteral("无法创建文件"), path);
        // A copy can keep a read-only template's permissions, so owner write is added before the
        // file is opened for writing.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    }
    try {
        FileConnection fc(path, false);
        const QSqlDatabase file = fc.db();
        WriteTransaction tx(file);
        // Every exchange table is emptied, including the drug tables, so no rows from the template
        // or an earlier bill remain; only the header and item rows are copied back.
        for (const QString& t : tables())
            sql::exec(file, QStringLiteral("DELETE FROM ") + t);
        copyRows(db, file, header, billNo);
        copyRows(db, file, items, billNo);
        tx.commit();
    } catch (...) {
        // No half-written file is left to be mistaken for a bill.
        QFile::remove(path);
        throw;
    }
}

Bill readBill(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("无法打开文件"), path);
    FileConnection fc(path, true);
    const QSqlDatabase db = fc.db();
    const QSet<QString> have = tablesIn(db);
    // A file with neither header table is refused before anything is read.
    if (!have.contains(receipt()->header.toUpper()) && !have.contains(delivery()->header.toUpper()))
        throw DbError(QStringLiteral("不是单据交换文件"), path);

    Bill b;
    auto take = [&](const QString& headerTable, const QString& itemTable, const QStringList& headerCols,
                    const QStringList& itemCols, Bill::Kind kind) {
        // Only the first header row is taken, even if the file holds several bills.
        const QList<QVariantMap> heads = readRows(db, have, headerTable, headerCols, 1);
        if (heads.isEmpty())
            return false;
        b.kind = kind;
        QVariantMap h = heads.first();
        // With no BillNo column in the header, or none in the items, every item row is kept.
        const bool hasNo = h.contains(QStringLiteral("BillNo"));
        const QString no = h.take(QStringLiteral("BillNo")).toString().trimmed();
        b.header = h;
        // Only the rows of that bill, should the file carry more than one.
        for (QVariantMap row : readRows(db, have, itemTable, itemCols)) {
            const QVariant rowNo = row.take(QStringLiteral("BillNo"));
            if (hasNo && rowNo.isValid() && rowNo.toString().trimmed() != no)
                continue;
            b.items << row;
        }
        return true;
    };
    // Receipt is tried first. The delivery is read only when the file has no receipt header row;
    // with neither, the Bill comes back default-constructed with no rows.
    if (!take(receipt()->header, receipt()->items, buyPickHeaderColumns(), buyPickItemColumns(), Bill::Kind::BuyPick))
        take(delivery()->header, delivery()->items, saleDeliveryHeaderColumns(), saleDeliveryItemColumns(), Bill::Kind::SaleDelivery);
    return b;
}

} // namespace exchange
