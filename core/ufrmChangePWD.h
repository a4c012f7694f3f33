#pragma once
// Changing one's own password.

#include "core/Login.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmChangePWD : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangePWD(const QSqlDatabase& db, QWidget* parent = nullptr);
    // Three failed confirmations: the session must end.
    bool mustEnd() const { return m_change.mustEnd(); }

private:
    void onOk();

    login::PasswordChange m_change;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};
