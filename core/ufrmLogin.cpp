/*
 * Login dialog with an editable account list, a password field and, when withStore is set, a store
 * list. The account and store lists come from the database at construction. OK, or Enter in the
 * last field, passes the entries to the login::Session member, which counts attempts and decides
 * when the dialog is finished. When the session finishes, the dialog is accepted on success and
 * rejected otherwise. Until then, focus returns to the field that needs retyping. Enter in the
 * other fields moves the focus on through the shared Enter-moves-focus filter.
 */
#include "core/ufrmLogin.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/uPublic_Var.h"
#include "core/ufrmEnterKey.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(const QSqlDatabase& db, bool withStore, QWidget* parent)
    : QDialog(parent), m_session(db, withStore)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* form = new QFormLayout;
    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("cboAccount"));
    m_account->setEditable(true);
    // A typed name that is not in the list is used as typed but never added to the list.
    m_account->setInsertPolicy(QComboBox::NoInsert);
    m_account->setMinimumWidth(200);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户"), m_account);
    form->addRow(QStringLiteral("密码"), m_password);
    if (withStore) {
        m_store = new QComboBox(this);
        m_store->setObjectName(QStringLiteral("cboStore"));
        form->addRow(QStringLiteral("仓库"), m_store);
    }

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // An auto-default button is clicked by Enter while it has focus.
    m_ok->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // A failure to read the lists is only logged. The dialog still opens, and the account name can
    // then be typed by hand.
    try {
        m_account->addItems(login::accounts(db));
        if (m_store) {
            m_stores = login::stores(db);
            for (const auto& s : m_stores)
                m_store->addItem(s.name, s.no);
            // The preselected store is chosen from the stored current store number among the
            // loaded stores.
            m_store->setCurrentIndex(login::preselectedStore(m_stores, CurrentStoreNo));
        }
    } catch (const DbError& e) {
        qWarning("login lists: %s", qPrintable(e.detail()));
    }
    // Preselecting the first account lets showEvent put focus straight into the password field.
    if (m_account->count() > 0)
        m_account->setCurrentIndex(0);

    connect(m_account, &QComboBox::currentTextChanged, this, &TfrmLogin::updateOk);
    connect(m_ok, &QPushButton::clicked, this, &TfrmLogin::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_account, m_password);
    if (m_store) {
        setTabOrder(m_password, m_store);
        setTabOrder(m_store, m_ok);
    } else {
        setTabOrder(m_password, m_ok);
    }
    setTabOrder(m_ok, m_cancel);
    EnterMovesFocus(this);
    // Installed after the Enter-moves-on rule, so it is asked first.
    (m_store ? static_cast<QWidget*>(m_store) : static_cast<QWidget*>(m_password))->installEventFilter(this);
    // Sets the starting state of OK, because the signal connected above fires only on later
    // changes.
    updateOk();
}

bool TfrmLogin::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (o == m_password || o == m_store)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only Ctrl and Alt block the login, so Shift+Enter and the keypad Enter still log in.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            onOk();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmLogin::showEvent(QShowEvent* e)
{
    // Focus is set after the base handler runs, so it lands on a window that is already shown.
    QDialog::showEvent(e);
    if (m_account->currentText().isEmpty())
        m_account->setFocus();
    else
        m_password->setFocus();
}

void TfrmLogin::updateOk() { m_ok->setEnabled(!m_account->currentText().isEmpty()); }

void TfrmLogin::onOk()
{
    // Guards the Enter path too, because Enter reaches this method even while the OK button is
    // disabled.
    if (m_account->currentText().isEmpty())
        return;
    // The store is passed as the number held in the item data. It is an empty string when there is
    // no store field or no store is chosen.
    const QString store = m_store && m_store->currentIndex() >= 0 ? m_store->currentData().toString() : QString();
    login::Result r;
    try {
        r = m_session.attempt(m_account->currentText(), m_password->text(), store);
    } catch (const DbError& e) {
        qWarning("login: %s", qPrintable(e.detail()));
        ShowMsg(e.message(), login::kLoginCaption, MsgIcon::Error);
        return;
    }
    // The session, not this dialog, decides when attempts are over; a failed attempt that does not
    // finish the session leaves the dialog open.
    if (m_session.finished()) {
        if (m_session.succeeded())
            accept();
        else
            reject();
        return;
    }
    // The wrong field is focused with its text selected, so typing replaces it: the account after
    // an unknown user, the password after any other failure.
    if (r == login::Result::NoSuchUser) {
        m_account->setFocus();
        if (m_account->lineEdit())
            m_account->lineEdit()->selectAll();
    } else {
        m_password->setFocus();
        m_password->selectAll();
    }
}
