/*
 * Builds a modal dialog for picking stores. Each store from stockview::allStores becomes a
 * checkable list item labelled with its number and name, and the number is also kept under
 * Qt::UserRole. The select-all and clear-all buttons tick or untick every row through tickAll.
 * accept collects the ticked numbers in list order and lets stockview::checkStoreChoice judge how
 * many there are: a message keeps the dialog open, and no message stores the numbers in m_result.
 * reject empties m_result, so result() reads empty after a cancel.
 */
#include "stock/ufrmStoreSelect.h"

#include "core/MessageSink.h"
#include "stock/StockView.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmStoreSelect::TfrmStoreSelect(const QSqlDatabase& db, QWidget* parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("frmStoreSelect"));
    setWindowTitle(QStringLiteral("选择仓库"));
    m_list->setObjectName(QStringLiteral("lstStores"));
    for (const stockview::StoreInfo& s : stockview::allStores(db)) {
        auto* item = new QListWidgetItem(s.storeNo + QStringLiteral("  ") + s.storeName, m_list);
        // accept reads the number from here, so it never has to split the label text.
        item->setData(Qt::UserRole, s.storeNo);
        // Adding the checkable flag and setting an explicit state makes Qt draw a checkbox on each
        // row.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* all = new QPushButton(QStringLiteral("全选"), this);
    auto* none = new QPushButton(QStringLiteral("全清"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    all->setObjectName(QStringLiteral("btnSelectAll"));
    none->setObjectName(QStringLiteral("btnClearAll"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfrmStoreSelect::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmStoreSelect::reject);   // Esc rejects as well
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(320, 400);
}

void TfrmStoreSelect::tickAll(bool on)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmStoreSelect::accept()
{
    QStringList ticked;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            ticked << m_list->item(i)->data(Qt::UserRole).toString();
    // Only the count is judged. An empty message means the choice stands.
    const QString problem = stockview::checkStoreChoice(int(ticked.size()));
    if (!problem.isEmpty()) {
        ShowMsg(problem, stockview::kStoreChoiceCaption);
        // Returning without QDialog::accept keeps the dialog open, and m_result keeps whatever it
        // held before.
        return;
    }
    m_result = ticked;
    QDialog::accept();
}

void TfrmStoreSelect::reject()
{
    // Clearing here means a dialog that was accepted before and then cancelled never hands back
    // the old choice.
    m_result.clear();
    QDialog::reject();
}
