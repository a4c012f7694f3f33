/*
 * Shows and edits the trace code list of one bill row in a dialog. The constructor fills the list
 * from the stored codes and wires the scan box so that Enter passes the trimmed text to addCode.
 * addCode checks the format, repeats and the package limit before appending a code and refreshing
 * the count label. One event filter, installed on both the scan box and the list, handles Delete,
 * Ctrl+Enter and Down. Read-only mode is carried only by the scan box being disabled, which the
 * filter tests; the caller reads the result through codes() after exec().
 */
#include "trace/ufrmTraceCodes.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/NumberFormat.h"
#include "core/uPublic_Var.h"
#include "trace/TraceCodes.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTraceCodes::TfrmTraceCodes(const QString& drugText, const QStringList& codes, double packages, bool readOnly, QWidget* parent)
    : QDialog(parent), m_packages(packages)
{
    setObjectName(QStringLiteral("frmTraceCodes"));
    setWindowTitle(QStringLiteral("追溯码"));
    auto* root = new QVBoxLayout(this);
    auto* drug = new QLabel(drugText, this);
    drug->setObjectName(QStringLiteral("lblDrug"));
    root->addWidget(drug);

    auto* scan = new QHBoxLayout;
    scan->addWidget(new QLabel(QStringLiteral("扫描追溯码："), this));
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // A scan longer than twenty characters still reaches addCode, which refuses it with the format
    // message; only text beyond forty characters is cut off by the box itself.
    edtCode->setMaxLength(40);
    // The filter reads this enabled state as the dialog's read-only flag, for both Delete and
    // Ctrl+Enter.
    edtCode->setEnabled(!readOnly);
    scan->addWidget(edtCode, 1);
    root->addLayout(scan);

    lstCodes = new QListWidget(this);
    lstCodes->setObjectName(QStringLiteral("lstCodes"));
    lstCodes->addItems(codes);
    // The filter is needed on the list as well, so that Delete and Ctrl+Enter work while the list
    // has focus.
    lstCodes->installEventFilter(this);
    root->addWidget(lstCodes, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    root->addWidget(m_count);

    auto* buttons = new QDialogButtonBox(this);
    if (readOnly) {
        buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    } else {
        buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // Enter in the scan box adds the code and stays there for the next package.
    connect(edtCode, &QLineEdit::returnPressed, this, [this] {
        // A refused scan stays selected, so the next scan replaces it instead of being appended to
        // it.
        if (addCode(edtCode->text().trimmed()))
            edtCode->clear();
        else
            edtCode->selectAll();
    });
    // With no default or auto-default button, Enter in the scan box only adds the code; otherwise
    // it would also press a button and close the dialog after the first package.
    for (QPushButton* b : buttons->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    edtCode->installEventFilter(this);
    updateCount();
    resize(420, 360);
}

QStringList TfrmTraceCodes::codes() const
{
    QStringList out;
    for (int i = 0; i < lstCodes->count(); ++i)
        out << lstCodes->item(i)->text();
    return out;
}

bool TfrmTraceCodes::addCode(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (!trace::isCode(text)) {
        ShowMsg(trace::kNotCodeMsg + text, trace::kCaption);
        return false;
    }
    // codes() rebuilds the whole list on each call, so the repeat check compares against every
    // listed code.
    if (codes().contains(text)) {
        ShowMsg(trace::kRepeatedMsg + text, trace::kCaption);
        return false;
    }
    // The package count can be fractional. The 1e-6 slack keeps a whole count exact: with 3
    // packages a third code is allowed because 3 > 3.000001 is false. With 2.5 packages, a third
    // code gives 3 > 2.500001, so only two codes are taken.
    if (lstCodes->count() + 1 > m_packages + 1e-6) {
        ShowMsg(QStringLiteral("追溯码数量不能多于药品数量!"), trace::kCaption);
        return false;
    }
    lstCodes->addItem(text);
    // Selecting the new code lets Delete remove the code just scanned.
    lstCodes->setCurrentRow(lstCodes->count() - 1);
    updateCount();
    return true;
}

bool TfrmTraceCodes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // When no row is current, takeItem(-1) returns null and deleting it does nothing; the key
        // is still consumed.
        if (watched == lstCodes && k->key() == Qt::Key_Delete && edtCode->isEnabled()) {
            delete lstCodes->takeItem(lstCodes->currentRow());
            updateCount();
            return true;
        }
        // Ctrl+Enter works from either widget. It accepts only when the dialog is editable, so a
        // read-only dialog closes as rejected.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            if (edtCode->isEnabled())
                accept();
            else
                reject();
            return true;
        }
        // Down moves from the scan box to the list, so a code can be picked and deleted without
        // the mouse.
        if (watched == edtCode && k->key() == Qt::Key_Down) {
            lstCodes->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTraceCodes::updateCount()
{
    // The package total is formatted as a quantity, so a fractional count shows the same way it
    // does on the bill.
    m_count->setText(QStringLiteral("已扫 %1 个，本行共 %2 个包装").arg(lstCodes->count()).arg(formatNumber(m_packages, QtyFormat)));
}
