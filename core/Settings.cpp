#include "core/Settings.h"

#include "core/ChangeLog.h"
#include "core/CodeLookup.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/PgPass.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"

#include "schema/SchemaDef.h"

#include <QSqlRecord>

namespace settings {

namespace {
QList<std::function<void()>>& hooks()
{
    static QList<std::function<void()>> h;
    return h;
}

int clampPoint(int v) { return qBound(-1, v, 8); }
} // namespace

void addReloadHook(const std::function<void()>& hook) { hooks().append(hook); }

Controls controls(const QSqlDatabase& db)
{
    Controls c;
    const QList<QVariantMap> rows =
        sql::rows(db, QStringLiteral("SELECT LicenseCheck, LicenseNeedProvider, LicenseNeedClient, LicenseWarnDays, FirstCheck, "
                                     "EphedrineLimit, EphedrineDaily FROM TS_Setup ORDER BY ID LIMIT 1"));
    if (!rows.isEmpty()) {
        const QVariantMap& r = rows.first();
        auto number = [&r](const char* name) { return TYqString::IntegerOrZero(sql::value(r, QString::fromLatin1(name)).toString()); };
        c.licenseCheck = number("LicenseCheck") != 0;
        c.needProvider = sql::value(r, QStringLiteral("LicenseNeedProvider")).toString().trimmed();
        c.needClient = sql::value(r, QStringLiteral("LicenseNeedClient")).toString().trimmed();
        c.licenseWarnDays = number("LicenseWarnDays");
        c.firstCheck = number("FirstCheck") != 0;
        c.ephedrineLimit = number("EphedrineLimit");
        c.ephedrineDaily = number("EphedrineDaily") != 0;
    }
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

Values load(TdmSys& sys)
{
    Values v;
    QSqlDatabase db = sys.cnn();
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT * FROM TS_Setup ORDER BY ID"));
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
    q.finish();
    v.controls = controls(db);
    QSqlQuery b = sql::exec(db, QStringLiteral("SELECT ID, BillName, HeadChar FROM TS_BillNo "
                                               "WHERE (Month='') OR (Month IS NULL) ORDER BY mSort, ID"));
    while (b.next())
        v.billPrefixes.append({b.value(0).toLongLong(), b.value(1).toString(), b.value(2).toString()});
    v.storeNo = sql::scalar(sys.cnnInfo(), QStringLiteral("SELECT StoreNo FROM TST_Setup ORDER BY ID")).toString();
    v.server = TdmSys::readServerSettings(sys.cnnInfo());
    return v;
}

SaveResult save(TdmSys& sys, const Values& v) { return save(sys, v, CurrentRights); }

SaveResult save(TdmSys& sys, const Values& v, const QString& r)
{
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
        WriteTransaction localTx(info);
        WriteTransaction sharedTx(db);

        // Store codes compare as users type them: trimmed, either case. The store's own spelling
        // is kept.
        const QString store = lookup::storedCode(db, lookup::Coded::Store, v.storeNo);
        if (store.isEmpty()) {
            sharedTx.rollback();
            localTx.rollback();
            ShowMsg(kMissingStoreMsg, kMissingStoreCaption);
            return SaveResult::StoreMissing;
        }

        const QVariantList company = {v.userName, v.userAddr, v.userPhone, v.userBank, v.userAcc, v.userTaxPayNo,
                                      v.userPostalcode, v.userFax, clampPoint(v.qtyPoint), clampPoint(v.amtPoint),
                                      v.traceForce ? 1 : 0};
        // The log names what changed: the company's fields and the bill-number prefixes.
        static const QStringList kCompanyColumns{QStringLiteral("UserName"), QStringLiteral("UserAddr"), QStringLiteral("UserPhone"),
                                                 QStringLiteral("UserBank"), QStringLiteral("UserACC"), QStringLiteral("UserTaxPayNo"),
                                                 QStringLiteral("UserPostalcode"), QStringLiteral("UserFax"), QStringLiteral("QtyPoint"),
                                                 QStringLiteral("AmtPoint"), QStringLiteral("TraceForce")};
        QJsonObject change;
        {
            const QList<QVariantMap> was = sql::rows(db, QStringLiteral("SELECT %1 FROM TS_Setup ORDER BY ID LIMIT 1")
                                                             .arg(kCompanyColumns.join(QLatin1Char(','))));
            for (int i = 0; i < kCompanyColumns.size(); ++i) {
                const QVariant old = was.isEmpty() ? QVariant() : sql::value(was.first(), kCompanyColumns[i]);
                if (old.toString() != company[i].toString())
                    changelog::addChange(change, kCompanyColumns[i], old, company[i]);
            }
            for (const BillPrefix& p : v.billPrefixes) {
                const QVariant old = sql::scalar(db, QStringLiteral("SELECT HeadChar FROM TS_BillNo WHERE ID=?"), {p.id});
                if (old.toString() != p.headChar.trimmed())
                    changelog::addChange(change, QStringLiteral("HeadChar:") + p.billName, old, p.headChar.trimmed());
            }
        }
        const int n = sql::execAffected(db, QStringLiteral("UPDATE TS_Setup SET UserName=?, UserAddr=?, UserPhone=?, UserBank=?, "
                                                           "UserACC=?, UserTaxPayNo=?, UserPostalcode=?, UserFax=?, "
                                                           "QtyPoint=?, AmtPoint=?, TraceForce=?"),
                                        company);
        if (n == 0)
            sql::exec(db, QStringLiteral("INSERT INTO TS_Setup (UserName, UserAddr, UserPhone, UserBank, UserACC, UserTaxPayNo, "
                                         "UserPostalcode, UserFax, QtyPoint, AmtPoint, TraceForce) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                      company);
        for (const BillPrefix& p : v.billPrefixes)
            sql::exec(db, QStringLiteral("UPDATE TS_BillNo SET HeadChar=? WHERE ID=?"), {p.headChar.trimmed(), p.id});

        if (!change.isEmpty())
            changelog::append(db, {changelog::kSettings, QStringLiteral("TS_Setup"), QString(), change});

        TdmSys::writeServerSettings(info, v.server);
        sql::exec(info, QStringLiteral("UPDATE TST_Setup SET StoreNo=?"), {store});

        // The server password goes to the user's libpq password file only, never to the settings.
        if (!v.serverPassword.isEmpty() && !v.server.isEmpty()) {
            QString host;
            int port = -1;
            splitServer(v.server.server, &host, &port);
            pgpass::store(host, port, v.server.database.trimmed(), v.server.user.trimmed(), v.serverPassword);
        }

        sharedTx.commit();
        try {
            localTx.commit();
        } catch (const DbError& e) {
            qWarning("settings, local part: %s", qPrintable(e.detail()));
            localFailed = true;
        }
    } catch (const DbError& e) {
        qWarning("settings: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        ShowMsg(kSaveFailedMsg, kSaveFailedCaption);
        return SaveResult::Failed;
    }

    if (localFailed)
        ShowMsg(kLocalNotSavedMsg, kSaveFailedCaption, MsgIcon::Warning);
    // Stored. Reloading the globals cannot unsave it, so a failure here is not a failed save.
    try {
        TdmSetup reload(sys, false);
        for (const auto& h : hooks())
            h();
    } catch (const DbError& e) {
        qWarning("settings reload: %s", qPrintable(e.detail()));
    }
    return localFailed ? SaveResult::SharedOnly : SaveResult::Saved;
}

} // namespace settings
