/*
 * Edits an operator's account and note in a modal dialog. The record passed in is kept, and it is
 * replaced by the edited copy only once operators::save succeeds. After acceptance,
 * savedOperator() therefore returns the record that was saved, including the id the caller
 * reselects.
 */
#include "core/ufrmOperDlg.h"

#include "core/uPublic_Var.h"
#include "core/ufrmEnterKey.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOperDlg::TfrmOperDlg(const QSqlDatabase& db, const operators::Operator& op, QWidget* parent)
    : QDialog(parent), m_db(db), m_op(op)
{
    setObjectName(QStringLiteral("TfrmOperDlg"));
    setWindowTitle(QStringLiteral("操作员管理"));
    // Clearing the context-help hint removes that title-bar button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_account = new QLineEdit(op.account, this);
    m_account->setObjectName(QStringLiteral("edtOperAcc"));
    m_account->setMaxLength(20);
    m_account->setMinimumWidth(220);
    m_note = new QLineEdit(op.note, this);
    m_note->setObjectName(QStringLiteral("edtOperNote"));
    m_note->setMaxLength(80);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("帐号"), m_account);
    form->addRow(QStringLiteral("说明"), m_note);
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
    connect(ok, &QPushButton::clicked, this, &TfrmOperDlg::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    EnterMovesFocus(this);
}

void TfrmOperDlg::onOk()
{
    // Works on a copy so a failed save leaves m_op unchanged. On failure the dialog stays open and
    // focus returns to the account field.
    operators::Operator op = m_op;
    op.account = m_account->text();
    op.note = m_note->text();
    if (operators::save(m_db, op, CurrentRights)) {
        m_op = op;
        accept();
    } else {
        m_account->setFocus();
    }
}
