#pragma once
// Loads the company settings and this workstation's store into the globals of uPublic_Var.

#include <QSqlDatabase>

class TdmSys;

class TdmSetup {
public:
    // Loads at once (and again on reload()). Shows the missing-store reminder when asked to.
    explicit TdmSetup(TdmSys& sys, bool remindMissingStore = true);
    void reload(bool remindMissingStore = false);

private:
    TdmSys& m_sys;
};

// "#,##0.00" for 2, "#,##0" for 0, "" (default formatting) for a negative number of places.
QString DecimalFormat(int points);

inline const QString kMissingStoreMsg = QStringLiteral("系统设置中的仓库不存在，请重新设置！");
inline const QString kMissingStoreCaption = QStringLiteral("提醒");
