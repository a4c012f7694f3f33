/*
 * Defines the tabs of the rights dialog. Each item is a 1-based position in an operator's rights
 * string with a caption. build and granted convert between such a string and the set of ticked
 * positions. Bill items take their position and caption from the bill catalogue.
 */
#include "core/Rights.h"

#include "bills/Catalogue.h"

#include "core/YqString.h"

namespace rights {

namespace {
// The right of a bill kind, captioned with every kind that needs it ("进货结算单/进货预付款").
Item bill(const char* name)
{
    // An unknown name trips the assertion in debug builds and yields position 0, which build
    // skips.
    const bills::BillKind* k = bills::byName(QString::fromUtf8(name));
    Q_ASSERT(k);
    return {k ? k->right : 0, k ? bills::namesOfRight(k->right) : QString()};
}
} // namespace

const QList<Tab>& tabs()
{
    // The table is built once, on the first call.
    static const QList<Tab> t = {
        {QStringLiteral("辅助功能"),
         {{1, QStringLiteral("系统设置/系统初始化")},
          {2, QStringLiteral("数据备份/数据恢复")},
          {3, QStringLiteral("单据审批")},
          {4, QStringLiteral("操作员管理")},
          {5, QStringLiteral("GSP报表")}}},
        {QStringLiteral("信息中心"),
         {{11, QStringLiteral("员工资料")},
          {12, QStringLiteral("药品资料")},
          {13, QStringLiteral("客户资料")},
          {14, QStringLiteral("供货商资料")}}},
        {QStringLiteral("进货管理"),
         {bill("订购单"),
          bill("进货单"),
          bill("进货结算单"),
          bill("进货退货单"),
          {25, QStringLiteral("查历史进价")},
          {63, QStringLiteral("进货报表")},
          {52, QStringLiteral("应付帐簿")}}},
        {QStringLiteral("销售管理"),
         {bill("订销单"),
          bill("销售单"),
          bill("销售结算单"),
          bill("销售退货单"),
          {35, QStringLiteral("查历史售价")},
          {62, QStringLiteral("销售报表")},
          {51, QStringLiteral("应收帐簿")}}},
        {QStringLiteral("库存管理"),
         {bill("入库单"),
          bill("出库单"),
          bill("盘点单"),
          bill("调拨单"),
          {61, QStringLiteral("库存报表")},
          {53, QStringLiteral("流水帐簿")}}},
    };
    return t;
}

QString build(const QString& oldRights, const QSet<int>& ticked)
{
    QString s = oldRights;
    // A short string is padded with '0' to kMinLength, so the listed positions can be written.
    if (s.size() < kMinLength)
        s += QString(kMinLength - s.size(), QLatin1Char('0'));
    // Only the positions listed in tabs are rewritten; other characters keep their old values.
    // Example: ticking position 3 sets character index 2 to '1'.
    for (const Tab& tab : tabs())
        for (const Item& item : tab.items)
            if (item.position >= 1 && item.position <= s.size())
                s[item.position - 1] = ticked.contains(item.position) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The inverse of build: the listed positions that HasRight grants in the string.
QSet<int> granted(const QString& r)
{
    QSet<int> out;
    for (const Tab& tab : tabs())
        for (const Item& item : tab.items)
            if (TYqString::HasRight(r, item.position))
                out.insert(item.position);
    return out;
}

} // namespace rights
