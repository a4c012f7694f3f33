/*
 * Backs the dictionary window and the pick lists built from dictionaries. DictData keeps one
 * immediate-mode row set over a dictionary table that shows only the code and name columns. Before
 * each save it checks the entry: code and name filled in and within their column widths, code
 * unique, and neither the code nor a licence kind's name changed while other rows use it. For
 * graded dictionaries, prepareChild or prepareSibling picks the parent that the new-record hook
 * copies into ParentNo, so one of them should run before appendEntry. buildTree orders saved
 * entries into depth-first nodes with levels, and the list functions read tree views, stores, pay
 * modes and fixed choices as rows or SQL, some with a leading "all" row.
 */
#include "masterdata/udmDict.h"

#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Settings.h"
#include "core/Transaction.h"
#include "stock/LicenseRule.h"
#include "schema/SchemaDef.h"

#include <QHash>
#include <algorithm>

using namespace md;

namespace {

const QString kId = QStringLiteral("ID");
const QString kParentNo = QStringLiteral("ParentNo");
const QString kCodeLabel = QStringLiteral("编号");
const QString kNameLabel = QStringLiteral("名称");

// Whether licences or the licence requirement of the settings name the licence kind.
bool licenseKindInUse(const QSqlDatabase& db, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return false;
    if (sql::hasRows(db, QStringLiteral("SELECT 1 FROM TF_License WHERE LicenseKind = ? LIMIT 1"), {n}))
        return true;
    const settings::Controls c = settings::controls(db);
    for (const QString& need : {c.needProvider, c.needClient})
        for (const QStringList& group : settings::licenseNeed(need, {n}))
            if (group.contains(n))
                return true;
    return false;
}

// A null ID marks a row not yet saved and gives 0, which the callers treat as a new entry.
qint64 idOf(const RowSet& s)
{
    const QVariant v = s.value(kId);
    return v.isNull() ? 0 : v.toLongLong();
}

} // namespace

DictData::DictData(Dict dict, const QSqlDatabase& db, QObject* parent) : QObject(parent), m_dict(dict), m_db(db)
{
    const DictInfo& d = info();
    m_entries = std::make_unique<RowSet>(d.table, RowSet::Mode::Immediate);
    m_entries->setOrder({d.codeColumn});
    // Every stored column is hidden first, so only the code and name made visible below appear in
    // the list.
    for (int c = 0; c < m_entries->storedColumnCount(); ++c)
        m_entries->fieldRef(m_entries->columnName(c)).visible = false;
    FieldDef& code = m_entries->fieldRef(d.codeColumn);
    code.label = kCodeLabel;
    code.visible = true;
    code.width = 80;
    FieldDef& name = m_entries->fieldRef(d.nameColumn);
    name.label = kNameLabel;
    name.visible = true;
    name.width = 200;
    if (d.tree) {
        m_entries->fieldRef(kParentNo).label = QStringLiteral("从属于");
        // The hook fills ParentNo from m_parent, which prepareChild or prepareSibling set just
        // before the append; with neither, the code left from the last call is used.
        m_entries->onNewRecord = [this](RowSet& s) { s.setValue(kParentNo, m_parent.code); };
    }
}

DictData::~DictData() = default;

void DictData::open() { m_entries->open(m_db); }

void DictData::wire(TMDataSet& mds)
{
    mds.link(m_entries.get(), info().codeColumn);
    mds.DuplicateMessage = QStringLiteral("编号不能重复!");
    mds.Validate = [this](TMDataSet&) { validateEntry(); };
    // The dictionary window wires one buffer to each dictionary it turns to: no other's hook stays.
    mds.BeforeDelete = nullptr;
    // Only licence kinds get a delete check. It reads the stored name by ID rather than the edited
    // one and refuses when it is in use. An unsaved row (null ID) passes.
    if (m_dict == Dict::LicenseKind)
        mds.BeforeDelete = [this](TMDataSet&) {
            const QVariant id = m_entries->value(kId);
            if (id.isNull())
                return;
            const QString name =
                sql::scalar(m_db, QStringLiteral("SELECT LicenseKindName FROM TD_LicenseKind WHERE ID = ?"), {id}).toString();
            if (licenseKindInUse(m_db, name))
                throw BusinessError(QStringLiteral("该证照类别已被证照或证照效期检查的设置使用,不能删除!"));
        };
}

void DictData::validateEntry()
{
    const DictInfo& d = info();
    RowSet& s = *m_entries;
    // The trimmed code is written back so the saved value is the one checked below; a null code is
    // left null.
    const QVariant raw = s.value(d.codeColumn);
    const QString code = raw.toString().trimmed();
    if (!raw.isNull() && code != raw.toString())
        s.setValue(d.codeColumn, code);

    // The emptiness checks are thrown on their own before the width checks, so a blank entry
    // reports only the blank fields.
    ValidationMessages m;
    m.check(code.isEmpty(), QStringLiteral("编号不能为空!"));
    m.check(s.value(d.nameColumn).toString().trimmed().isEmpty(), QStringLiteral("名称不能为空!"));
    m.throwIfAny();

    const int codeWidth = textWidth(d.table, d.codeColumn);
    const int nameWidth = textWidth(d.table, d.nameColumn);
    // The code's width is measured trimmed, while the name's is measured as typed: with a width of
    // 10, "  ABCDEFGHIJ" passes as a code but would fail as a name.
    if (code.size() > codeWidth)
        m.add(tooLongMsg(kCodeLabel, codeWidth));
    if (s.value(d.nameColumn).toString().size() > nameWidth)
        m.add(tooLongMsg(kNameLabel, nameWidth));
    if (d.tree) {
        const int parentWidth = textWidth(d.table, kParentNo);
        if (s.value(kParentNo).toString().trimmed().size() > parentWidth)
            m.add(tooLongMsg(QStringLiteral("从属于"), parentWidth));
    }
    m.throwIfAny();

    // The entry's own ID is excluded from the duplicate check. A new entry has ID 0, so it is
    // compared against every stored row.
    const qint64 id = idOf(s);
    if (sql::hasRows(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE ID <> ? AND %2").arg(d.table, Dialect::of(m_db).codeEquals(d.codeColumn)),
                     {id, code}))
        throw ValidationError(QStringLiteral("编号不能重复!"));

    // Only a saved entry can change its code. The old code is read from the database and the
    // change is refused when codeInUse finds a reference, the entry's own row aside.
    if (id != 0) {
        const QVariant stored =
            sql::scalar(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(d.codeColumn, d.table), {id});
        if (stored.isValid() && stored.toString() != code && codeInUse(m_db, d.table, stored.toString(), id))
            throw ValidationError(codeInUseMsg(kCodeLabel));
        if (m_dict == Dict::LicenseKind) {
            const QString name =
                sql::scalar(m_db, QStringLiteral("SELECT LicenseKindName FROM TD_LicenseKind WHERE ID = ?"), {id}).toString();
            // Names are compared trimmed, so adding blanks is no rename. A rename is refused only
            // when the old name is in use.
            if (name.trimmed() != s.value(d.nameColumn).toString().trimmed() && licenseKindInUse(m_db, name))
                throw ValidationError(QStringLiteral("该证照类别已被证照或证照效期检查的设置使用,名称不能更改!"));
        }
    }
    // The licence requirement of the settings separates kinds by commas.
    if (m_dict == Dict::LicenseKind && s.value(d.nameColumn).toString().contains(QLatin1Char(',')))
        throw ValidationError(QStringLiteral("证照类别的名称不能含有逗号!"));
    // Licence kind names must be unique by their trimmed value, compared exactly in SQL.
    if (m_dict == Dict::LicenseKind
        && sql::hasRows(m_db, QStringLiteral("SELECT 1 FROM TD_LicenseKind WHERE ID <> ? AND LicenseKindName = ?"),
                        {id, s.value(d.nameColumn).toString().trimmed()}))
        throw ValidationError(QStringLiteral("名称不能重复!"));
}

// This is true when the current saved row's original code, before any unsaved edit, is in use, so
// the window can lock the code field. An inactive or empty set, or an inserted row, gives false.
bool DictData::keyLocked() const
{
    const RowSet& s = *m_entries;
    if (!s.isActive() || s.isEmpty() || s.rowStatus(s.current()) == RowSet::RowStatus::Inserted)
        return false;
    const int col = s.indexOf(info().codeColumn);
    return codeInUse(m_db, info().table, s.originalValue(s.current(), col).toString(), s.value(kId));
}

// p.code keeps the code as given while the lookup uses the trimmed code. When the code is blank or
// not found, id and name keep Parent's defaults.
DictData::Parent DictData::parentOfCode(const QString& code) const
{
    Parent p;
    p.code = code;
    const QString key = code.trimmed();
    if (key.isEmpty())
        return p;
    const DictInfo& d = info();
    QSqlQuery q = sql::exec(
        m_db, QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3").arg(d.nameColumn, d.table, Dialect::of(m_db).codeEquals(d.codeColumn)), {key});
    if (q.next()) {
        p.id = q.value(0).toLongLong();
        p.name = q.value(1).toString();
    }
    return p;
}

void DictData::prepareChild()
{
    m_parent = {};
    const RowSet& s = *m_entries;
    if (!s.isActive() || s.isEmpty())
        return;
    m_parent.code = s.value(info().codeColumn).toString().trimmed();
    m_parent.id = idOf(s);
    // The name is read from the database by ID, so unsaved edits to the parent's name are not
    // shown. For an unsaved current row the ID is 0 and the lookup finds nothing.
    m_parent.name = sql::scalar(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(info().nameColumn, info().table),
                                {m_parent.id})
                        .toString();
}

void DictData::prepareSibling()
{
    m_parent = {};
    const RowSet& s = *m_entries;
    if (!s.isActive() || s.isEmpty())
        return;
    // The new row gets the same parent as the current entry; an entry at the top has a blank
    // ParentNo and gives an empty parent.
    m_parent = parentOfCode(s.value(kParentNo).toString().trimmed());
}

bool DictData::appendEntry() { return m_entries->append(); }

bool DictData::deleteTreeEntry()
{
    RowSet& s = *m_entries;
    if (!s.isActive() || s.isEmpty())
        return false;
    const DictInfo& d = info();
    const qint64 id = idOf(s);
    // Returns true when the entry is deleted or dropped, and false otherwise after the user has
    // been told why.
    if (id == 0) {   // never saved: only dropped
        s.cancel();
        return true;
    }
    // A child is any other row whose ParentNo equals the stored, trimmed code. The entry itself is
    // excluded, so a self-parented entry can still be deleted.
    const QString childSql =
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND ID <> ? LIMIT 1").arg(d.table, Dialect::of(m_db).textEquals(kParentNo));
    auto storedCode = [&] {
        return sql::scalar(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(d.codeColumn, d.table), {id}).toString().trimmed();
    };
    try {
        if (sql::hasRows(m_db, childSql, {storedCode(), id})) {
            ShowMsg(kHasChildren, kDeleteFailedCaption, MsgIcon::Warning);
            return false;
        }
    } catch (const DbError& e) {
        qWarning("children check: %s", e.what());
        ShowMsg(kDeleteBusy, kDeleteFailedCaption, MsgIcon::Error);
        return false;
    }
    // The first check runs before the question so the user is not asked about an entry that cannot
    // go.
    if (!AskYesNo(kDeleteQuestion, kDeleteQuestionCaption, true))
        return false;
    bool hasChildren = false;
    try {
        WriteTransaction tx(m_db);
        // Asked again under the writer lock: a child added meanwhile by another workstation counts.
        if (sql::hasRows(m_db, childSql, {storedCode(), id})) {
            hasChildren = true;
            tx.rollback();
        } else {
            s.deleteCurrentIn(m_db);
            tx.commit();
        }
    } catch (const std::exception& e) {
        qWarning("tree delete: %s", e.what());
        try {
            // The set is reopened to match the database after the failed write. A failure here is
            // ignored so that the message below still shows.
            s.reopen();
        } catch (const std::exception&) {
        }
        ShowMsg(kDeleteBusy, kDeleteFailedCaption, MsgIcon::Error);
        return false;
    }
    if (hasChildren) {
        ShowMsg(kHasChildren, kDeleteFailedCaption, MsgIcon::Warning);
        return false;
    }
    return true;
}

// ============================================================================ trees

QList<TreeEntry> md::treeEntries(const RowSet& set, const DictInfo& dict)
{
    QList<TreeEntry> out;
    const int idCol = set.indexOf(kId);
    const int codeCol = set.indexOf(dict.codeColumn);
    const int nameCol = set.indexOf(dict.nameColumn);
    const int parentCol = set.indexOf(kParentNo);
    for (int r = 0; r < set.count(); ++r) {
        const QVariant id = set.value(r, idCol);
        if (id.isNull())
            continue;   // not saved yet
        out.append({id.toLongLong(), set.value(r, codeCol).toString(), set.value(r, nameCol).toString(),
                    parentCol >= 0 ? set.value(r, parentCol).toString() : QString()});
    }
    return out;
}

QList<TreeNode> md::buildTree(const QList<TreeEntry>& entries, int maxLevel)
{
    // Codes are compared trimmed and upper-cased. After the stable sort, the first entry of a
    // duplicated code wins the byCode slot, and its twins can only be roots or children of others.
    auto key = [](const QString& code) { return code.trimmed().toUpper(); };
    QList<int> order(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(entries[a].code) < key(entries[b].code); });

    QHash<QString, int> byCode;
    for (int i : order)
        if (!byCode.contains(key(entries[i].code)))
            byCode.insert(key(entries[i].code), i);
    QHash<int, QList<int>> children;   // parent index -> children in code order
    QList<int> roots;
    for (int i : order) {
        const auto it = byCode.constFind(key(entries[i].parentCode));
        // An entry is a root when its parent code is blank, unknown, or its own code.
        if (key(entries[i].parentCode).isEmpty() || it == byCode.constEnd() || it.value() == i)
            roots << i;
        else
            children[it.value()] << i;
    }

    QList<TreeNode> out;
    QVector<bool> placed(entries.size(), false);
    // Depth-first from a node; children deeper than maxLevel wait for the second pass.
    std::function<void(int, qint64, int)> place = [&](int i, qint64 parentId, int level) {
        placed[i] = true;
        out.append({entries[i].id, entries[i].code, entries[i].name, parentId, level});
        // At maxLevel the children are left unplaced. For example, with maxLevel 2 and A ← B ← C:
        // A is placed at level 1 and B at level 2 under A, while C waits.
        if (level >= maxLevel)
            return;
        for (int c : children.value(i))
            if (!placed[c])
                place(c, entries[i].id, level + 1);
    };
    for (int r : roots)
        if (!placed[r])
            place(r, 0, 1);
    // Whatever is left hangs in a cycle of parents or too deep: shown as roots, in code order.
    for (int i : order)
        if (!placed[i])
            place(i, 0, 1);
    return out;
}

// ============================================================================ lists

namespace {

// The columns and table are put into the SQL as given; the callers here pass only schema view
// names or constants.
QList<QVariantMap> readRows(const QSqlDatabase& db, const QStringList& columns, const QString& from, const QString& orderBy)
{
    QList<QVariantMap> out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(QLatin1Char(',')), from, orderBy));
    while (q.next()) {
        QVariantMap m;
        for (int i = 0; i < columns.size(); ++i)
            m.insert(columns[i], q.value(i));
        out << m;
    }
    return out;
}

} // namespace

QString md::treeListSql(Dict dict)
{
    // Gives an empty string when findView returns no view for the dictionary's treeView. Otherwise
    // the rows are ordered by Belong.
    const schema::View* v = schema::findView(dictInfo(dict).treeView);
    if (!v)
        return {};
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY Belong").arg(v->columns.join(QLatin1Char(',')), v->name);
}

QList<QVariantMap> md::treeList(const QSqlDatabase& db, Dict dict)
{
    const DictInfo& d = dictInfo(dict);
    const schema::View* v = schema::findView(d.treeView);
    if (!v)
        return {};
    return readRows(db, v->columns, v->name, QStringLiteral("Belong"));
}

QList<QVariantMap> md::allTreeList(const QSqlDatabase& db, Dict dict)
{
    const DictInfo& d = dictInfo(dict);
    const schema::View* v = schema::findView(d.treeView);
    if (!v)
        return {};
    // The leading "all" row has empty strings in every view column, ID 0, L 0, and kAllText as
    // name and display.
    QVariantMap all;
    for (const QString& c : v->columns)
        all.insert(c, QString());
    all.insert(kId, 0);
    all.insert(QStringLiteral("L"), 0);
    all.insert(d.nameColumn, kAllText);
    all.insert(QStringLiteral("Display"), kAllText);
    return QList<QVariantMap>{all} + treeList(db, dict);
}

QList<QVariantMap> md::allStoreList(const QSqlDatabase& db)
{
    const QStringList cols = {kId, QStringLiteral("StoreNo"), QStringLiteral("StoreName"), QStringLiteral("StoreAddr"),
                              QStringLiteral("StoreNote")};
    // Same leading "all" row as allTreeList, over the fixed store columns, followed by the stores
    // ordered by StoreNo.
    QVariantMap all;
    for (const QString& c : cols)
        all.insert(c, QString());
    all.insert(kId, 0);
    all.insert(QStringLiteral("StoreName"), kAllText);
    return QList<QVariantMap>{all} + readRows(db, cols, QStringLiteral("TF_Store"), QStringLiteral("StoreNo"));
}

QList<QVariantMap> md::payModeList(const QSqlDatabase& db)
{
    return readRows(db, {kId, QStringLiteral("PayModeNo"), QStringLiteral("PayModeName")}, QStringLiteral("TD_PayMode"),
                    QStringLiteral("PayModeNo"));
}

QList<QPair<int, QString>> md::fixedList(FixedList list)
{
    // Pay types are numbered from 1 and refund modes and stop states from 0. A value outside the
    // switch gives an empty list.
    switch (list) {
    case FixedList::BuyPayType: return {{1, QStringLiteral("应付款")}, {2, QStringLiteral("预付转应付")}};
    case FixedList::SalePayType: return {{1, QStringLiteral("应收款")}, {2, QStringLiteral("预收转应收")}};
    case FixedList::BuyRefundMode:
        return {{0, QStringLiteral("冲应付")}, {1, QStringLiteral("转预付")}, {2, QStringLiteral("退现款")}};
    case FixedList::SaleRefundMode:
        return {{0, QStringLiteral("冲应收")}, {1, QStringLiteral("转预收")}, {2, QStringLiteral("退现款")}};
    case FixedList::StopState: return {{0, QStringLiteral("正常")}, {1, QStringLiteral("中止")}};
    }
    return {};
}

QString md::fixedListSql(FixedList list)
{
    // Each pair becomes a one-row SELECT, with the CAST giving Display one text type in every
    // branch. For StopState the result is "SELECT 0 AS ID, CAST('正常' AS VARCHAR(20)) AS Display
    // UNION ALL SELECT 1 … ORDER BY ID".
    QStringList parts;
    for (const auto& [id, text] : fixedList(list))
        // Constants of this file only; none contains a quote.
        parts << QStringLiteral("SELECT %1 AS ID, CAST('%2' AS VARCHAR(20)) AS Display").arg(id).arg(text);
    return parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY ID");
}

QString md::storeListSql() { return QStringLiteral("SELECT StoreNo, StoreName FROM TF_Store ORDER BY StoreNo"); }
