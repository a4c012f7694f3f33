#pragma once
// "分级字典": departments, areas and drug classes as trees, with "新增同级", "新增下级",
// "更改", "删除", and the entry dialog that types a series of entries under one parent.

#include "masterdata/ufrmDictConst.h"

#include <QTreeWidget>

// A read-only tree over a dictionary's entries: one node per entry carrying its row id; nodes
// are added, renamed and removed by id without rebuilding.
class TZtDBTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TZtDBTreeView(QWidget* parent = nullptr);
    int MaxLevel = 7;

    void build(const QList<md::TreeNode>& nodes);
    QTreeWidgetItem* nodeOf(qint64 id) const;
    qint64 idOf(const QTreeWidgetItem* item) const;
    // Adds a node for id under the node of parentId (a root when there is none), or renames it
    // when a node for id exists.
    void putNode(qint64 id, const QString& text, qint64 parentId);
    void removeNode(qint64 id);
};

class TfrmDictGradeDlg : public TfrmDictEntryDlg {
    Q_OBJECT
public:
    TfrmDictGradeDlg(DictData& data, QWidget* parent = nullptr);
    QLabel* lblParent;   // "从属于": the parent's name
};

class TfrmDictGrade : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDictGrade(md::Dict dict = md::Dict::Dept, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmDictGrade() override;

    DictData& data() { return *m_data; }
    QComboBox* cboDict;
    QTabWidget* pgcDict;
    TZtDBTreeView* tvDict;
    QPushButton *btnNewSibling, *btnNewChild, *btnModify, *btnDelete, *btnRefresh, *btnClose;

    void newSibling();
    void newChild();
    void modify();
    void remove();
    void reload();

private:
    void open(md::Dict dict);
    void runDialog(bool append);
    QSqlDatabase m_db;
    std::unique_ptr<DictData> m_data;
};
