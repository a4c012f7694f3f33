/*
 * Offers a checklist of a grid's column titles and applies the ticks to column visibility.
 * ChooseGridColumns reads the titles and hidden state from the view. It reuses the TfrmPrintCustom
 * that FindForm returns, or else creates a temporary one. It then fills the dialog through
 * prepare, runs it modally and maps ticks() back to the columns by index.
 */
#include "core/ufrmPrintCustom.h"

#include "core/ufrmShowChild.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

TfrmPrintCustom::TfrmPrintCustom(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPrintCustom"));
    setWindowTitle(QStringLiteral("打印定制"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstColumns"));
    auto mk = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Enter on a focused button presses it; elsewhere Enter confirms.
        b->setAutoDefault(true);
        return b;
    };
    QPushButton* all = mk(QStringLiteral("全选"), "btnSelectAll");
    QPushButton* none = mk(QStringLiteral("全清"), "btnClearAll");
    QPushButton* ok = mk(QStringLiteral("确定"), "btnOK");
    QPushButton* cancel = mk(QStringLiteral("取消"), "btnCancel");
    ok->setDefault(true);
    auto* side = new QVBoxLayout;
    side->addWidget(all);
    side->addWidget(none);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(side);
    resize(320, 360);
    connect(all, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPrintCustom::prepare(const QStringList& titles, const QList<bool>& ticked)
{
    m_list->clear();
    for (int i = 0; i < titles.size(); ++i) {
        auto* it = new QListWidgetItem(titles[i], m_list);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // A missing entry in ticked counts as ticked, so an empty list ticks every line.
        it->setCheckState(ticked.value(i, true) ? Qt::Checked : Qt::Unchecked);
    }
}

QList<bool> TfrmPrintCustom::ticks() const
{
    QList<bool> out;
    for (int i = 0; i < m_list->count(); ++i)
        out << (m_list->item(i)->checkState() == Qt::Checked);
    return out;
}

void TfrmPrintCustom::setAll(bool on)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool ChooseGridColumns(QTableView* grid)
{
    if (!grid || !grid->model())
        return false;
    QAbstractItemModel* m = grid->model();
    QStringList titles;
    QList<bool> visible;
    for (int c = 0; c < m->columnCount(); ++c) {
        titles << m->headerData(c, Qt::Horizontal).toString();
        visible << !grid->isColumnHidden(c);
    }
    // QPointer turns null if the found dialog is destroyed. The unique_ptr owns only a dialog
    // created here and deletes it on return.
    QPointer<TfrmPrintCustom> shared = qobject_cast<TfrmPrintCustom*>(FindForm(QStringLiteral("TfrmPrintCustom")));
    std::unique_ptr<TfrmPrintCustom> own;
    TfrmPrintCustom* dlg = shared.data();
    if (!dlg) {
        own = std::make_unique<TfrmPrintCustom>();
        dlg = own.get();
    }
    dlg->prepare(titles, visible);
    // An already visible dialog is hidden before exec shows it again modally.
    if (dlg->isVisible())
        dlg->hide();
    if (dlg->exec() != QDialog::Accepted)
        return false;
    const QList<bool> t = dlg->ticks();
    // Ticks map by position: for ticks true, false, true, column 1 is hidden and columns 0 and 2
    // are shown.
    for (int c = 0; c < t.size(); ++c)
        grid->setColumnHidden(c, !t[c]);
    return true;
}
