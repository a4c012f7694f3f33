/*
 * Edits the tree dictionaries offered in the combo (departments, areas, drug classes) as a tree
 * view over one DictData. TZtDBTreeView is built once from md::buildTree and afterwards patched
 * node by node through row ids, so a save or delete does not rebuild it. Choosing a node locates
 * its entry in the entry set. The new and change buttons first call prepareChild or
 * prepareSibling; runDialog then appends a row when adding and runs TfrmDictGradeDlg, whose commit
 * callback puts each saved entry into the tree under the parent the series began with. Deleting
 * locates the node's entry and drops the node only when deleteTreeEntry succeeds.
 */
#include "masterdata/ufrmDictGrade.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/udmSys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// ============================================================================ TZtDBTreeView

TZtDBTreeView::TZtDBTreeView(QWidget* parent) : QTreeWidget(parent)
{
    // One text column without a header; the tree itself is never edited, entries change only
    // through the dialog.
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TZtDBTreeView::build(const QList<md::TreeNode>& nodes)
{
    // Parents must come before their children in nodes: an entry whose parentId has no node yet
    // becomes a top-level node. A repeated id replaces the earlier one in the hash, so later
    // children hang under the later node.
    clear();
    QHash<qint64, QTreeWidgetItem*> items;
    for (const md::TreeNode& n : nodes) {
        QTreeWidgetItem* parent = items.value(n.parentId);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, n.name);
        item->setData(0, Qt::UserRole, n.id);
        items.insert(n.id, item);
    }
    expandAll();
}

QTreeWidgetItem* TZtDBTreeView::nodeOf(qint64 id) const
{
    // A linear walk over every item; the first item carrying the id wins, and the const_cast is
    // needed because the iterator takes a non-const tree.
    QTreeWidgetItemIterator it(const_cast<TZtDBTreeView*>(this));
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toLongLong() == id)
            return *it;
    return nullptr;
}

// A null item gives id 0, which putNode also takes as no parent.
qint64 TZtDBTreeView::idOf(const QTreeWidgetItem* item) const { return item ? item->data(0, Qt::UserRole).toLongLong() : 0; }

void TZtDBTreeView::putNode(qint64 id, const QString& text, qint64 parentId)
{
    // An existing node is only renamed and stays under its present parent, whatever parentId says.
    if (QTreeWidgetItem* existing = nodeOf(id)) {
        existing->setText(0, text);
        return;
    }
    // parentId 0, or a parent not in the tree, makes a top-level node.
    QTreeWidgetItem* parent = parentId ? nodeOf(parentId) : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, Qt::UserRole, id);
    if (parent)
        parent->setExpanded(true);
    // Making the new node current also locates its entry, through TfrmDictGrade's
    // currentItemChanged handler.
    setCurrentItem(item);
}

void TZtDBTreeView::removeNode(qint64 id)
{
    // Deleting a tree item deletes its child items with it; an unknown id yields nullptr and
    // deletes nothing.
    delete nodeOf(id);
}

// ============================================================================ entry dialog

TfrmDictGradeDlg::TfrmDictGradeDlg(DictData& data, QWidget* parent) : TfrmDictEntryDlg(data, parent)
{
    setObjectName(QStringLiteral("frmDictGradeDlg"));
    setWindowTitle(QStringLiteral("<") + data.info().caption + QStringLiteral("> 批量添加"));
    // The parent's name is read once, so it stays fixed for the whole series typed in this dialog.
    lblParent = new QLabel(data.parent().name, pnlFields);
    lblParent->setObjectName(QStringLiteral("lblParent"));
    fieldsLayout->addRow(QStringLiteral("从属于"), lblParent);
}

// ============================================================================ TfrmDictGrade

TfrmDictGrade::TfrmDictGrade(md::Dict dict, const QSqlDatabase& db, QWidget* parent)
    : QWidget(parent), m_db(db.isValid() ? db : (dmSys ? dmSys->cnn() : QSqlDatabase()))
{
    setObjectName(QStringLiteral("frmDictGrade"));
    setWindowTitle(QStringLiteral("分级字典"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择字典:"), this));
    cboDict = new QComboBox(this);
    cboDict->setObjectName(QStringLiteral("cboDict"));
    for (md::Dict d : {md::Dict::Dept, md::Dict::Area, md::Dict::PdtCls})
        cboDict->addItem(md::dictInfo(d).caption, int(d));
    // Set before currentIndexChanged is connected, so this does not trigger reload; open(dict)
    // below loads the dictionary. A dict not in the combo leaves index -1.
    cboDict->setCurrentIndex(cboDict->findData(int(dict)));
    top->addWidget(cboDict, 1);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    pgcDict = new QTabWidget(this);
    pgcDict->setObjectName(QStringLiteral("pgcDict"));
    // Created without a parent; addTab gives it one.
    tvDict = new TZtDBTreeView;
    tvDict->setObjectName(QStringLiteral("tvDict"));
    pgcDict->addTab(tvDict, QStringLiteral("字典编辑"));
    body->addWidget(pgcDict, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnNewSibling = button("btnNewSibling", QStringLiteral("新增同级"));
    btnNewChild = button("btnNewChild", QStringLiteral("新增下级"));
    btnModify = button("btnModify", QStringLiteral("更改"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnRefresh = button("btnRefresh", QStringLiteral("刷新"));
    btnClose = button("btnClose", QStringLiteral("关闭"));
    buttons->addStretch(1);
    body->addLayout(buttons);
    v->addLayout(body, 1);

    connect(btnNewSibling, &QPushButton::clicked, this, &TfrmDictGrade::newSibling);
    connect(btnNewChild, &QPushButton::clicked, this, &TfrmDictGrade::newChild);
    connect(btnModify, &QPushButton::clicked, this, &TfrmDictGrade::modify);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmDictGrade::remove);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmDictGrade::reload);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cboDict, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    // Choosing a node makes its entry the current one.
    connect(tvDict, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        // m_data is checked because it stays null until the first open.
        if (cur && m_data)
            m_data->entries().locate(QStringLiteral("ID"), tvDict->idOf(cur));
    });

    open(dict);
    resize(460, 420);
}

TfrmDictGrade::~TfrmDictGrade() = default;

void TfrmDictGrade::open(md::Dict dict)
{
    // The old DictData is freed here; the tree holds only ids and is rebuilt from the new set
    // below.
    m_data = std::make_unique<DictData>(dict, m_db);
    try {
        // A failed read is reported, and the tree is built from whatever entries there are.
        m_data->open();
    } catch (const DbError& e) {
        ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
    }
    tvDict->build(md::buildTree(md::treeEntries(m_data->entries(), m_data->info()), tvDict->MaxLevel));
    // Selecting the first root locates its entry, so the buttons start on an existing entry.
    if (tvDict->topLevelItemCount() > 0)
        tvDict->setCurrentItem(tvDict->topLevelItem(0));
}

void TfrmDictGrade::reload() { open(md::Dict(cboDict->currentData().toInt())); }

void TfrmDictGrade::runDialog(bool append)
{
    // A refused append opens no dialog.
    if (append && !m_data->appendEntry())
        return;
    TfrmDictGradeDlg dlg(*m_data, this);
    dlg.setConnection(m_db);
    // Each saved entry shows in the tree at once, under the parent the series was started with.
    dlg.MDataSet1->AfterCommit = [this](TMDataSet&) {
        RowSet& s = m_data->entries();
        tvDict->putNode(s.value(QStringLiteral("ID")).toLongLong(), s.value(m_data->info().nameColumn).toString(),
                        m_data->parent().id);
    };
    dlg.exec();
    // A row left unsaved when the dialog closes is undone through the dialog's buffer.
    if (m_data->entries().hasPendingChanges())
        dlg.MDataSet1->Undo();
}

void TfrmDictGrade::newChild()
{
    // Called before runDialog appends, so the new row is made after whatever prepareChild sets up.
    m_data->prepareChild();
    runDialog(true);
}

void TfrmDictGrade::newSibling()
{
    m_data->prepareSibling();
    runDialog(true);
}

void TfrmDictGrade::modify()
{
    // Needs an entry and a chosen node; the dialog edits the entry set's current row.
    if (m_data->entries().isEmpty() || !tvDict->currentItem())
        return;
    // data.parent(), read by the dialog's label and the commit callback, is whatever
    // prepareSibling leaves it; runDialog(false) appends no row.
    m_data->prepareSibling();
    runDialog(false);
}

void TfrmDictGrade::remove()
{
    QTreeWidgetItem* item = tvDict->currentItem();
    if (!item)
        return;
    const qint64 id = tvDict->idOf(item);
    // The set is put on the node's entry before deleteTreeEntry; an id with no entry deletes
    // nothing.
    if (!m_data->entries().locate(QStringLiteral("ID"), id))
        return;
    // The node, and any child nodes with it, leaves the tree only when deleteTreeEntry reports
    // success.
    if (m_data->deleteTreeEntry())
        tvDict->removeNode(id);
}
