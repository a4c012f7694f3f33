/*
 * Shows one checklist tab per rights::tabs() entry for a single operator. Items are ticked when
 * their position is in what rights::granted finds in the stored rights. Each item keeps its
 * position under kPositionRole. onOk gathers the ticked positions from every tab, passes them with
 * the rights read at construction to rights::build, and saves the result through
 * operators::saveRights.
 */
#include "core/ufrmRights.h"

#include "core/DbError.h"
#include "core/Operators.h"
#include "core/Rights.h"
#include "core/uPublic_Var.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Item data role under which each list item stores its rights position.
constexpr int kPositionRole = Qt::UserRole + 1;
}

TfrmRights::TfrmRights(const QSqlDatabase& db, qint64 operId, const QString& account, QWidget* parent)
    : QDialog(parent), m_db(db), m_id(operId)
{
    setObjectName(QStringLiteral("TfrmRights"));
    setWindowTitle(QStringLiteral("授权"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // On a DbError, m_old keeps its default value, and the ticks follow whatever rights::granted
    // makes of that value.
    try {
        m_old = operators::rightsOf(db, operId);
    } catch (const DbError& e) {
        qWarning("rights: %s", qPrintable(e.detail()));
    }
    const QSet<int> granted = rights::granted(m_old);

    auto* who = new QLabel(QStringLiteral("操作员：") + account, this);
    who->setObjectName(QStringLiteral("lblAccount"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabRights"));
    int t = 0;
    for (const rights::Tab& tab : rights::tabs()) {
        auto* list = new QListWidget(m_tabs);
        list->setObjectName(QStringLiteral("lstRights%1").arg(t++));
        for (const rights::Item& item : tab.items) {
            auto* it = new QListWidgetItem(item.caption, list);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            it->setCheckState(granted.contains(item.position) ? Qt::Checked : Qt::Unchecked);
            it->setData(kPositionRole, item.position);
        }
        m_lists << list;
        m_tabs->addTab(list, tab.caption);
    }

    auto mk = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With no auto-default button, Enter presses none of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* all = mk(QStringLiteral("全选"), "btnSelectAll");
    QPushButton* none = mk(QStringLiteral("全清"), "btnClearAll");
    QPushButton* ok = mk(QStringLiteral("确定"), "btnOK");
    QPushButton* cancel = mk(QStringLiteral("取消"), "btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(who);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(420, 380);

    connect(all, &QPushButton::clicked, this, [this] { setAllOnVisibleTab(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAllOnVisibleTab(false); });
    connect(ok, &QPushButton::clicked, this, &TfrmRights::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmRights::setAllOnVisibleTab(bool on)
{
    // value() returns null for index -1, when there is no tab, and the call then does nothing.
    // Only the visible tab's items change.
    QListWidget* list = m_lists.value(m_tabs->currentIndex());
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmRights::onOk()
{
    // Ticks come from every tab, not just the visible one. A position that appears on two tabs
    // counts once because the set removes duplicates.
    QSet<int> ticked;
    for (QListWidget* list : m_lists)
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                ticked.insert(list->item(i)->data(kPositionRole).toInt());
    // If saving fails, the dialog stays open.
    if (operators::saveRights(m_db, m_id, rights::build(m_old, ticked), CurrentRights))
        accept();
}
