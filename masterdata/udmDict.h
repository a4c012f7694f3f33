#pragma once
// The dictionaries: settlement modes (flat) and the graded departments, areas and drug classes
// (trees, each entry naming its parent by code), and the read-only lists the lookups and report
// filters show.
//
// DictData is one dictionary's editable entries with their rules, shared by the dictionary
// window and its entry dialog; a grid edit and a dialog edit save through the same validation.
// Beyond the plain checks: codes are saved trimmed and compared regardless of case, texts are
// checked against their widths, and a code stays as it is once other rows (bills, master
// records, child entries) use it, so no child or bill is cut off by a rename. Whether an entry
// has children is asked of the database inside the delete transaction, so a child another
// workstation just added is seen.

#include "framework/MDataSet.h"
#include "framework/RowSet.h"
#include "masterdata/MasterKinds.h"

#include <QObject>
#include <QSqlDatabase>
#include <QVariantMap>
#include <memory>

class DictData : public QObject {
    Q_OBJECT
public:
    DictData(md::Dict dict, const QSqlDatabase& db, QObject* parent = nullptr);
    ~DictData() override;

    md::Dict dict() const { return m_dict; }
    const md::DictInfo& info() const { return md::dictInfo(m_dict); }
    bool isTree() const { return info().tree; }
    RowSet& entries() { return *m_entries; }
    QSqlDatabase database() const { return m_db; }

    // Reads every entry again (opening, changing the dictionary, "刷新").
    void open();
    void wire(TMDataSet& mds);

    // Checks and normalises the current entry; throws ValidationError.
    void validateEntry();
    // Whether the current entry's code can no longer be changed.
    bool keyLocked() const;

    // ---- trees ----
    // The parent a new entry gets, remembered for a series of entries typed one after another.
    struct Parent {
        QString code;     // empty: a root
        qint64 id = 0;    // 0 when there is no such entry
        QString name;
    };
    Parent parent() const { return m_parent; }
    // "新增下级": the current entry becomes the parent (a root in an empty dictionary).
    void prepareChild();
    // "新增同级" and "更改": the current entry's parent.
    void prepareSibling();
    // Appends an entry under the remembered parent. False when the set cannot append now.
    bool appendEntry();

    // "删除" in the tree window: refuses an entry with children ("已有下级，不能删除!", "删除失败"),
    // asks the delete question, then deletes inside a transaction that checks the children
    // again. True when the entry was deleted.
    bool deleteTreeEntry();

private:
    Parent parentOfCode(const QString& code) const;

    md::Dict m_dict;
    QSqlDatabase m_db;
    std::unique_ptr<RowSet> m_entries;
    Parent m_parent;
};

namespace md {

// One node of a dictionary tree, in display order (every node after its parent).
struct TreeNode {
    qint64 id = 0;
    QString code;
    QString name;
    qint64 parentId = 0;   // 0 for a root
    int level = 1;         // 1 for a root
};

struct TreeEntry {
    qint64 id;
    QString code;
    QString name;
    QString parentCode;
};

// Builds the tree: roots are the entries whose parent code matches no other entry; children
// follow their parents, siblings by code. An entry that cannot be placed below its parent - one
// of a cycle of parents, or deeper than maxLevel - is shown as a root, so every entry stays
// visible and can be corrected. Codes are matched trimmed and regardless of case.
QList<TreeNode> buildTree(const QList<TreeEntry>& entries, int maxLevel = 7);
QList<TreeEntry> treeEntries(const RowSet& set, const DictInfo& dict);

// ---- read-only lists for lookups and report filters (column names as in the schema) ----
// The tree list of a graded dictionary: ID, code, name, ParentNo, L1..L6, L, Display, Belong,
// ordered by Belong (every entry after its parent).
QList<QVariantMap> treeList(const QSqlDatabase& db, Dict dict);
// The SELECT of the tree list (for a lookup box: key the code column, show Display).
QString treeListSql(Dict dict);
// The stores to choose from in a lookup column: StoreNo, StoreName.
QString storeListSql();
// The same preceded by a row with an empty code and the name and display "<全部>".
QList<QVariantMap> allTreeList(const QSqlDatabase& db, Dict dict);
// The stores preceded by a row with an empty StoreNo and the StoreName "<全部>".
QList<QVariantMap> allStoreList(const QSqlDatabase& db);
// Settlement modes by code.
QList<QVariantMap> payModeList(const QSqlDatabase& db);

// The small fixed code lists of the bills (ID, Display).
enum class FixedList { BuyPayType, SalePayType, BuyRefundMode, SaleRefundMode, StopState };
QList<QPair<int, QString>> fixedList(FixedList list);
// The same as one SELECT giving ID and Display, ordered by ID (constants only).
QString fixedListSql(FixedList list);

inline const QString kAllText = QStringLiteral("<全部>");
inline const QString kHasChildren = QStringLiteral("已有下级，不能删除!");
inline const QString kDeleteFailedCaption = QStringLiteral("删除失败");
inline const QString kDeleteBusy = QStringLiteral("删除数据时,数据正被其他用户使用,请稍后重试！");
inline const QString kDeleteQuestion = QStringLiteral("删除的数据将不能恢复，真的删除？");
inline const QString kDeleteQuestionCaption = QStringLiteral("删除询问");

} // namespace md
