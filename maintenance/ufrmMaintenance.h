#pragma once
// The windows of backup, restore, initialisation and catalogue exchange. They only bind widgets
// to maintenance/ (Backup, Init, CatalogueExchange) and show its messages.

#include "maintenance/Backup.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// TfrmBackup ("数据备份") and TfrmResume ("数据恢复"): one layout, two directions.
class TfrmBackupBase : public QDialog {
    Q_OBJECT
public:
    TfrmBackupBase(const backup::Books& books, bool restoring, QWidget* parent = nullptr);

protected:
    void browse();
    void run();
    void updateState();

    backup::Books m_books;
    bool m_restoring;
    QLineEdit* m_file;
    QRadioButton* m_whole;
    QRadioButton* m_part;
    QGroupBox* m_options;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QCheckBox* m_delete = nullptr;
    QCheckBox* m_master;
    QCheckBox* m_bills;
    QProgressBar* m_progress;
    QPushButton* m_ok;
};

class TfrmBackup : public TfrmBackupBase {
    Q_OBJECT
public:
    explicit TfrmBackup(const backup::Books& books, QWidget* parent = nullptr) : TfrmBackupBase(books, false, parent) {}
};

class TfrmResume : public TfrmBackupBase {
    Q_OBJECT
public:
    explicit TfrmResume(const backup::Books& books, QWidget* parent = nullptr) : TfrmBackupBase(books, true, parent) {}
};

// "初始化系统"
class TfrmInit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInit(const QSqlDatabase& cnn, QWidget* parent = nullptr);

private:
    void run();
    QSqlDatabase m_cnn;
    QCheckBox* m_master;
    QCheckBox* m_stock;
    QCheckBox* m_bills;
    QProgressBar* m_progress;
};

// "数据导入/导出"
class TfrmImExp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmImExp(const backup::Books& books, QWidget* parent = nullptr);

private:
    void browse();
    void run();
    backup::Books m_books;
    QLineEdit* m_file;
    QRadioButton* m_export;
    QRadioButton* m_import;
    QProgressBar* m_progress;
    QPushButton* m_ok;
};

// Adds 数据备份, 数据恢复, 系统初始化 and 导入导出 to the window registry.
void registerMaintenanceWindows();

// The back office's daily backup at start: nothing, or one message when it failed.
void RunDailyBackupAtStart();
