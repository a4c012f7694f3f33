#include "core/ChangeLog.h"

#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSysInfo>
#include <atomic>

namespace changelog {

namespace {
QString g_program;
std::atomic<bool> g_enabled{true};

const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString workstation()
{
    static const QString name = QSysInfo::machineHostName().left(64);
    return name;
}
} // namespace

void setProgram(const QString& name) { g_program = name; }

QString program()
{
    if (!g_program.isEmpty())
        return g_program;
    if (!QCoreApplication::instance())
        return QString();
    static const QString fromFile = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().left(20);
    return fromFile;
}

void setEnabled(bool on) { g_enabled = on; }
bool enabled() { return g_enabled; }

bool isSecret(const QString& column)
{
    const QString c = column.toUpper();
    return c.contains(QLatin1String("PWD")) || c.contains(QLatin1String("PASSWORD"));
}

QJsonValue jsonValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(v.toDouble());
    case QMetaType::Bool:
        return QJsonValue(v.toBool() ? 1 : 0);
    case QMetaType::QDateTime:
        // As the date is bound and as SQLite keeps it, so a change reads the same whichever
        // engine the value was read from.
        return QJsonValue(v.toDateTime().toString(QLatin1String(kSqliteDateFormat)));
    case QMetaType::QDate:
        return QJsonValue(v.toDate().toString(Qt::ISODate));
    default:
        return QJsonValue(v.toString());
    }
}

void addChange(QJsonObject& changes, const QString& column, const QVariant& oldValue, const QVariant& newValue)
{
    if (isSecret(column)) {
        changes.insert(column, QJsonArray{kHidden, kHidden});
        return;
    }
    const QJsonValue before = jsonValue(oldValue), after = jsonValue(newValue);
    if (before.isNull() && after.isNull())
        return;   // an empty field of a new or deleted row says nothing
    changes.insert(column, QJsonArray{before, after});
}

QByteArray canonicalText(const Row& r)
{
    const QJsonArray fields{r.time.toString(kTimeFormat), r.operAcc, r.workstation, r.programName, r.action,
                            r.table, r.key, r.changes, r.prevHash};
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

QString hashOf(const Row& r)
{
    return QString::fromLatin1(QCryptographicHash::hash(canonicalText(r), QCryptographicHash::Sha256).toHex());
}

namespace {
// The Hash of the row each connection appended last, by connection name (a connection belongs to
// one thread). Only a guess at the chain head: the append checks it in the same statement.
thread_local QHash<QString, QString> t_lastHash;

const QString kHead = QStringLiteral("SELECT Hash FROM TS_ChangeLog ORDER BY ID DESC LIMIT 1");
} // namespace

void append(const QSqlDatabase& db, const Entry& e)
{
    if (!enabled())
        return;
    // Joins the change's transaction; its writer lock keeps the chain head ours until the commit.
    WriteTransaction tx(db);
    const Dialect d = Dialect::of(db);
    Row r;
    const QDateTime now = QDateTime::currentDateTime();
    r.time = now.addMSecs(-now.time().msec());
    r.operAcc = (e.operAcc.isEmpty() ? CurrentOperAcc : e.operAcc).left(20);
    r.workstation = workstation();
    r.programName = program().left(20);
    r.action = e.action.left(10);
    r.table = e.table.left(30);
    r.key = e.key.left(80);
    r.changes = e.changes.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(e.changes).toJson(QJsonDocument::Compact));
    // An empty text is stored as '' (the columns are NOT NULL), never as NULL.
    auto text = [](const QString& t) { return t.isNull() ? QVariant(QStringLiteral("")) : QVariant(t); };
    auto values = [&] {
        return QVariantList{d.dateValue(r.time), text(r.operAcc), text(r.workstation), text(r.programName), text(r.action),
                            text(r.table), text(r.key), text(r.changes), text(r.prevHash), r.hash};
    };
    const QString columns = QStringLiteral("INSERT INTO TS_ChangeLog (LogTime, OperAcc, Workstation, Program, Action, TableName,"
                                           " KeyValue, Changes, PrevHash, Hash) ");
    // Usually the head is still the row this connection wrote last (one till, one back office):
    // then one statement both checks that and appends. Another workstation's row or a rolled-back
    // change makes the check fail, and the head is read.
    bool appended = false;
    const auto last = t_lastHash.constFind(db.connectionName());
    if (last != t_lastHash.cend()) {
        r.prevHash = *last;
        r.hash = hashOf(r);
        const QString time = d.isPg() ? QStringLiteral("CAST(? AS TIMESTAMP(0))") : QStringLiteral("?");
        appended = sql::execAffected(db,
                                     columns + QStringLiteral("SELECT %1,?,?,?,?,?,?,?,?,? WHERE COALESCE((%2), '') = ?").arg(time, kHead),
                                     values() << text(r.prevHash))
            == 1;
    }
    if (!appended) {
        r.prevHash = sql::scalar(db, kHead).toString();
        r.hash = hashOf(r);
        sql::run(db, columns + QStringLiteral("VALUES (?,?,?,?,?,?,?,?,?,?)"), values());
    }
    t_lastHash.insert(db.connectionName(), r.hash);
    tx.commit();
}

QString Verification::message() const
{
    if (intact())
        return QStringLiteral("操作日志完整,共%1条记录").arg(rows);
    return QStringLiteral("操作日志在ID为%1的记录处断开: %2").arg(brokenId).arg(reason);
}

Verification verify(const QSqlDatabase& db)
{
    Verification v;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT ID, LogTime, OperAcc, Workstation, Program, Action, TableName, KeyValue,"
                                               " Changes, PrevHash, Hash FROM TS_ChangeLog ORDER BY ID"));
    QString previous;
    while (q.next()) {
        Row r;
        r.id = q.value(0).toLongLong();
        r.time = Dialect::readDate(q.value(1));
        r.operAcc = q.value(2).toString();
        r.workstation = q.value(3).toString();
        r.programName = q.value(4).toString();
        r.action = q.value(5).toString();
        r.table = q.value(6).toString();
        r.key = q.value(7).toString();
        r.changes = q.value(8).toString();
        r.prevHash = q.value(9).toString();
        r.hash = q.value(10).toString();
        ++v.rows;
        if (r.prevHash != previous) {
            v.brokenId = r.id;
            v.reason = QStringLiteral("与上一条的链接不符(之前的记录被改动或删除)");
            return v;
        }
        if (hashOf(r) != r.hash) {
            v.brokenId = r.id;
            v.reason = QStringLiteral("内容与校验值不符");
            return v;
        }
        previous = r.hash;
    }
    return v;
}

} // namespace changelog
