/*
 * Reads, checks and saves the settings described in Settings.h. load gathers the first TS_Setup
 * row, the quality controls, the bill prefixes without a month, and the workstation's store and
 * server from the info connection. named and setNamed expose the company fields and the controls
 * through one fixed table of display names, kinds and accessors. save checks the right, opens the
 * local transaction before the shared one, refuses a missing store or invalid controls with both
 * rolled back, logs and writes the changes, commits the shared part and then the local one, and
 * finally rebuilds the settings globals and runs every registered reload hook.
 */
#include "core/Settings.h"

#include "core/ChangeLog.h"
#include "core/CodeLookup.h"
#include "core/DbError.h"
#include "core/FieldRules.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/PgPass.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"

#include "schema/SchemaDef.h"

#include <QDateTime>
#include <optional>
#include <QSqlRecord>

namespace settings {

namespace {
// Built on first use and appended to by addReloadHook. save runs the hooks in the order they were
// added, also when only the local part failed to commit.
QList<std::function<void()>>& hooks()
{
    static QList<std::function<void()>> h;
    return h;
}

// Decimal places are held in -1..8, the range setNamed accepts for them: a stored 12 reads as 8, a
// stored -5 as -1.
int clampPoint(int v) { return qBound(-1, v, 8); }
} // namespace

void addReloadHook(const std::function<void()>& hook) { hooks().append(hook); }

QList<QStringList> licenseNeed(const QString& text, const QStringList& known)
{
    QList<QStringList> out;
    QString t = text;
    // Full-width comma (U+FF0C), ideographic comma (U+3001) and full-width slash (U+FF0F) become
    // their ASCII forms before splitting. Example with known = {"B/C"}: "A/B/C，D" gives the groups
    // {A, B/C} and {D}.
    t.replace(QChar(0xFF0C), QLatin1Char(',')).replace(QChar(0x3001), QLatin1Char(',')).replace(QChar(0xFF0F), QLatin1Char('/'));
    for (const QString& group : t.split(QLatin1Char(','))) {
        const QStringList parts = group.split(QLatin1Char('/'));
        QStringList kinds;
        for (int i = 0; i < parts.size(); ++i) {
            QString k = parts[i].trimmed();
            // The longest run of parts that is a known kind is one kind.
            for (int j = int(parts.size()) - 1; j > i; --j) {
                const QString joined = parts.mid(i, j - i + 1).join(QLatin1Char('/')).trimmed();
                if (known.contains(joined)) {
                    k = joined;
                    i = j;
                    break;
                }
            }
            // Empty parts, as in "a//b" or after a trailing comma, are dropped, and so is a kind
            // repeated within one group.
            if (!k.isEmpty() && !kinds.contains(k))
                kinds << k;
        }
        // A group left with no kinds, such as the empty one after "a,", adds nothing.
        if (!kinds.isEmpty())
            out << kinds;
    }
    return out;
}

QStringList licenseKinds(const QSqlDatabase& db)
{
    QStringList out;
    // Names are trimmed and listed in LicenseKindNo order; licenseNeed and controlsError compare
    // against this exact spelling.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT LicenseKindName FROM TD_LicenseKind ORDER BY LicenseKindNo"));
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

QString controlsError(const QSqlDatabase& db, const Controls& c)
{
    // The ranges here are the ones namedFields gives these two numbers, so the command line and
    // the window refuse the same values.
    if (c.ephedrineLimit < 1 || c.ephedrineLimit > 99)
        return QStringLiteral("含麻黄碱限购数量必须是1到99之间的整数!");
    if (c.licenseWarnDays < 0 || c.licenseWarnDays > 365)
        return QStringLiteral("证照预警天数必须是0到365之间的整数!");
    // licenseNeed gets the dictionary, so a kind whose name holds a slash is checked whole. An
    // unknown name is split at its slashes, and the first unknown part is the one reported.
    const QStringList known = licenseKinds(db);
    for (const QString& text : {c.needProvider, c.needClient})
        for (const QStringList& group : licenseNeed(text, known))
            for (const QString& name : group)
                if (!known.contains(name))
                    return QStringLiteral("证照种类\"%1\"不存在,请先在证照种类中增加!").arg(name);
    return {};
}

namespace {
// Every supplier and drug an approved bill names counts as approved once the first-business
// approval is switched on: orders, receipts and returns name the suppliers; every approved
// movement and approved purchase order names the drugs.
void approveUsed(const QSqlDatabase& db)
{
    // Both updates stamp the same operator and moment. Only rows with FirstState=0 change, so rows
    // approved earlier keep their approver and date.
    const QVariant now = Dialect::of(db).dateValue(QDateTime::currentDateTime());
    sql::exec(db,
              QStringLiteral("UPDATE TF_Provider SET FirstState=1, FirstOper=?, FirstDate=? WHERE FirstState=0 AND ProviderNo IN "
                             "(SELECT ProviderNo FROM T_Buy_Order WHERE IsAudit<>0 UNION SELECT ProviderNo FROM T_Buy_Pick WHERE IsAudit<>0 "
                             "UNION SELECT ProviderNo FROM T_Buy_Back WHERE IsAudit<>0)"),
              {CurrentOperAcc, now});
    sql::exec(db,
              QStringLiteral("UPDATE TF_Pdt SET FirstState=1, FirstOper=?, FirstDate=? WHERE FirstState=0 AND PdtNo IN "
                             "(SELECT PdtNo FROM v_Buy_Item UNION SELECT PdtNo FROM v_Sale_Item UNION SELECT PdtNo FROM v_Store_Item "
                             "UNION SELECT i.PdtNo FROM T_Buy_OrderItem i JOIN T_Buy_Order h ON h.BillNo=i.BillNo WHERE h.IsAudit<>0)"),
              {CurrentOperAcc, now});
}
} // namespace

Controls controls(const QSqlDatabase& db)
{
    Controls c;
    // Only the lowest-ID row counts. With no row, the Controls defaults stay, apart from the
    // licence lists below.
    const QList<QVariantMap> rows =
        sql::rows(db, QStringLiteral("SELECT LicenseCheck, LicenseNeedProvider, LicenseNeedClient, LicenseWarnDays, FirstCheck, "
                                     "EphedrineLimit, EphedrineDaily FROM TS_Setup ORDER BY ID LIMIT 1"));
    if (!rows.isEmpty()) {
        const QVariantMap& r = rows.first();
        // Each number is read as text and passed through TYqString::IntegerOrZero; a flag is on
        // when that result is not 0.
        auto number = [&r](const char* name) { return TYqString::IntegerOrZero(sql::value(r, QString::fromLatin1(name)).toString()); };
        c.licenseCheck = number("LicenseCheck") != 0;
        c.needProvider = sql::value(r, QStringLiteral("LicenseNeedProvider")).toString().trimmed();
        c.needClient = sql::value(r, QStringLiteral("LicenseNeedClient")).toString().trimmed();
        c.licenseWarnDays = number("LicenseWarnDays");
        c.firstCheck = number("FirstCheck") != 0;
        c.ephedrineLimit = number("EphedrineLimit");
        c.ephedrineDaily = number("EphedrineDaily") != 0;
    }
    // An empty or blank list falls back to schema::defaultLicenseNeed: true asks for the supplier
    // default, false for the customer one.
    if (c.needProvider.isEmpty())
        c.needProvider = schema::defaultLicenseNeed(true);
    if (c.needClient.isEmpty())
        c.needClient = schema::defaultLicenseNeed(false);
    return c;
}

void splitServer(const QString& server, QString* host, int* port)
{
    QString h = server.trimmed();
    int p = -1;
    const int colon = h.lastIndexOf(QLatin1Char(':'));
    // Only the last colon splits, and only when the text after it parses as a number. "db:5433"
    // gives db and 5433. "db:x", ":5432" and anything starting with "[" stay whole with port -1.
    if (colon > 0 && !h.startsWith(QLatin1Char('['))) {
        bool ok = false;
        const int n = h.mid(colon + 1).toInt(&ok);
        if (ok) {
            p = n;
            h = h.left(colon);
        }
    }
    *host = h;
    *port = p;
}

namespace {
// kind chooses which one of the three accessors is set; the other two stay empty. min and max
// matter only for Number.
struct NamedField {
    const char* name;
    enum Kind { Text, Flag, Number } kind;
    const char* column;   // TS_Setup's column (the text width)
    int min, max;         // a number's range
    std::function<QString&(Values&)> text = {};
    std::function<bool&(Values&)> flag = {};
    std::function<int&(Values&)> number = {};
};

const QList<NamedField>& namedFields()
{
    using F = NamedField;
    // The order of this table is the order named lists the settings in. Built once on first use.
    static const QList<NamedField> fields{
        {"企业名称", F::Text, "UserName", 0, 0, [](Values& v) -> QString& { return v.userName; }},
        {"联系地址", F::Text, "UserAddr", 0, 0, [](Values& v) -> QString& { return v.userAddr; }},
        {"联系电话", F::Text, "UserPhone", 0, 0, [](Values& v) -> QString& { return v.userPhone; }},
        {"开户银行", F::Text, "UserBank", 0, 0, [](Values& v) -> QString& { return v.userBank; }},
        {"银行帐号", F::Text, "UserACC", 0, 0, [](Values& v) -> QString& { return v.userAcc; }},
        {"登记税号", F::Text, "UserTaxPayNo", 0, 0, [](Values& v) -> QString& { return v.userTaxPayNo; }},
        {"邮政编码", F::Text, "UserPostalcode", 0, 0, [](Values& v) -> QString& { return v.userPostalcode; }},
        {"传真", F::Text, "UserFax", 0, 0, [](Values& v) -> QString& { return v.userFax; }},
        {"数量小数位", F::Number, "QtyPoint", -1, 8, {}, {}, [](Values& v) -> int& { return v.qtyPoint; }},
        {"金额小数位", F::Number, "AmtPoint", -1, 8, {}, {}, [](Values& v) -> int& { return v.amtPoint; }},
        {"缺少追溯码禁止结单", F::Flag, "TraceForce", 0, 0, {}, [](Values& v) -> bool& { return v.traceForce; }},
        {"证照效期检查", F::Flag, "LicenseCheck", 0, 0, {}, [](Values& v) -> bool& { return v.controls.licenseCheck; }},
        {"供应商必备证照", F::Text, "LicenseNeedProvider", 0, 0, [](Values& v) -> QString& { return v.controls.needProvider; }},
        {"客户必备证照", F::Text, "LicenseNeedClient", 0, 0, [](Values& v) -> QString& { return v.controls.needClient; }},
        {"证照预警天数", F::Number, "LicenseWarnDays", 0, 365, {}, {}, [](Values& v) -> int& { return v.controls.licenseWarnDays; }},
        {"首营审核", F::Flag, "FirstCheck", 0, 0, {}, [](Values& v) -> bool& { return v.controls.firstCheck; }},
        {"含麻黄碱限购数量", F::Number, "EphedrineLimit", 1, 99, {}, {}, [](Values& v) -> int& { return v.controls.ephedrineLimit; }},
        {"含麻黄碱每日限购", F::Flag, "EphedrineDaily", 0, 0, {}, [](Values& v) -> bool& { return v.controls.ephedrineDaily; }},
    };
    return fields;
}
} // namespace

QList<Named> named(const Values& v)
{
    QList<Named> out;
    Values w = v;   // the accessors are the ones setNamed writes through
    // A copy is used because every accessor returns a non-const reference into Values.
    for (const NamedField& f : namedFields()) {
        const QString name = QString::fromUtf8(f.name);
        switch (f.kind) {
        case NamedField::Text: out.append({name, f.text(w)}); break;
        case NamedField::Flag: out.append({name, f.flag(w) ? QStringLiteral("是") : QStringLiteral("否")}); break;
        case NamedField::Number: out.append({name, QString::number(f.number(w))}); break;
        }
    }
    return out;
}

QString setNamed(Values& v, const QString& name, const QString& value)
{
    for (const NamedField& f : namedFields()) {
        // Names match exactly after trimming the caller's name. The first matching entry decides;
        // a name matching none falls through to the refusal at the end.
        if (name.trimmed() != QString::fromUtf8(f.name))
            continue;
        const QString t = value.trimmed();
        switch (f.kind) {
        case NamedField::Text: {
            const schema::Table* table = schema::findTable(QStringLiteral("TS_Setup"));
            // The text is checked by fieldrules::checkColumn against the TS_Setup column named by
            // the field. Licence lists get only this check; their kinds are checked by
            // controlsError when saving.
            for (const schema::Column& col : table->columns)
                if (col.name == QLatin1String(f.column))
                    if (const std::optional<QString> refused = fieldrules::checkColumn(col, t, name))
                        return *refused;
            f.text(v) = t;
            return {};
        }
        case NamedField::Flag: {
            static const QStringList yes{QStringLiteral("是"), QStringLiteral("1"), QStringLiteral("on"), QStringLiteral("true")};
            static const QStringList no{QStringLiteral("否"), QStringLiteral("0"), QStringLiteral("off"), QStringLiteral("false")};
            // Case is ignored, so "ON" and "True" are accepted; "yes" is refused.
            if (yes.contains(t, Qt::CaseInsensitive))
                f.flag(v) = true;
            else if (no.contains(t, Qt::CaseInsensitive))
                f.flag(v) = false;
            else
                return QStringLiteral("%1只能是\"是\"或\"否\"!").arg(name);
            return {};
        }
        case NamedField::Number: {
            bool ok = false;
            const int n = t.toInt(&ok);
            // "0" for 含麻黄碱限购数量 is refused with the range 1 and 99; "9" for 数量小数位 is refused with
            // -1 and 8.
            if (!ok || n < f.min || n > f.max)
                return QStringLiteral("%1必须是%2到%3之间的整数!").arg(name).arg(f.min).arg(f.max);
            f.number(v) = n;
            return {};
        }
        }
    }
    return QStringLiteral("没有名为\"%1\"的设置!").arg(name.trimmed());
}

Values load(TdmSys& sys)
{
    Values v;
    QSqlDatabase db = sys.cnn();
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT * FROM TS_Setup ORDER BY ID"));
    // Only the first row by ID is read. With no row, the Values defaults stay for these fields.
    if (q.next()) {
        const QSqlRecord r = q.record();
        auto text = [&](const char* name) { return sql::value(r, QString::fromLatin1(name)).toString(); };
        v.userName = text("UserName");
        v.userAddr = text("UserAddr");
        v.userPhone = text("UserPhone");
        v.userBank = text("UserBank");
        v.userAcc = text("UserACC");
        v.userTaxPayNo = text("UserTaxPayNo");
        v.userPostalcode = text("UserPostalcode");
        v.userFax = text("UserFax");
        v.qtyPoint = clampPoint(TYqString::IntegerOrZero(text("QtyPoint")));
        v.amtPoint = clampPoint(TYqString::IntegerOrZero(text("AmtPoint")));
        v.traceForce = TYqString::IntegerOrZero(text("TraceForce")) != 0;
    }
    // The forward read on this connection is finished before controls runs further statements on
    // it.
    q.finish();
    v.controls = controls(db);
    // Only prefixes whose Month is empty or NULL are listed, in mSort then ID order.
    QSqlQuery b = sql::exec(db, QStringLiteral("SELECT ID, BillName, HeadChar FROM TS_BillNo "
                                               "WHERE (Month='') OR (Month IS NULL) ORDER BY mSort, ID"));
    while (b.next())
        v.billPrefixes.append({b.value(0).toLongLong(), b.value(1).toString(), b.value(2).toString()});
    // The store and the server come from the workstation's own connection, not the shared one.
    v.storeNo = sql::scalar(sys.cnnInfo(), QStringLiteral("SELECT StoreNo FROM TST_Setup ORDER BY ID")).toString();
    v.server = TdmSys::readServerSettings(sys.cnnInfo());
    return v;
}

// Uses the default Part::All, so the local part is saved too.
SaveResult save(TdmSys& sys, const Values& v) { return save(sys, v, CurrentRights); }

SaveResult save(TdmSys& sys, const Values& v, const QString& r, Part part)
{
    // Part::Shared skips the store check, the local transaction, the server settings and the
    // password file.
    const bool local = part == Part::All;
    // The right is checked before any transaction opens, so a refusal writes nothing.
    if (!TYqString::HasRight(r, kSetupRight)) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return SaveResult::NoRight;
    }
    QSqlDatabase db = sys.cnn();
    QSqlDatabase info = sys.cnnInfo();
    bool localFailed = false;
    try {
        // The workstation part first takes its own lock, then the shared part; the shared part
        // commits first, the local one last (see the header).
        std::optional<WriteTransaction> localTx;
        if (local)
            localTx.emplace(info);
        WriteTransaction sharedTx(db);

        // Store codes compare as users type them: trimmed, either case. The store's own spelling
        // is kept.
        const QString store = local ? lookup::storedCode(db, lookup::Coded::Store, v.storeNo) : QString();
        // An empty lookup means the store does not exist: both transactions roll back before
        // anything is written.
        if (local && store.isEmpty()) {
            sharedTx.rollback();
            localTx->rollback();
            ShowMsg(kMissingStoreMsg, kMissingStoreCaption);
            return SaveResult::StoreMissing;
        }

        // The licence dictionary is read inside the shared transaction, so the check sees the
        // state that will be committed.
        if (const QString error = controlsError(db, v.controls); !error.isEmpty()) {
            sharedTx.rollback();
            if (localTx)
                localTx->rollback();
            ShowMsg(error, QStringLiteral("提醒"));
            return SaveResult::Invalid;
        }
        const Controls& c = v.controls;
        // True only when the control goes from off, as stored now, to on. Saving again with it
        // already on approves nothing more.
        const bool firstCheckOn = c.firstCheck && !controls(db).firstCheck;
        // Positional: the values follow kCompanyColumns one for one, as the UPDATE, the INSERT and
        // the change comparison all bind or index by position.
        const QVariantList company = {v.userName, v.userAddr, v.userPhone, v.userBank, v.userAcc, v.userTaxPayNo,
                                      v.userPostalcode, v.userFax, clampPoint(v.qtyPoint), clampPoint(v.amtPoint),
                                      v.traceForce ? 1 : 0, c.licenseCheck ? 1 : 0, c.needProvider.trimmed(),
                                      c.needClient.trimmed(), c.licenseWarnDays, c.firstCheck ? 1 : 0, c.ephedrineLimit,
                                      c.ephedrineDaily ? 1 : 0};
        // The log names what changed: the company's fields and the bill-number prefixes.
        static const QStringList kCompanyColumns{QStringLiteral("UserName"), QStringLiteral("UserAddr"), QStringLiteral("UserPhone"),
                                                 QStringLiteral("UserBank"), QStringLiteral("UserACC"), QStringLiteral("UserTaxPayNo"),
                                                 QStringLiteral("UserPostalcode"), QStringLiteral("UserFax"), QStringLiteral("QtyPoint"),
                                                 QStringLiteral("AmtPoint"), QStringLiteral("TraceForce"), QStringLiteral("LicenseCheck"),
                                                 QStringLiteral("LicenseNeedProvider"), QStringLiteral("LicenseNeedClient"),
                                                 QStringLiteral("LicenseWarnDays"), QStringLiteral("FirstCheck"),
                                                 QStringLiteral("EphedrineLimit"), QStringLiteral("EphedrineDaily")};
        QJsonObject change;
        {
            // The old row is read before any write. With no row, every old value is a null
            // QVariant.
            const QList<QVariantMap> was = sql::rows(db, QStringLiteral("SELECT %1 FROM TS_Setup ORDER BY ID LIMIT 1")
                                                             .arg(kCompanyColumns.join(QLatin1Char(','))));
            for (int i = 0; i < kCompanyColumns.size(); ++i) {
                const QVariant old = was.isEmpty() ? QVariant() : sql::value(was.first(), kCompanyColumns[i]);
                // Compared as text, so a stored 2 equals a bound 2, and a null old value equals an
                // empty new text.
                if (old.toString() != company[i].toString())
                    changelog::addChange(change, kCompanyColumns[i], old, company[i]);
            }
            for (const BillPrefix& p : v.billPrefixes) {
                // Each prefix is looked up by its ID and logged under "HeadChar:" plus its bill
                // name.
                const QVariant old = sql::scalar(db, QStringLiteral("SELECT HeadChar FROM TS_BillNo WHERE ID=?"), {p.id});
                if (old.toString() != p.headChar.trimmed())
                    changelog::addChange(change, QStringLiteral("HeadChar:") + p.billName, old, p.headChar.trimmed());
            }
        }
        // The UPDATE has no WHERE and sets all 18 columns. Joining with "=?, " and then appending
        // "=?" gives "UserName=?, …, EphedrineDaily=?".
        const int n = sql::execAffected(db, QStringLiteral("UPDATE TS_Setup SET %1=?").arg(kCompanyColumns.join(QStringLiteral("=?, "))),
                                        company);
        // No row was updated, so none exists: one is inserted, with "?" followed by 17 more ",?"
        // for the 18 values.
        if (n == 0)
            sql::exec(db, QStringLiteral("INSERT INTO TS_Setup (%1) VALUES (?%2)")
                              .arg(kCompanyColumns.join(QStringLiteral(", ")), QStringLiteral(",?").repeated(kCompanyColumns.size() - 1)),
                      company);
        // Runs after the new row is written, inside the same shared transaction as the rest of the
        // save.
        if (firstCheckOn)
            approveUsed(db);
        for (const BillPrefix& p : v.billPrefixes)
            sql::exec(db, QStringLiteral("UPDATE TS_BillNo SET HeadChar=? WHERE ID=?"), {p.headChar.trimmed(), p.id});

        if (!change.isEmpty())
            changelog::append(db, {changelog::kSettings, QStringLiteral("TS_Setup"), QString(), change});

        if (local) {
            TdmSys::writeServerSettings(info, v.server);
            sql::exec(info, QStringLiteral("UPDATE TST_Setup SET StoreNo=?"), {store});
        }

        // The server password goes to the user's libpq password file only, never to the settings.
        if (local && !v.serverPassword.isEmpty() && !v.server.isEmpty()) {
            QString host;
            int port = -1;
            splitServer(v.server.server, &host, &port);
            pgpass::store(host, port, v.server.database.trimmed(), v.server.user.trimmed(), v.serverPassword);
        }

        // If this commit throws, the outer handler returns Failed and the local transaction is
        // never committed. A failed local commit only marks the result SharedOnly, because the
        // shared part is already stored.
        sharedTx.commit();
        try {
            if (localTx)
                localTx->commit();
        } catch (const DbError& e) {
            qWarning("settings, local part: %s", qPrintable(e.detail()));
            localFailed = true;
        }
    } catch (const DbError& e) {
        // Any DbError before the shared commit ends here with the save-failed message.
        qWarning("settings: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        ShowMsg(kSaveFailedMsg, kSaveFailedCaption);
        return SaveResult::Failed;
    }

    // The shared part stands, so the user is warned that only the local part needs retrying.
    if (localFailed)
        ShowMsg(kLocalNotSavedMsg, kSaveFailedCaption, MsgIcon::Warning);
    // Stored. Reloading the globals cannot unsave it, so a failure here is not a failed save.
    try {
        // Constructing TdmSetup reloads the globals, and the hooks run after it so they see the
        // new values. A DbError from either stops the remaining hooks and is only logged.
        TdmSetup reload(sys, false);
        for (const auto& h : hooks())
            h();
    } catch (const DbError& e) {
        qWarning("settings reload: %s", qPrintable(e.detail()));
    }
    return localFailed ? SaveResult::SharedOnly : SaveResult::Saved;
}

} // namespace settings
