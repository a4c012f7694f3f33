#pragma once
// The settings window: basic settings, company information, bill-number prefixes, the
// (hidden) database server and the quality controls.

#include "core/Settings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class TfrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetup(TdmSys& sys, QWidget* parent = nullptr);

    // The values the fields hold now.
    settings::Values values() const;
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* applyButton() const { return m_apply; }

private:
    void load();
    bool saveNow();
    void changed();

    TdmSys& m_sys;
    settings::Values m_loaded;
    bool m_loading = false;
    QTabWidget* m_tabs;
    QLineEdit* m_store;
    QSpinBox* m_qtyPoint;
    QCheckBox* m_traceForce = nullptr;
    QSpinBox* m_amtPoint;
    QPushButton* m_posDesign;
    QLineEdit* m_userName;
    QLineEdit* m_userAddr;
    QLineEdit* m_userPhone;
    QLineEdit* m_userBank;
    QLineEdit* m_userAcc;
    QLineEdit* m_userTaxPayNo;
    QLineEdit* m_userPostalcode;
    QLineEdit* m_userFax;
    QTableWidget* m_billNo;
    QLineEdit* m_server;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_licenseCheck;
    QLineEdit* m_needProvider;
    QLineEdit* m_needClient;
    QSpinBox* m_licenseWarnDays;
    QCheckBox* m_firstCheck;
    QSpinBox* m_ephedrineLimit;
    QCheckBox* m_ephedrineDaily;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_apply;
};

// The window "设计小票格式" opens; the counter-receipt designer registers itself here.
inline const QString kPosDesignCommand = QStringLiteral("设计小票格式");
