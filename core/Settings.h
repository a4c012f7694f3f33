#pragma once
// The settings the settings window edits: company settings (TS_Setup, shared), bill-number
// prefixes (TS_BillNo), this workstation's store and server (TST_Setup). Loading and saving live
// here so that the window and medictl save the same way.
//
// Saving touches two databases that cannot commit together. Both writes are made inside their own
// transactions and the workstation part is committed only after the shared part has committed, so
// a failure before that point leaves both unchanged and is reported as a failed save; the one
// remaining gap (the local settings file refusing its commit after the shared part is stored) is
// reported as exactly that.

#include "core/udmSys.h"

#include <QList>
#include <QString>
#include <functional>

namespace settings {

struct BillPrefix {
    qint64 id = 0;
    QString billName;
    QString headChar;
};

// The quality controls (TS_Setup), each a business setting the settings window and
// `medictl setting` edit. A store made or upgraded without them has every control off.
struct Controls {
    bool licenseCheck = false;   // "证照效期检查"
    QString needProvider;        // the licence kinds a supplier needs: "a/b,c" is a or b, and c
    QString needClient;          // the same for a customer
    int licenseWarnDays = 30;    // the licence alert looks this many days ahead
    bool firstCheck = false;     // "首营审核"
    int ephedrineLimit = 2;      // "含麻黄碱限购数量", smallest packages per sale
    bool ephedrineDaily = true;  // the limit holds per buyer's ID and day across bills

    bool operator==(const Controls&) const = default;
};

// The controls as stored now; read inside the caller's transaction, so a rule checked at
// approval holds at its commit. Empty licence lists read as the defaults.
Controls controls(const QSqlDatabase& db);
// A licence requirement "a/b,c" as groups of alternatives: {{a, b}, {c}}. Commas and slashes may
// be the full-width ones; blanks around a name, empty names and groups are dropped. A kind of
// `known` whose name holds a slash ("药品注册证/批准文号") stays whole.
QList<QStringList> licenseNeed(const QString& text, const QStringList& known = {});
// The licence kinds of the dictionary (TD_LicenseKind), for licenseNeed.
QStringList licenseKinds(const QSqlDatabase& db);
// What the settings refuse in the controls, in the system's words (empty: nothing): a limit or a
// number of days out of range, a licence kind the dictionary does not know.
QString controlsError(const QSqlDatabase& db, const Controls& c);

struct Values {
    // 基本设置
    QString storeNo;
    int qtyPoint = 2;
    int amtPoint = 2;
    // A counter sale of a drug that needs trace codes without one per package: refused (true) or
    // only reminded (false, the default). TS_Setup.TraceForce.
    bool traceForce = false;
    // 用户信息
    QString userName, userAddr, userPhone, userBank, userAcc, userTaxPayNo, userPostalcode, userFax;
    // 单据字头
    QList<BillPrefix> billPrefixes;
    // 数据库 (the password is never loaded; a non-empty one is written to the libpq password file)
    ServerSettings server;
    QString serverPassword;
    // 质量控制
    Controls controls;

    bool operator==(const Values&) const = default;
};

inline bool operator==(const BillPrefix& a, const BillPrefix& b)
{
    return a.id == b.id && a.billName == b.billName && a.headChar == b.headChar;
}

Values load(TdmSys& sys);

// The company's settings and the quality controls by the names the settings window shows them
// under ("企业名称", "首营审核", …), in the window's order, for `medictl setting`: flags read
// "是"/"否", numbers as digits.
struct Named {
    QString name;
    QString value;
};
QList<Named> named(const Values& v);
// Sets one by its name, checked as the window checks it (a flag takes 是/否, 1/0; a number its
// range; a text its width). The refusal in the system's words; empty when set in v.
QString setNamed(Values& v, const QString& name, const QString& value);

enum class SaveResult { Saved, NoRight, StoreMissing, Invalid, Failed, SharedOnly };

// Checks the right and the store, then saves as described above and reloads the settings
// globals. Shows the system's messages: "系统设置中的仓库不存在，请重新设置！" (nothing saved),
// "保存新的设置信息时,数据正被其它用户使用，请稍后重试!" (nothing saved), controlsError (nothing
// saved). Switching the first-business approval on approves, in the same transaction, every
// supplier and drug an approved bill already names, so the work in hand goes on.
// Part::Shared saves only what all workstations share (the company, the prefixes, the controls):
// the command line changes a business setting on a machine that has no store of its own.
enum class Part { All, Shared };
SaveResult save(TdmSys& sys, const Values& v, const QString& rights, Part part = Part::All);
SaveResult save(TdmSys& sys, const Values& v);   // with CurrentRights

// Code that caches values derived from the settings (display formats of data modules) registers
// here and is called after every successful save.
void addReloadHook(const std::function<void()>& hook);

inline const QString kSaveFailedMsg = QStringLiteral("保存新的设置信息时,数据正被其它用户使用，请稍后重试!");
inline const QString kSaveFailedCaption = QStringLiteral("保存失败");
inline const QString kLocalNotSavedMsg =
    QStringLiteral("企业设置和单据字头已保存，但本机设置(默认仓库、数据库)未能保存，请重试!");

// The right that guards the settings.
inline constexpr int kSetupRight = 1;

// Splits "host", "host:port" or a socket folder into host and port (-1 when none).
void splitServer(const QString& server, QString* host, int* port);

} // namespace settings
