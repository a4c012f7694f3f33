/*
 * Edits the prescription registration of the current sale: each field is prefilled from the TdmPos
 * header, and confirm copies that header, overwrites the registration fields and passes it to
 * setRegistration. The dialog closes only when that call returns true; otherwise the entries stay
 * for correction. An event filter on the fields turns Enter into a move to the next widget.
 */
#include "pos/ufrmCFReg.h"

#include "pos/udmPos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmCFReg::TfrmCFReg(TdmPos* dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmCFReg"));
    setWindowTitle(QStringLiteral("处方登记"));
    const pos::PosHeader& h = dm->header();

    auto* note = new QLabel(QStringLiteral("顾客购买的有处方药，请登记处方。"), this);
    note->setStyleSheet(QStringLiteral("color: #c00000"));
    m_illName = new QLineEdit(h.illName, this);
    m_illName->setObjectName(QStringLiteral("edtIllName"));
    m_illName->setMaxLength(12);
    m_sex = new QComboBox(this);
    m_sex->setObjectName(QStringLiteral("cmbSex"));
    // The empty first entry stands for no sex given.
    m_sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    // findText gives -1 for a value not in the list, which max turns into the empty entry.
    m_sex->setCurrentIndex(std::max(0, m_sex->findText(h.sex)));
    m_old = new QSpinBox(this);
    m_old->setObjectName(QStringLiteral("spnOld"));
    m_old->setRange(0, 150);
    // QSpinBox clamps a stored age outside 0 to 150 into that range.
    m_old->setValue(h.old);
    m_phone = new QLineEdit(h.phone, this);
    m_phone->setObjectName(QStringLiteral("edtPhone"));
    m_phone->setMaxLength(20);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("dtChckDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // An invalid stored date falls back to today; only the date part is shown.
    m_date->setDate(h.chckDate.isValid() ? h.chckDate.date() : QDate::currentDate());
    m_history = new QLineEdit(h.history, this);
    m_history->setObjectName(QStringLiteral("edtHistory"));
    m_history->setMaxLength(60);
    m_doctor = new QLineEdit(h.doctor, this);
    m_doctor->setObjectName(QStringLiteral("edtDoctor"));
    m_doctor->setMaxLength(12);
    m_content = new QPlainTextEdit(h.content, this);
    m_content->setObjectName(QStringLiteral("memContent"));
    // Tab leaves the text instead of being typed into it.
    m_content->setTabChangesFocus(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("病人姓名"), m_illName);
    form->addRow(QStringLiteral("性别"), m_sex);
    form->addRow(QStringLiteral("年龄"), m_old);
    form->addRow(QStringLiteral("联系电话"), m_phone);
    form->addRow(QStringLiteral("日期"), m_date);
    form->addRow(QStringLiteral("医院名称"), m_history);
    form->addRow(QStringLiteral("医生"), m_doctor);
    form->addRow(QStringLiteral("处方内容："), m_content);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Enter on a focused button presses it (the fields take Enter themselves to move on).
    ok->setAutoDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* v = new QVBoxLayout(this);
    v->addWidget(note);
    v->addLayout(form);
    v->addLayout(buttons);
    resize(460, 420);

    // Enter moves to the next field in every field; in the prescription text Ctrl+Enter starts a
    // new line.
    for (QWidget* w : {static_cast<QWidget*>(m_illName), static_cast<QWidget*>(m_sex), static_cast<QWidget*>(m_old),
                       static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_history),
                       static_cast<QWidget*>(m_doctor), static_cast<QWidget*>(m_content)})
        w->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmCFReg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The modifier test is a bit test, so Ctrl+Shift+Enter also inserts a line break.
            if (watched == m_content && (k->modifiers() & Qt::ControlModifier)) {
                m_content->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            // Moves along the focus chain, which follows creation order here, e.g. Enter in the
            // prescription text moves to 确定, and Enter again presses it.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmCFReg::confirm()
{
    // A copy, so header fields this dialog does not show keep their values, and nothing reaches
    // the module unless setRegistration takes it.
    pos::PosHeader h = m_dm->header();
    h.illName = m_illName->text();
    h.sex = m_sex->currentText();
    h.old = m_old->value();
    h.phone = m_phone->text();
    // Stored as the start of the chosen day in local time.
    h.chckDate = m_date->date().startOfDay();
    h.history = m_history->text();
    h.doctor = m_doctor->text();
    h.content = m_content->toPlainText();
    // A refusal keeps the dialog open with what was typed.
    if (m_dm->setRegistration(h))
        accept();
}
