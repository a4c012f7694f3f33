#pragma once
// The login window of both programs; the counter's has the store field too.

#include "core/Login.h"

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(const QSqlDatabase& db, bool withStore, QWidget* parent = nullptr);

    // Whether the window closed with a login, and how many attempts it took.
    bool loggedIn() const { return m_session.succeeded(); }
    const login::Session& session() const { return m_session; }

protected:
    // Enter in the last field (the password, or the store at the counter) logs in.
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void onOk();
    void updateOk();

    login::Session m_session;
    QList<login::Store> m_stores;
    QComboBox* m_account;
    QLineEdit* m_password;
    QComboBox* m_store = nullptr;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
