/*
 * Lets one operator set another's password by typing it twice. The constructor only builds the
 * form; onOk passes the account, both entries and the current rights to operators::setPassword and
 * acts on its result. The dialog accepts when the password was set, rejects on NoRight, and on
 * Mismatch selects the new-password text for retyping; any other result leaves the dialog open as
 * it is.
 */
#include "core/ufrmSetPWD.h"

#include "core/Operators.h"
#include "core/uPublic_Var.h"
#include "core/ufrmEnterKey.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSetPWD::TfrmSetPWD(const QSqlDatabase& db, const QString& account, QWidget* parent)
    : QDialog(parent), m_db(db), m_account(account)
{
    setObjectName(QStringLiteral("TfrmSetPWD"));
    setWindowTitle(QStringLiteral("设置操作员密码"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("edtNewPassword"));
    m_new->setEchoMode(QLineEdit::Password);
    m_new->setMinimumWidth(180);
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QStringLiteral("edtConfirm"));
    m_confirm->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    auto* acc = new QLabel(account, this);
    acc->setObjectName(QStringLiteral("lblAccount"));
    form->addRow(QStringLiteral("帐号"), acc);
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
    connect(ok, &QPushButton::clicked, this, &TfrmSetPWD::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    EnterMovesFocus(this);
}

void TfrmSetPWD::onOk()
{
    using R = operators::SetPasswordResult;
    // Both texts go unchecked to operators::setPassword; this dialog does no comparison itself,
    // and CurrentRights is read at the moment OK is pressed.
    const R r = operators::setPassword(m_db, m_account, m_new->text(), m_confirm->text(), CurrentRights);
    // Set closes with Accepted and NoRight with Rejected, so the caller can tell them apart by
    // exec's result.
    if (r == R::Set || r == R::NoRight)
        r == R::Set ? accept() : reject();
    else if (r == R::Mismatch) {
        // Typing then replaces the first entry, while the confirm box keeps its text.
        m_new->setFocus();
        m_new->selectAll();
    }
}
