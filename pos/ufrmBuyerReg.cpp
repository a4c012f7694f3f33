/*
 * Collects the buyer's name and ID number for the sale, prefilled from the data module's header,
 * and hands both to TdmPos::setBuyer. The purchase limit in the note comes from the settings.
 * Enter is routed by eventFilter, and both Enter and 确定 end in confirm, which accepts only when
 * setBuyer returns true.
 */
#include "pos/ufrmBuyerReg.h"

#include "core/Settings.h"
#include "pos/udmPos.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmBuyerReg::TfrmBuyerReg(TdmPos* dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmBuyerReg"));
    setWindowTitle(QStringLiteral("购药人登记"));
    const pos::PosHeader& h = dm->header();
    // 2 stays as the shown limit when reading the settings throws any std::exception; the dialog
    // opens regardless.
    int limit = 2;
    try {
        limit = settings::controls(dm->cnn()).ephedrineLimit;
    } catch (const std::exception&) {
    }

    auto* note = new QLabel(QStringLiteral("顾客购买的有含麻黄碱类复方制剂，请登记购药人姓名和身份证号。\n每次限购%1个最小包装。")
                                .arg(limit),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setStyleSheet(QStringLiteral("color: #c00000"));
    m_name = new QLineEdit(h.buyerName, this);
    m_name->setObjectName(QStringLiteral("edtBuyerName"));
    m_name->setMaxLength(20);
    m_idNo = new QLineEdit(h.buyerIdNo, this);
    m_idNo->setObjectName(QStringLiteral("edtBuyerIdNo"));
    m_idNo->setMaxLength(18);
    // Up to 17 digits, then one digit or X/x; partial input of a few digits is accepted while
    // typing.
    m_idNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,17}[0-9Xx]?")), m_idNo));
    m_idNo->setMinimumWidth(220);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("购药人姓名"), m_name);
    form->addRow(QStringLiteral("身份证号"), m_idNo);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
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
    resize(420, 170);

    m_name->installEventFilter(this);
    m_idNo->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The name field starts with the focus.
    m_name->setFocus();
}

bool TfrmBuyerReg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter on the name goes to the ID number; on the ID number it confirms.
            if (watched == m_idNo)
                confirm();
            else
                m_idNo->setFocus();
            // Enter is consumed in both fields, so the dialog's own default-button handling does
            // not see it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmBuyerReg::confirm()
{
    if (m_dm->setBuyer(m_name->text(), m_idNo->text())) {
        accept();
        return;
    }
    // Refused: the field to correct keeps the focus.
    QLineEdit* back = m_name->text().trimmed().isEmpty() ? m_name : m_idNo;
    back->setFocus();
    back->selectAll();
}
