// The rows report::run builds from a declaration, on both engines: group headers, "小计", blank
// rows and "合计" around the data rows, each row reading its fields by name (the columns, the
// label, the sheet's fields that are no column), NULLs and unknown names empty.

#include "reports/ReportDef.h"
#include "tests/support/DbTest.h"

#include <gtest/gtest.h>

namespace medi::test {
namespace {

using report::RowKind;

class ReportRows : public DbEngineTest {
protected:
    static report::Declaration grouped()
    {
        report::Declaration d;
        d.caption = QStringLiteral("分组测试");
        d.columns = {{QStringLiteral("Grp"), QStringLiteral("组"), report::Fmt::Text},
                     {QStringLiteral("Name"), QStringLiteral("名称"), report::Fmt::Text},
                     {QStringLiteral("Qty"), QStringLiteral("数量"), report::Fmt::Qty, 90, true},
                     {QStringLiteral("Absent"), QStringLiteral("无此列"), report::Fmt::Text}};
        d.query = [](const report::Context&) {
            report::Query q;
            q << QStringLiteral("SELECT G.Grp AS Grp, G.Name AS Name, G.Qty AS Qty, G.Extra AS Extra FROM ("
                                "SELECT 'g1' AS Grp, 'b' AS Name, 2.25 AS Qty, CAST(NULL AS VARCHAR(10)) AS Extra"
                                " UNION ALL SELECT 'g1', 'a', 1.5, 'x'"
                                " UNION ALL SELECT 'g2', 'c', CAST(NULL AS NUMERIC), 'y') G ORDER BY 1, 2");
            return q;
        };
        d.labelField = QStringLiteral("Name");
        d.groupField = QStringLiteral("Grp");
        d.groupHeader = [](const QVariantMap& raw) { return QStringLiteral("组 ") + raw.value(QStringLiteral("grp")).toString(); };
        d.subtotals = true;
        d.blankAfterGroup = true;
        d.total = true;
        d.sheetFields = {QStringLiteral("Extra")};
        return d;
    }
};

TEST_P(ReportRows, MarkerRowsAndFieldsReadByName)
{
    const report::Result r = report::run(db(), grouped(), report::Params{});
    const QList<RowKind> kinds{RowKind::GroupHeader, RowKind::Data,  RowKind::Data,        RowKind::Subtotal,
                               RowKind::Blank,       RowKind::GroupHeader, RowKind::Data, RowKind::Subtotal,
                               RowKind::Blank,       RowKind::Total};
    ASSERT_EQ(r.kinds, kinds);
    ASSERT_EQ(r.rows.size(), kinds.size());
    EXPECT_EQ(r.dataRows(), 3);

    struct Expect {
        int row;
        const char* name;   // the label column
        QVariant qty;       // invalid: empty
        QVariant extra;
    };
    const Expect cases[] = {
        {0, "组 g1", {}, {}},
        {1, "a", 1.5, QStringLiteral("x")},
        {2, "b", 2.25, {}},   // a NULL sheet field stays empty
        {3, "小计", 3.75, {}},
        {5, "组 g2", {}, {}},
        {6, "c", {}, QStringLiteral("y")},   // a NULL quantity stays empty, not 0
        {7, "小计", 0.0, {}},
        {9, "合计", 3.75, {}},
    };
    for (const Expect& c : cases) {
        const report::Row& row = r.rows[c.row];
        EXPECT_EQ(row.value(QStringLiteral("Name")).toString(), QString::fromUtf8(c.name)) << c.row;
        EXPECT_EQ(row.value(QStringLiteral("Qty")).isValid(), c.qty.isValid()) << c.row;
        if (c.qty.isValid())
            EXPECT_DOUBLE_EQ(row.value(QStringLiteral("Qty")).toDouble(), c.qty.toDouble()) << c.row;
        EXPECT_EQ(row.value(QStringLiteral("Extra")), c.extra) << c.row;
        EXPECT_FALSE(row.value(QStringLiteral("Absent")).isValid()) << c.row;   // a column the query has not
        EXPECT_FALSE(row.value(QStringLiteral("NoSuchField")).isValid()) << c.row;
        EXPECT_FALSE(row.isEmpty()) << c.row;
    }
    EXPECT_TRUE(r.rows[4].isEmpty());
    EXPECT_TRUE(r.rows[8].toMap().isEmpty());
    EXPECT_EQ(r.rows[1].value(QStringLiteral("Grp")).toString(), QStringLiteral("g1"));

    // As a map (what a sheet, "明细" and "单据" take): the fields that have a value.
    const QVariantMap a = r.rows[1].toMap();
    EXPECT_EQ(a.keys(), (QStringList{QStringLiteral("Extra"), QStringLiteral("Grp"), QStringLiteral("Name"), QStringLiteral("Qty")}));
    EXPECT_EQ(r.rows[2].toMap().keys(), (QStringList{QStringLiteral("Grp"), QStringLiteral("Name"), QStringLiteral("Qty")}));
}

MEDI_INSTANTIATE_DB_TEST(ReportRows);

} // namespace
} // namespace medi::test
