/*
 * Runs the payment dialog for one sale. On showing, it reads the amount due from the TdmPos,
 * clears the tendered box and recomputes the change through pos::changeFor on every edit. Enter
 * goes to accept_, which checks the tendered text, settles through the data module, offers a
 * receipt printed with the shared bill layout, and turns the slot over before closing. The m_busy
 * flag covers accept_ from the check to the turnover, and while it is set both a second Enter and
 * any close request are refused.
 */
#include "pos/ufrmPay.h"

#include "core/MessageSink.h"
#include "core/NumberFormat.h"
#include "core/uPublic_Var.h"
#include "pos/udmPos.h"
#include "pos/ufrmPosPrint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// The layout pointer is stored, not copied, and accept_ prints only when it is non-null, so a null
// layout means the receipt is never printed.
TfrmPay::TfrmPay(TdmPos* dm, const pos::BillLayout* layout, QWidget* parent) : QDialog(parent), m_dm(dm), m_layout(layout)
{
    setObjectName(QStringLiteral("TfrmPay"));
    setWindowTitle(QStringLiteral("结单"));
    QFont big = font();
    big.setPointSize(28);
    big.setBold(true);

    auto* tip = new QLabel(QStringLiteral("按回车键收款，如果要取消，则请按ESC键！  "), this);
    tip->setObjectName(QStringLiteral("lblTip"));
    QFont tipFont = font();
    tipFont.setPointSize(16);
    tip->setFont(tipFont);

    auto* grid = new QGridLayout;
    auto caption = [&](const char* text, int row) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setFont(big);
        grid->addWidget(l, row, 0, Qt::AlignRight);
    };
    caption("应收金额:", 0);
    caption("收款金额:", 1);
    caption("找回金额:", 2);
    m_dueLabel = new QLabel(this);
    m_dueLabel->setObjectName(QStringLiteral("lblDue"));
    m_dueLabel->setFont(big);
    m_dueLabel->setStyleSheet(QStringLiteral("color: #c00000"));
    m_paid = new QLineEdit(this);
    m_paid->setObjectName(QStringLiteral("edtPaid"));
    m_paid->setFont(big);
    // Digits and one point, nothing else.
    m_paid->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_paid));
    m_change = new QLabel(this);
    m_change->setObjectName(QStringLiteral("lblChange"));
    m_change->setFont(big);
    m_change->setStyleSheet(QStringLiteral("color: #0000c0"));
    grid->addWidget(m_dueLabel, 0, 1);
    grid->addWidget(m_paid, 1, 1);
    grid->addWidget(m_change, 2, 1);
    // Column 1 takes all the spare width, so the amounts and the entry box widen with the
    // maximised dialog while the captions stay right-aligned.
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(30);

    auto* v = new QVBoxLayout(this);
    v->addWidget(tip);
    v->addStretch(1);
    v->addLayout(grid);
    v->addStretch(2);

    // The change follows each edit, including the clear() in showEvent.
    connect(m_paid, &QLineEdit::textChanged, this, [this] { updateChange(); });
}

void TfrmPay::refreshDue()
{
    // The same dialog is reused for every sale, so the due amount is read from the data module
    // each time and not kept from an earlier showing.
    m_due = m_dm->totalAmount();
    m_dueLabel->setText(formatNumber(m_due.toDouble(), AmtFormat));
}

void TfrmPay::updateChange()
{
    m_change->setText(formatNumber(pos::changeFor(m_due, m_paid->text()).toDouble(), AmtFormat));
}

void TfrmPay::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Order matters: the due amount comes first, then the box is cleared. The explicit update
    // covers a box that was already empty, where clearing emits no textChanged.
    refreshDue();
    m_paid->clear();
    updateChange();
    m_paid->setFocus();
}

void TfrmPay::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Coming back from a message keeps what was typed; the amount due is read again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !m_busy) {
        refreshDue();
        updateChange();
    }
}

void TfrmPay::keyPressEvent(QKeyEvent* e)
{
    // Alt+F4 is consumed here so QDialog never sees it; closeEvent handles the same request when
    // it comes from the window manager.
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) {
        e->accept();
        return;
    }
    // Both Return keys settle, so QDialog's own default-button handling of Return is never
    // reached.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        accept_();
        return;
    }
    // Every other key goes to QDialog, which rejects on Esc and leaves the sale untouched.
    QDialog::keyPressEvent(e);
}

void TfrmPay::closeEvent(QCloseEvent* e)
{
    // Alt+F4 from the window manager: ignored, as the key is.
    if (e->spontaneous() && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) {
        e->ignore();
        return;
    }
    // While accept_ is settling, a close request is refused, so the dialog cannot disappear
    // between the settlement and the turnover.
    if (m_busy) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmPay::accept_()
{
    // A second Enter while the first is still being handled (a message box open) does nothing.
    if (m_busy || !isVisible())
        return;
    // The flag is set before any message box can open, so re-entrant Enter presses and close
    // requests are refused until the outcome is known.
    m_busy = true;
    // The due amount is read again just before the check, so the check uses the current total and
    // not the one shown when the dialog opened.
    refreshDue();
    Money tendered;
    // tendered is used only on the Ok path. The other two outcomes clear m_busy and give the focus
    // back with the text left as typed, ready for another try.
    switch (pos::checkTendered(m_due, m_paid->text(), &tendered)) {
    case pos::PayCheck::NotNumber:
        ShowMsg(pos::kPayNotNumberMsg, QString());
        m_busy = false;
        m_paid->setFocus();
        return;
    case pos::PayCheck::TooLittle:
        ShowMsg(pos::kPayTooLittleMsg, QString());
        m_busy = false;
        m_paid->setFocus();
        return;
    case pos::PayCheck::Ok:
        break;
    }
    pos::ReceiptData data;
    data.due = m_due;
    data.tendered = tendered;
    // The receipt's lines are taken before settle() and turnover() run.
    data.lines = m_dm->lines();
    // An empty bill number is how settle() reports failure.
    const QString bill = m_dm->settle();
    if (bill.isEmpty()) {
        // The failure has been reported; the slot is as it was, ready for another try.
        m_busy = false;
        m_paid->setFocus();
        return;
    }
    // lastBillNo() reports this number after the dialog has closed.
    m_lastBill = bill;
    data.billNo = bill;
    // The receipt is offered only after the sale is committed. Declining it, or having no layout,
    // still completes the sale.
    if (AskYesNo(pos::kPrintAsk, pos::kPrintCaption, false)) {
        data.printedAt = QDateTime::currentDateTime();
        if (m_layout)
            TfrmPosPrint(*m_layout, data).print();
    }
    // The sale is committed: the slot turns over whatever became of the receipt.
    m_dm->turnover();
    m_busy = false;
    // This is the only path that ends the dialog as accepted; every failure returns with it still
    // open.
    QDialog::accept();
}
