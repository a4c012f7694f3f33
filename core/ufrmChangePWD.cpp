/*
 * Collects the old password, the new one and its confirmation, then passes them to
 * login::PasswordChange, which checks and stores the change. onOk maps the result. Success accepts
 * the dialog, and a change that must end the session rejects it. A mismatch or a wrong old
 * password puts focus back on the field to retype. A database error shows a busy message and
 * leaves the dialog open.
 */
#include "core/ufrmChangePWD.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/ufrmEnterKey.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChangePWD::TfrmChangePWD(const QSqlDatabase& db, QWidget* parent) : QDialog(parent), m_change(db)
{
    setObjectName(QStringLiteral("TfrmChangePWD"));
    setWindowTitle(QStringLiteral("更改密码"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // All three fields hide what is typed and share a minimum width.
    auto mk = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(180);
        return e;
    };
    m_old = mk("edtOldPassword");
    m_new = mk("edtNewPassword");
    m_confirm = mk("edtConfirm");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码"), m_old);
    form->addRow(QStringLiteral("新密码"), m_new);
    form->addRow(QStringLiteral("确  认"), m_confirm);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* box = new QDialogButtonBox(this);
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
    // OK goes through onOk rather than accept(), so a failed check keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, &TfrmChangePWD::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    EnterMovesFocus(this);
}

void TfrmChangePWD::onOk()
{
    // This is assigned only by confirm(). The catch returns before r is read, so an unassigned
    // value is never used.
    login::PasswordChange::Result r;
    try {
        r = m_change.confirm(m_old->text(), m_new->text(), m_confirm->text());
    } catch (const DbError& e) {
        // The entered text stays in the fields, so the user can press OK again.
        ShowMsg(login::kChangeBusy, login::kChangeFailedCaption);
        return;
    }
    using R = login::PasswordChange::Result;
    if (r == R::Changed) {
        accept();
        return;
    }
    // Checked before the focus handling, so an attempt that ends the session closes the dialog
    // instead of inviting another try. The caller can tell this reject from Cancel through
    // mustEnd().
    if (m_change.mustEnd()) {
        reject();
        return;
    }
    // Any other result leaves the focus where it was.
    if (r == R::Mismatch) {
        m_new->setFocus();
        m_new->selectAll();
    } else if (r == R::WrongOld) {
        m_old->setFocus();
        m_old->selectAll();
    }
}
