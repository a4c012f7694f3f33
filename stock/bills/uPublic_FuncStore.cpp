/*
 * Builds the search catalogues of the four stock bills as plain data. The stock-in, stock-out and
 * count bills share oneStore, which fills in one header table, one date caption and one store
 * join; the transfer writes its own query with joins for both stores. Both paths go through make,
 * which orders the entries, turns the text-kind expressions into free-text columns and sets the
 * date window around today.
 */
#include "stock/bills/uPublic_FuncStore.h"

#include "bills/BillTexts.h"

namespace {

// Caption and lookUp carry Chinese text and are read as UTF-8. The expression is a column
// reference and is read as Latin-1. A null lookUp becomes an empty string.
CatalogueEntry entry(const char* caption, const char* expr, CondKind kind = CondKind::C, const char* lookUp = nullptr)
{
    CatalogueEntry e;
    e.caption = QString::fromUtf8(caption);
    e.expression = QString::fromLatin1(expr);
    e.kind = kind;
    e.lookUp = lookUp ? QString::fromUtf8(lookUp) : QString();
    return e;
}

// The entries after the stores, the same in all four catalogues.
QList<CatalogueEntry> common(const char* dateCaption)
{
    // The aliases A, B, D and H used here must match the joins in every base query. The audit
    // lookup pairs each caption with its stored flag value.
    return {entry("经办人编号", "A.EmpNo"),
            entry("经办人姓名", "D.EmpName"),
            entry(dateCaption, "A.BillDate", CondKind::D),
            entry("操作员", "A.OperAcc"),
            entry("备注", "A.Memo"),
            entry("审核", "A.IsAudit", CondKind::LSN, "未审核|0;已审核|1"),
            entry("药品编号", "B.PdtNo"),
            entry("药品名称", "H.PdtName"),
            entry("规格", "H.PdtSpec"),
            entry("生产厂家", "H.Manufacturer"),
            entry("批号", "B.BatchNo"),
            entry("数量", "B.Quantity", CondKind::N),
            entry("单价", "B.Price", CondKind::N)};
}

SearchCatalogue make(QList<CatalogueEntry> stores, const char* dateCaption, const QString& baseQuery, const QDate& today)
{
    SearchCatalogue c;
    c.label = kBillSearchLabel;
    c.keyColumn = QStringLiteral("BillNo");
    // The bill number comes first, then the store entries, then the common ones.
    c.conditions = QList<CatalogueEntry>{entry("单号", "A.BillNo")} + stores + common(dateCaption);
    // Only CondKind::C entries become free-text columns; the date, the numbers and the audit flag
    // are left out. A one-store bill gets 12 such columns (number, two store entries, nine common
    // ones), and the transfer gets 14.
    for (const CatalogueEntry& e : std::as_const(c.conditions))
        if (e.kind == CondKind::C)
            c.fields << e.expression;
    // The default date window runs from 45 days before today to 45 days after it.
    c.date1 = {QStringLiteral("A.BillDate"), QString::fromUtf8(dateCaption), today.addDays(-45), today.addDays(45)};
    c.baseQuery = baseQuery;
    return c;
}

// The stock-in, stock-out and count bills: one store.
SearchCatalogue oneStore(const char* table, const char* dateCaption, const QDate& today)
{
    const QString t = QString::fromLatin1(table);
    // DISTINCT is needed because the join to the item rows repeats a header once per row. A.BillNo
    // is selected twice: once under its caption and once as the key column. The item table's name
    // is the header table's name followed by "Item".
    const QString q = QStringLiteral("SELECT DISTINCT A.BillNo AS 单号, A.StoreNo AS 仓库编号, C.StoreName AS 仓库名称, "
                                     "A.EmpNo AS 经办人编号, D.EmpName AS 经办人姓名, A.BillDate AS %1, A.Memo AS 备注, A.BillNo "
                                     "FROM %2 A LEFT JOIN %2Item B ON A.BillNo=B.BillNo "
                                     "LEFT JOIN TF_Store C ON A.StoreNo=C.StoreNo LEFT JOIN TF_Emp D ON A.EmpNo=D.EmpNo "
                                     "LEFT JOIN TF_Pdt H ON B.PdtNo=H.PdtNo ORDER BY A.BillNo")
                          .arg(QString::fromUtf8(dateCaption), t);
    return make({entry("仓库编号", "A.StoreNo"), entry("仓库名称", "C.StoreName")}, dateCaption, q, today);
}

} // namespace

SearchCatalogue FindStoreIn(const QDate& today) { return oneStore("T_Store_In", "入库日期", today); }
SearchCatalogue FindStoreOut(const QDate& today) { return oneStore("T_Store_Out", "出库日期", today); }
SearchCatalogue FindStoreCheck(const QDate& today) { return oneStore("T_Store_Check", "盘点日期", today); }

SearchCatalogue FindStoreShift(const QDate& today)
{
    // The transfer's date caption is the plain "日期". The receiving store is joined under alias I.
    const QString q = QStringLiteral(
        "SELECT DISTINCT A.BillNo AS 单号, A.StoreNo_Out AS 调出仓库编号, C.StoreName AS 调出仓库名称, "
        "A.StoreNo_In AS 调入仓库编号, I.StoreName AS 调入仓库名称, A.EmpNo AS 经办人编号, D.EmpName AS 经办人姓名, "
        "A.BillDate AS 日期, A.Memo AS 备注, A.BillNo "
        "FROM T_Store_Shift A LEFT JOIN T_Store_ShiftItem B ON A.BillNo=B.BillNo "
        "LEFT JOIN TF_Store C ON A.StoreNo_Out=C.StoreNo LEFT JOIN TF_Emp D ON A.EmpNo=D.EmpNo "
        "LEFT JOIN TF_Pdt H ON B.PdtNo=H.PdtNo LEFT JOIN TF_Store I ON A.StoreNo_In=I.StoreNo ORDER BY A.BillNo");
    return make({entry("调出仓库编号", "A.StoreNo_Out"), entry("调入仓库编号", "A.StoreNo_In"), entry("调出仓库名称", "C.StoreName"),
                 entry("调入仓库名称", "I.StoreName")},
                "日期", q, today);
}
