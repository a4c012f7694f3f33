#include "core/uPublic_Pro.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "schema/SchemaDef.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlRecord>

namespace {
// The numbering rule of a bill kind: its prefix and its header table. found is false when the kind
// has no rule; table is empty when the rule names no header table the schema knows (the name comes
// from a table users can reach).
struct BillRule {
    bool found = false;
    QString head;
    QString table;
};

BillRule billRule(const QSqlDatabase& db, const QString& billKind)
{
    BillRule r;
    sql::Statement q(db,
                     QStringLiteral("SELECT HeadChar, TableName FROM TS_BillNo WHERE BillName=? "
                                    "AND ((Month='') OR (Month IS NULL))"),
                     {billKind});
    if (!q.next())
        return r;
    r.found = true;
    r.head = q.value(0).toString().trimmed();
    const schema::Table* table = schema::findTable(q.value(1).toString().trimmed());
    if (table && table->store == schema::Store::Dat && !schema::canonicalColumn(table->name, QStringLiteral("BillNo")).isEmpty())
        r.table = table->name;
    return r;
}
} // namespace

QString BillTableOf(const QSqlDatabase& db, const QString& billKind) { return billRule(db, billKind).table; }

QString NewBillNo(const QSqlDatabase& db, const QString& billKind, const QDate& today)
{
    const BillRule rule = billRule(db, billKind);
    const QString& table = rule.table;
    if (!rule.found || table.isEmpty())
        throw DbError(QStringLiteral("单据编号规则不存在: ") + billKind);
    const QString prefix = rule.head + today.toString(QStringLiteral("yyyyMM"));
    const Dialect d = Dialect::of(db);
    // Only numbers of our own form count: a number typed by hand with another tail is ignored
    // rather than restarting the sequence on top of existing numbers. The range lets the index
    // on BillNo find the month's highest number without reading the month's bills.
    const QString text = QStringLiteral("SELECT MAX(BillNo) FROM %1 WHERE BillNo >= ? AND BillNo <= ? "
                                        "AND LENGTH(BillNo)=? AND %2")
                             .arg(table, d.isSixDigits(QStringLiteral("SUBSTR(BillNo, %1)").arg(prefix.size() + 1)));
    const QString maxNo =
        sql::scalar(db, text, {prefix + QStringLiteral("000000"), prefix + QStringLiteral("999999"), prefix.size() + 6})
            .toString();
    bool ok = false;
    qint64 seq = maxNo.mid(prefix.size()).toLongLong(&ok);
    if (!ok)
        seq = 0;
    ++seq;
    if (seq > 999999)
        throw BusinessError(QStringLiteral("本月%1的编号已用完(最多999999张),无法新增单据!").arg(billKind), QStringLiteral("提示"));
    return prefix + QStringLiteral("%1").arg(seq, 6, 10, QLatin1Char('0'));
}

namespace {
struct ColumnMap {
    QStringList names;      // target columns, canonical
    QList<int> sourceIndex; // index into the source record
};

ColumnMap mapColumns(const QSqlRecord& src, const QString& targetTable, const QString& skipField)
{
    const schema::Table* t = schema::findTable(targetTable);
    if (!t)
        throw DbError(QStringLiteral("未知的表: ") + targetTable);
    ColumnMap m;
    for (int i = 0; i < src.count(); ++i) {
        const QString name = schema::canonicalColumn(t->name, src.fieldName(i));
        if (name.isEmpty() || name.compare(skipField.trimmed(), Qt::CaseInsensitive) == 0)
            continue;
        m.names << name;
        m.sourceIndex << i;
    }
    return m;
}

} // namespace

int CopyRows(const QSqlDatabase& source, const QSqlDatabase& target, const QString& sourceSelect,
             const QString& targetTable, const QString& skipField, const ProgressFn& progress)
{
    const schema::Table* t = schema::findTable(targetTable);
    if (!t)
        throw DbError(QStringLiteral("未知的表: ") + targetTable);
    QSqlQuery q = sql::exec(source, sourceSelect);
    ColumnMap m = mapColumns(q.record(), t->name, skipField);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(t->name, m.names.join(QLatin1Char(',')), sql::placeholders(m.names.size()));
    sql::Prepared insertRow(target, insert);
    int n = 0;
    while (q.next()) {
        QVariantList values;
        values.reserve(m.names.size());
        for (int i : std::as_const(m.sourceIndex))
            values << q.value(i);
        insertRow.exec(values);
        ++n;
        if (progress)
            progress(n);
    }
    return n;
}

QString FGetAppDir()
{
    QString d = QCoreApplication::applicationDirPath().trimmed();
    if (!d.endsWith(QLatin1Char('/')) && !d.endsWith(QLatin1Char('\\')))
        d += QLatin1Char('/');
    return d;
}
