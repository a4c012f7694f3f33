#pragma once
// Setting another operator's password (the old one is not asked).

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;

class TfrmSetPWD : public QDialog {
    Q_OBJECT
public:
    TfrmSetPWD(const QSqlDatabase& db, const QString& account, QWidget* parent = nullptr);

private:
    void onOk();

    QSqlDatabase m_db;
    QString m_account;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};
