// Dictionaries on both engines: entry rules (a grid edit runs the dialog's checks), the tree's
// new sibling and child, deleting with children (also children another workstation just
// added), and building a tree from whatever parent codes the table holds.

#include "core/Text.h"
#include "tests/masterdata/MdFixture.h"

#include "core/Transaction.h"

using namespace mdtest;
using md::Dict;

namespace {

class DictTest : public MdTest {
protected:
    // A new database comes with settlement modes and drug classes; these tests start empty.
    void SetUp() override
    {
        MdTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(S("DELETE FROM TD_PayMode"));
        exec(S("DELETE FROM TDT_PdtCls"));
    }
    void entry(const QString& table, const QString& stem, const QString& code, const QString& name,
               const QString& parent = QString())
    {
        if (table.startsWith(QLatin1String("TDT_")))
            exec(QStringLiteral("INSERT INTO %1 (%2No, %2Name, ParentNo) VALUES (?, ?, ?)").arg(table, stem), {code, name, parent});
        else
            exec(QStringLiteral("INSERT INTO %1 (%2No, %2Name) VALUES (?, ?)").arg(table, stem), {code, name});
    }
};

struct DictEditor {
    DictData data;
    TMDataSet mds;
    DictEditor(Dict d, const QSqlDatabase& db) : data(d, db)
    {
        data.wire(mds);
        data.open();
    }
    RowSet& rows() { return data.entries(); }
    bool goTo(const QString& code) { return rows().locate(data.info().codeColumn, code); }
};

// What is typed into the grid is checked as in the entry dialog.
TEST_P(DictTest, EntriesTypedIntoTheGridAreChecked)
{
    entry(S("TD_PayMode"), S("PayMode"), S("01"), S("现金"));
    struct Case {
        const char* name;
        QString code;
        QString title;
        QString message;
    };
    const QList<Case> cases = {
        {"both empty", S(" "), S(""), S("编号不能为空!\n名称不能为空!")},
        {"code taken", S("01"), S("支票"), S("编号不能重复!")},
        {"code longer than 3", S("0001"), S("支票"), S("编号不能超过3个字符!")},
        {"name longer than 20", S("02"), QString(21, QChar(0x6C47)), S("名称不能超过20个字符!")},
        {"a fresh entry", S("02"), S("支票"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        DictEditor d(Dict::PayMode, db());
        ASSERT_TRUE(d.rows().append());
        ASSERT_TRUE(d.rows().setValue(S("PayModeNo"), c.code));
        ASSERT_TRUE(d.rows().setValue(S("PayModeName"), c.title));
        EXPECT_EQ(d.mds.Save(db()), c.message.isEmpty());
        EXPECT_EQ(lastMsg(), c.message);
    }
    // An edit of a saved entry in the grid: the same checks.
    sink.clear();
    DictEditor d(Dict::PayMode, db());
    ASSERT_TRUE(d.goTo(S("02")));
    ASSERT_TRUE(d.rows().setValue(S("PayModeNo"), S("01")));
    EXPECT_FALSE(d.mds.Save(db()));
    EXPECT_EQ(lastMsg(), S("编号不能重复!"));
}

TEST_P(DictTest, AFlatEntryIsDeletedWithoutAQuestion)
{
    entry(S("TD_PayMode"), S("PayMode"), S("01"), S("现金"));
    entry(S("TD_PayMode"), S("PayMode"), S("02"), S("支票"));
    DictEditor d(Dict::PayMode, db());
    ASSERT_TRUE(d.goTo(S("01")));
    EXPECT_TRUE(d.mds.Delete(db()));
    EXPECT_EQ(questions(), 0);
    EXPECT_EQ(count(S("TD_PayMode")), 1);
    EXPECT_EQ(d.rows().count(), 1);
}

TEST_P(DictTest, NewSiblingAndChildTakeTheirParent)
{
    entry(S("TDT_Area"), S("Area"), S("01"), S("华东"));
    entry(S("TDT_Area"), S("Area"), S("011"), S("上海"), S("01"));
    DictEditor d(Dict::Area, db());
    const qint64 eastId = medi::test::scalar(db(), S("SELECT ID FROM TDT_Area WHERE AreaNo='01'")).toLongLong();

    // A sibling of a root is another root.
    ASSERT_TRUE(d.goTo(S("01")));
    d.data.prepareSibling();
    EXPECT_EQ(d.data.parent().code, QString());
    EXPECT_EQ(d.data.parent().id, 0);

    // A child of 01, then its sibling: both under 01, the parent's name shown.
    d.data.prepareChild();
    EXPECT_EQ(d.data.parent().code, S("01"));
    EXPECT_EQ(d.data.parent().id, eastId);
    EXPECT_EQ(d.data.parent().name, S("华东"));
    ASSERT_TRUE(d.data.appendEntry());
    ASSERT_TRUE(d.rows().setValue(S("AreaNo"), S("012")));
    ASSERT_TRUE(d.rows().setValue(S("AreaName"), S("江苏")));
    // Enter in the name starts the next entry under the same parent.
    ASSERT_TRUE(d.mds.New(db())) << lastMsg().toStdString();
    EXPECT_EQ(d.rows().value(S("ParentNo")).toString(), S("01"));
    ASSERT_TRUE(d.rows().setValue(S("AreaNo"), S("013")));
    ASSERT_TRUE(d.rows().setValue(S("AreaName"), S("浙江")));
    ASSERT_TRUE(d.mds.Save(db()));

    ASSERT_TRUE(d.goTo(S("013")));
    d.data.prepareSibling();
    EXPECT_EQ(d.data.parent().code, S("01"));
    EXPECT_EQ(d.data.parent().name, S("华东"));
    EXPECT_EQ(count(S("TDT_Area"), S("ParentNo='01'")), 3);

    // In an empty dictionary a child is a root.
    DictEditor empty(Dict::Dept, db());
    empty.data.prepareChild();
    EXPECT_TRUE(empty.data.parent().code.isEmpty());
}

TEST_P(DictTest, AnEntryWithChildrenIsNotDeleted)
{
    entry(S("TDT_Dept"), S("Dept"), S("01"), S("总部"));
    entry(S("TDT_Dept"), S("Dept"), S("011"), S("财务"), S("01"));
    entry(S("TDT_Dept"), S("Dept"), S("02"), S("门店"));
    DictEditor d(Dict::Dept, db());

    ASSERT_TRUE(d.goTo(S("01")));
    EXPECT_FALSE(d.data.deleteTreeEntry());
    EXPECT_EQ(lastMsg(), QStringLiteral("已有下级，不能删除!"));
    EXPECT_EQ(sink.entries.last().caption, QStringLiteral("删除失败"));
    EXPECT_EQ(questions(), 0);

    // A leaf goes after the question.
    sink.clear();
    sink.answers = {true};
    ASSERT_TRUE(d.goTo(S("011")));
    EXPECT_TRUE(d.data.deleteTreeEntry());
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(sink.entries.first().text, QStringLiteral("删除的数据将不能恢复，真的删除？"));
    EXPECT_EQ(count(S("TDT_Dept"), S("DeptNo='011'")), 0);

    // Now 01 is a leaf; answering No keeps it.
    sink.clear();
    sink.answers = {false};
    ASSERT_TRUE(d.goTo(S("01")));
    EXPECT_FALSE(d.data.deleteTreeEntry());
    EXPECT_EQ(count(S("TDT_Dept"), S("DeptNo='01'")), 1);

    // A child another workstation adds after the tree was read still counts (its parent code written with a blank).
    QSqlDatabase other = scratch().open(S("other"));
    {
        WriteTransaction tx(other);
        sql::exec(other, S("INSERT INTO TDT_Dept (DeptNo, DeptName, ParentNo) VALUES ('021', '一店', ' 02')"));
        tx.commit();
    }
    sink.clear();
    sink.answers = {true};
    ASSERT_TRUE(d.goTo(S("02")));
    EXPECT_FALSE(d.data.deleteTreeEntry());
    EXPECT_EQ(lastMsg(), QStringLiteral("已有下级，不能删除!"));
    EXPECT_EQ(count(S("TDT_Dept"), S("DeptNo='02'")), 1);
}

// A sink whose answer to the delete question lets another workstation add a child first: the
// check inside the delete transaction must see it.
class RacingSink : public RecordingSink {
public:
    std::function<void()> onAsk;
    bool ask(const QString& text, const QString& caption, bool defaultNo) override
    {
        RecordingSink::ask(text, caption, defaultNo);
        if (onAsk)
            onAsk();
        return true;
    }
};

TEST_P(DictTest, AChildAddedWhileTheQuestionIsOpenStopsTheDelete)
{
    entry(S("TDT_PdtCls"), S("PdtCls"), S("01"), S("西药"));
    DictEditor d(Dict::PdtCls, db());
    QSqlDatabase other = scratch().open(S("other"));
    RacingSink racing;
    racing.onAsk = [&] {
        WriteTransaction tx(other);
        sql::exec(other, S("INSERT INTO TDT_PdtCls (PdtClsNo, PdtClsName, ParentNo) VALUES ('011', '抗生素', '01')"));
        tx.commit();
    };
    ScopedMessageSink scope(&racing);
    ASSERT_TRUE(d.goTo(S("01")));
    EXPECT_FALSE(d.data.deleteTreeEntry());
    ASSERT_FALSE(racing.entries.isEmpty());
    EXPECT_EQ(racing.entries.last().text, QStringLiteral("已有下级，不能删除!"));
    EXPECT_EQ(count(S("TDT_PdtCls")), 2);
}

TEST_P(DictTest, AnEntryCodeStaysWhileChildrenOrRecordsUseIt)
{
    entry(S("TDT_PdtCls"), S("PdtCls"), S("01"), S("西药"));
    entry(S("TDT_PdtCls"), S("PdtCls"), S("011"), S("抗生素"), S("01"));
    entry(S("TDT_PdtCls"), S("PdtCls"), S("02"), S("中药"));
    entry(S("TDT_PdtCls"), S("PdtCls"), S("03"), S("器械"), S("03"));   // its own parent
    exec(S("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, PdtClsNo) VALUES ('P1', 'x', '盒', '02')"));
    DictEditor d(Dict::PdtCls, db());
    for (const char* code : {"01", "02"}) {
        SCOPED_TRACE(code);
        sink.clear();
        ASSERT_TRUE(d.goTo(S(code)));
        EXPECT_TRUE(d.data.keyLocked());
        ASSERT_TRUE(d.rows().setValue(S("PdtClsNo"), S("09")));
        EXPECT_FALSE(d.mds.Save(db()));
        EXPECT_EQ(lastMsg(), md::codeInUseMsg(S("编号")));
        d.mds.Undo();
    }
    // A leaf and an entry that names only itself as parent are free.
    for (const char* code : {"011", "03"}) {
        ASSERT_TRUE(d.goTo(S(code)));
        EXPECT_FALSE(d.data.keyLocked()) << code;
    }
}

TEST_P(DictTest, TreeListsAndTheAllRow)
{
    entry(S("TDT_Area"), S("Area"), S("02"), S("华南"));
    entry(S("TDT_Area"), S("Area"), S("01"), S("华东"));
    entry(S("TDT_Area"), S("Area"), S("011"), S("上海"), S("01"));
    const QList<QVariantMap> list = md::allTreeList(db(), Dict::Area);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].value(S("Display")).toString(), QStringLiteral("<全部>"));
    EXPECT_TRUE(list[0].value(S("AreaNo")).toString().isEmpty());
    QStringList codes;
    for (int i = 1; i < list.size(); ++i)
        codes << list[i].value(S("AreaNo")).toString();
    EXPECT_EQ(codes, (QStringList{S("01"), S("011"), S("02")}));
    EXPECT_EQ(list[2].value(S("L")).toInt(), 2);

    exec(S("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('02', '二仓'), ('01', '主仓')"));
    const QList<QVariantMap> stores = md::allStoreList(db());
    ASSERT_EQ(stores.size(), 3);
    EXPECT_EQ(stores[0].value(S("StoreName")).toString(), QStringLiteral("<全部>"));
    EXPECT_EQ(stores[1].value(S("StoreNo")).toString(), S("01"));

    const QList<QVariantMap> fixed = [&] {
        QList<QVariantMap> out;
        QSqlQuery q = sql::exec(db(), md::fixedListSql(md::FixedList::BuyRefundMode));
        while (q.next())
            out << QVariantMap{{S("ID"), q.value(0)}, {S("Display"), q.value(1)}};
        return out;
    }();
    ASSERT_EQ(fixed.size(), 3);
    EXPECT_EQ(fixed[2].value(S("Display")).toString(), S("退现款"));
    EXPECT_EQ(fixed[0].value(S("ID")).toInt(), 0);
}

MEDI_INSTANTIATE_DB_TEST(DictTest);

// Trees from whatever parent codes a table holds.
TEST(DictTree, EveryEntryIsPlacedOnceEvenWithCyclesAndDeepChains)
{
    using md::TreeEntry;
    QList<TreeEntry> entries = {
        {1, S("01"), S("西药"), S("")},
        {2, S("011"), S("抗生素"), S(" 01 ")},   // parent written with blanks
        {3, S("0111"), S("青霉素类"), S("011")},
        {4, S("02"), S("中药"), S("ZZ")},        // parent missing: a root
        {5, S("A"), S("甲"), S("B")},            // A and B name each other
        {6, S("B"), S("乙"), S("a")},
        {7, S("S"), S("自己"), S("S")},          // its own parent
    };
    // A chain of 9 levels below X.
    entries.append({10, S("X"), S("x"), S("")});
    for (int i = 1; i <= 9; ++i)
        entries.append({10 + i, QStringLiteral("X%1").arg(i), S("x"), i == 1 ? S("X") : QStringLiteral("X%1").arg(i - 1)});

    const QList<md::TreeNode> nodes = md::buildTree(entries, 7);
    ASSERT_EQ(nodes.size(), entries.size());
    QHash<qint64, md::TreeNode> byId;
    QList<qint64> order;
    for (const md::TreeNode& n : nodes) {
        EXPECT_FALSE(byId.contains(n.id)) << n.id;
        byId.insert(n.id, n);
        order << n.id;
        // Every node comes after its parent.
        if (n.parentId != 0) {
            EXPECT_TRUE(order.contains(n.parentId)) << n.id;
        }
    }
    EXPECT_EQ(byId[2].parentId, 1);
    EXPECT_EQ(byId[3].parentId, 2);
    EXPECT_EQ(byId[3].level, 3);
    EXPECT_EQ(byId[4].parentId, 0);
    EXPECT_EQ(byId[7].parentId, 0);
    // One of the cycle becomes a root (the first by code), the other hangs below it.
    EXPECT_EQ(byId[5].parentId, 0);
    EXPECT_EQ(byId[6].parentId, 5);
    // The chain unfolds seven levels; the rest starts again as a root.
    EXPECT_EQ(byId[16].level, 7);
    EXPECT_EQ(byId[17].parentId, 0);
    EXPECT_EQ(byId[18].parentId, 17);
    // Roots in code order.
    QStringList roots;
    for (const md::TreeNode& n : nodes)
        if (n.parentId == 0)
            roots << n.code;
    EXPECT_EQ(roots.mid(0, 2), (QStringList{S("01"), S("02")}));
}

} // namespace
