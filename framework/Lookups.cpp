/*
 * Turns typed text into codes for the item grids and lookup boxes, and builds the search
 * catalogues the finders show. The grid helpers query the database directly and write the resolved
 * drug or batch into the current row of a RowSet. The catalogue builders only fill a
 * SearchCatalogue with a base query, its bound values, a key column and the columns typed text is
 * matched against. DrugFinder keeps one QueryRows list and decides on each keystroke whether to
 * query again or only filter locally. The lookup-box helpers work on rows already read, matching
 * trimmed text without regard to letter case through one shared row search.
 */
#include "framework/Lookups.h"

#include "core/CodeLookup.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "framework/RowSet.h"

// ---- item grid ------------------------------------------------------------------------------

bool ResolveBarcode(const QSqlDatabase& db, RowSet& items, const QString& pdtColumn, const QString& batchColumn,
                    const QString& text)
{
    // Leading and trailing blanks are ignored, so a scanner's trailing whitespace still matches;
    // blank text returns false without touching the database.
    const QString code = text.trimmed();
    if (code.isEmpty())
        return false;
    QString pdt, batch;
    bool found = false;
    // A lot's barcode first (the latest registration when one code was met on several lots),
    // then a drug's own barcode.
    sql::Statement q(db, QStringLiteral("SELECT PdtNo, BatchNo FROM TF_PdtBarcode WHERE Barcode=? ORDER BY Date DESC, ID DESC"),
                            {code});
    // Only the first row counts: with ORDER BY Date DESC, ID DESC a code registered on two lots
    // yields the newer registration, and the higher ID breaks a tie on the same date.
    if (q.next()) {
        pdt = q.value(0).toString();
        batch = q.value(1).toString();
        found = true;
    } else {
        // This fallback gives no batch, so batch stays empty; several drugs sharing the code
        // resolve to the lowest PdtNo.
        sql::Statement p(db, QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE BarCode=? ORDER BY PdtNo"), {code});
        if (p.next()) {
            pdt = p.value(0).toString();
            found = true;
        }
    }
    // A found code with an empty item set still returns true but writes nothing, so the caller
    // must supply a row to receive it.
    if (found && !items.isEmpty()) {
        items.setValue(pdtColumn, pdt);
        // When a batch column is given and the hit came from TF_Pdt, the empty batch is still
        // written, clearing any batch left over from the previous drug.
        if (!batchColumn.isEmpty())
            items.setValue(batchColumn, batch);
    }
    return found;
}

// The row is appended before the blank test, so even blank text leaves the set with a row for the
// finder's choice to land in.
PdtCodeResult ResolvePdtCode(const QSqlDatabase& db, RowSet& items, const QString& pdtColumn, const QString& text)
{
    if (items.isEmpty())
        items.append();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return PdtCodeResult::OpenFinder;
    // The drug number as stored, so that every later join on PdtNo finds the drug.
    const QString stored = lookup::storedCode(db, lookup::Coded::Drug, t);
    if (!stored.isEmpty()) {
        items.setValue(pdtColumn, stored);
        return PdtCodeResult::DrugNo;
    }
    // A help code is tried only when the text is not a drug number, so a drug number that is also
    // another drug's help code resolves to the number.
    const QStringList byHelp = lookup::drugsByHelpCode(db, t);
    if (byHelp.size() == 1) {
        items.setValue(pdtColumn, byHelp.first());
        return PdtCodeResult::HelpCode;
    }
    // None, or several drugs answering to the same help code: the user chooses.
    return PdtCodeResult::OpenFinder;
}

// Builds the stock query piece by piece so the bind list always matches the placeholders: two for
// store and drug, plus one only when a batch is given. Store, drug and batch are trimmed before
// binding.
bool CheckBatch(const QSqlDatabase& db, const QString& store, const QString& pdtNo, const QString& batchNo, bool inStockOnly)
{
    QString text = QStringLiteral("SELECT ID FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=?");
    QVariantList binds{store.trimmed(), pdtNo.trimmed()};
    // A blank batch is not bound with "=" because a batchless row may hold either an empty string
    // or NULL; both are matched literally and add no bind.
    if (batchNo.trimmed().isEmpty()) {
        text += QStringLiteral(" AND ((BatchNo='') OR (BatchNo IS NULL))");
    } else {
        text += QStringLiteral(" AND BatchNo=?");
        binds << batchNo.trimmed();
    }
    // This filter adds no bind; with it, a batch whose rows all hold zero or a negative quantity
    // reads as missing.
    if (inStockOnly)
        text += QStringLiteral(" AND Quantity>0");
    return sql::hasRows(db, text, binds);
}

// Shared by UnitList and the pickers so both read the same units in the same order; its one
// placeholder takes the drug number.
QString UnitListSql() { return QStringLiteral("SELECT UnitName FROM v_Pdt_Unit WHERE PdtNo=? ORDER BY UnitName"); }

// Returns an empty list when the drug has no units or is unknown; each row's first column is read
// as text.
QStringList UnitList(const QSqlDatabase& db, const QString& pdtNo)
{
    QStringList out;
    sql::Statement q(db, UnitListSql(), {pdtNo});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// baseBinds lists the store and then the drug, the order of the two placeholders in the WHERE
// clause.
SearchCatalogue BatchCatalogue(const QString& store, const QString& pdtNo, bool inStockOnly)
{
    SearchCatalogue c;
    c.baseQuery = QStringLiteral(
        "SELECT A.PdtNo AS 药品编号,A.BatchNo AS 批号, A.Quantity AS 库存数量,C.PdtName AS 药品名称,C.PdtSpec AS 规格, "
        "C.UnitName AS 核算单位,C.Manufacturer AS 生产厂家, A.ManuDate AS 生产日期,A.AbateDate AS 有效期, "
        "C.SalePrice1 AS 零售价,C.SalePrice2 AS 批发价,C.SalePrice3 AS 会员价, C.SalePrice4 AS 特价,C.BuyPrice AS 进价, "
        "A.BatchNo,A.ManuDate,A.AbateDate FROM TF_PdtStockItem A INNER JOIN TF_Pdt C ON A.PdtNo=C.PdtNo "
        "WHERE A.StoreNo=? AND A.PdtNo=?");
    if (inStockOnly)
        c.baseQuery += QStringLiteral(" AND A.Quantity>0");
    // ORDER BY is appended last so the optional quantity filter stays inside the WHERE clause; the
    // oldest manufacture date comes first, with the batch number breaking ties.
    c.baseQuery += QStringLiteral(" ORDER BY A.ManuDate,A.BatchNo");
    c.baseBinds = {store, pdtNo};
    c.label = QStringLiteral("包含内容");
    // The key and search fields name the raw BatchNo, ManuDate and AbateDate columns that are
    // selected again at the end of the query, not the titled copies.
    c.keyColumn = QStringLiteral("BatchNo");
    c.fields = {QStringLiteral("A.BatchNo"), QStringLiteral("A.ManuDate"), QStringLiteral("A.AbateDate")};
    return c;
}

// ---- drug finder ----------------------------------------------------------------------------

DrugFinder::DrugFinder(QSqlDatabase db) : m_db(db) {}

// Unlike BatchCatalogue, the base query has no WHERE clause and no binds; setText adds the text
// condition. The LEFT JOIN keeps drugs that have no class, and the search columns include barcode
// and help code so a scanned or short code also finds the drug.
SearchCatalogue DrugFinder::catalogue()
{
    SearchCatalogue c;
    c.baseQuery = QStringLiteral(
        "SELECT A.PdtNo AS 药品编号,A.Quantity AS 数量, A.PdtName AS 药品名称,A.PdtSpec AS 规格,A.UnitName AS 核算单位, "
        "A.PdtNm2 AS 药品通用名,A.PdtClsNo AS 药品类别编号,A.Manufacturer AS 生产厂家, B.PdtClsName AS 药品类别, "
        "A.PdtNo,A.PdtName,A.PdtSpec,A.UnitName,A.PdtClsNo,A.Manufacturer, A.BarCode,A.HelpCode,A.PdtNm2,B.PdtClsName "
        "FROM TF_Pdt A LEFT JOIN TDT_PdtCls B ON A.PdtClsNo=B.PdtClsNo ORDER BY A.PdtNo");
    c.label = QStringLiteral("药品资料含");
    c.keyColumn = QStringLiteral("PdtNo");
    c.fields = {QStringLiteral("A.PdtNo"),   QStringLiteral("A.PdtName"),    QStringLiteral("A.PdtSpec"),
                QStringLiteral("A.UnitName"), QStringLiteral("A.PdtClsNo"),  QStringLiteral("A.Manufacturer"),
                QStringLiteral("B.PdtClsName"), QStringLiteral("A.BarCode"), QStringLiteral("A.HelpCode"),
                QStringLiteral("A.PdtNm2")};
    return c;
}

// Empties the list and the upper-case text that setText compares against.
void DrugFinder::reset()
{
    m_rows.clear();
    m_lastQuery.clear();
}

// Example: typing "AS" queries the database; "ASP" starts with "AS" while the list is open, so no
// query runs and only the local filter narrows; deleting back to "AS" fails the prefix test and
// queries again. Comparing in upper case means a change of letter case alone never queries again.
void DrugFinder::setText(const QString& text)
{
    const QString t = text.trimmed();
    const QString upper = t.toUpper();
    const SearchCatalogue c = catalogue();
    if (!(m_rows.isOpen() && upper.startsWith(m_lastQuery))) {
        // The database condition uses the trimmed text as typed, not the upper-case copy, and the
        // dialect of this connection.
        const SqlCondition q = withCondition(c.baseQuery, {}, textCondition(c.fields, t, Dialect::of(m_db)));
        m_rows.load(m_db, q.text, q.binds);
    }
    m_lastQuery = upper;
    // The local filter is set on every call, including right after a reload, so the rows shown
    // always follow the current text.
    m_rows.setLocalFilter(plainColumns(c.fields), t);
}

// ---- master-data finders --------------------------------------------------------------------

namespace {
// Clients and providers share one table layout, so only the table, key column and three titles
// vary. %1 is the key column, used in the SELECT, as the key and as the first search field, and %5
// is the table; ClientNo and TF_Client give "A.ClientNo" and "FROM TF_Client A".
SearchCatalogue partyCatalogue(const QString& table, const QString& code, const QString& codeTitle,
                               const QString& shortTitle, const QString& fullTitle)
{
    SearchCatalogue c;
    c.baseQuery = QStringLiteral(
                      "SELECT A.%1 AS %2,A.ShortName AS %3, A.FullName AS %4,A.AreaNo AS 地区编号,B.AreaName AS 地区名称, "
                      "A.Addr AS 联系地址,A.Postalcode AS 邮编, A.Artificial AS 法人,A.LinkMan AS 联系人,A.Phone AS 联系电话,"
                      "A.Fax AS 传真, A.Email AS 电子邮箱,A.TaxPayNo AS 税务登记号, A.Bank AS 开户银行,A.ACC AS 帐号, "
                      "A.%1,A.ShortName,A.FullName,A.AreaNo,B.AreaName,A.Addr, A.Postalcode,A.Artificial,A.LinkMan, "
                      "A.Phone,A.Fax,A.Email,A.TaxPayNo,A.Bank,A.ACC FROM %5 A LEFT JOIN TDT_Area B ON A.AreaNo=B.AreaNo "
                      "ORDER BY A.%1")
                      .arg(code, codeTitle, shortTitle, fullTitle, table);
    c.label = QStringLiteral("包含内容");
    c.keyColumn = code;
    c.fields = {QStringLiteral("A.") + code, QStringLiteral("A.ShortName"), QStringLiteral("A.FullName"),
                QStringLiteral("A.AreaNo"), QStringLiteral("B.AreaName"), QStringLiteral("A.Addr"),
                QStringLiteral("A.Postalcode"), QStringLiteral("A.LinkMan"), QStringLiteral("A.Phone"),
                QStringLiteral("A.Fax"), QStringLiteral("A.Email"), QStringLiteral("A.TaxPayNo"),
                QStringLiteral("A.Bank"), QStringLiteral("A.ACC")};
    return c;
}
} // namespace

// The search fields are copied from Latin-1 literals; the birthday and join date are searched
// through the two date ranges, not as text.
SearchCatalogue FindEmpCatalogue(const QDate& today)
{
    SearchCatalogue c;
    c.baseQuery = QStringLiteral(
        "SELECT A.EmpNo AS 员工编号,A.EmpName AS 姓名, A.DeptNo AS 部门编号,B.DeptName AS 部门名称, A.Sex AS 性别,"
        "A.Birthday AS 出生日期,A.IDCardNo AS 身份证号, A.NativePlace AS 籍贯,A.EduLevel AS 学历,A.JoinDate AS 入职日期, "
        "A.Duty AS 职务,A.Phone AS 联系电话,A.MobilePhone AS 手机, A.Email AS 电子邮箱,A.Addr AS 地址,A.Postalcode AS 邮编, "
        "A.EmpNo,A.EmpName,A.DeptNo,B.DeptName,A.Sex,A.Birthday,A.IDCardNo, A.NativePlace,A.EduLevel,A.JoinDate,A.Duty,"
        "A.Phone,A.MobilePhone, A.Email,A.Addr,A.Postalcode FROM TF_Emp A LEFT JOIN TDT_Dept B ON A.DeptNo=B.DeptNo "
        "ORDER BY A.EmpNo");
    c.label = QStringLiteral("包含内容");
    c.keyColumn = QStringLiteral("EmpNo");
    for (const char* f : {"A.EmpNo", "A.EmpName", "A.DeptNo", "B.DeptName", "A.Sex", "A.IDCardNo", "A.NativePlace",
                          "A.EduLevel", "A.Duty", "A.Phone", "A.MobilePhone", "A.Email", "A.Addr", "A.Postalcode"})
        c.fields << QString::fromLatin1(f);
    // Employees whose dates were never entered are still found.
    c.date1 = {QStringLiteral("A.Birthday"), QStringLiteral("出生日期"), today.addDays(-18250), today, true};
    // Both ranges end on the given day, so passing a fixed date makes the catalogue repeatable;
    // birthdays reach back 18250 days and join dates 10950 days from it.
    c.date2 = {QStringLiteral("A.JoinDate"), QStringLiteral("入职日期"), today.addDays(-10950), today, true};
    return c;
}

// Differs from the provider catalogue only in table, key column and titles; both go through
// partyCatalogue.
SearchCatalogue FindClientCatalogue()
{
    return partyCatalogue(QStringLiteral("TF_Client"), QStringLiteral("ClientNo"), QStringLiteral("客户编号"),
                          QStringLiteral("客户简称"), QStringLiteral("客户全称"));
}

SearchCatalogue FindProviderCatalogue()
{
    return partyCatalogue(QStringLiteral("TF_Provider"), QStringLiteral("ProviderNo"), QStringLiteral("供应商编号"),
                          QStringLiteral("供应商简称"), QStringLiteral("供应商全称"));
}

// The same drug list as the drug finder but without quantity, barcode, help code and generic name,
// so typed text matches only the seven descriptive columns.
SearchCatalogue FindPdtCatalogue()
{
    SearchCatalogue c;
    c.baseQuery = QStringLiteral(
        "SELECT A.PdtNo AS 药品编号,A.PdtName AS 药品名称, A.PdtSpec AS 规格,A.UnitName AS 核算单位, "
        "A.PdtClsNo AS 药品类别编号,A.Manufacturer AS 生产厂家, B.PdtClsName AS 药品类别, "
        "A.PdtNo,A.PdtName,A.PdtSpec,A.UnitName,A.PdtClsNo,A.Manufacturer, B.PdtClsName "
        "FROM TF_Pdt A LEFT JOIN TDT_PdtCls B ON A.PdtClsNo=B.PdtClsNo ORDER BY A.PdtNo");
    c.label = QStringLiteral("包含内容");
    c.keyColumn = QStringLiteral("PdtNo");
    c.fields = {QStringLiteral("A.PdtNo"),   QStringLiteral("A.PdtName"),      QStringLiteral("A.PdtSpec"),
                QStringLiteral("A.UnitName"), QStringLiteral("A.PdtClsNo"),    QStringLiteral("A.Manufacturer"),
                QStringLiteral("B.PdtClsName")};
    return c;
}

// One table with no alias, so the search fields are bare column names.
SearchCatalogue FindStoreCatalogue()
{
    SearchCatalogue c;
    c.baseQuery = QStringLiteral(
        "SELECT StoreNo AS 仓库编号,StoreName AS 仓库名称, StoreAddr AS 仓库地址,StoreNote AS 说明, "
        "StoreNo,StoreName,StoreAddr,StoreNote FROM TF_Store ORDER BY StoreNo");
    c.label = QStringLiteral("包含内容");
    c.keyColumn = QStringLiteral("StoreNo");
    c.fields = {QStringLiteral("StoreNo"), QStringLiteral("StoreName"), QStringLiteral("StoreAddr"), QStringLiteral("StoreNote")};
    return c;
}

// The caption is compared exactly with each entry's UTF-8 text; the first match builds the
// catalogue, and any other caption yields nullopt.
std::optional<SearchCatalogue> FindDictCatalogue(const QString& caption)
{
    // Table and column names only from this fixed list.
    struct Dict {
        const char* caption;
        const char* x;
        const char* t;
    };
    static const Dict dicts[] = {
        {"部门资料", "Dept", "TDT_"}, {"药品类别", "PdtCls", "TDT_"}, {"地区资料", "Area", "TDT_"}, {"结算方式", "PayMode", "TD_"}};
    for (const Dict& d : dicts) {
        if (caption != QString::fromUtf8(d.caption))
            continue;
        const QString x = QString::fromLatin1(d.x);
        SearchCatalogue c;
        // With x "Dept" and prefix "TDT_" the query reads DeptNo and DeptName from TDT_Dept
        // ordered by DeptNo; "PayMode" with "TD_" reads TD_PayMode.
        c.baseQuery = QStringLiteral("SELECT A.%1No AS 编号,A.%1Name AS 名称,A.%1No,A.%1Name FROM %2%1 A ORDER BY A.%1No")
                          .arg(x, QString::fromLatin1(d.t));
        c.label = caption + QStringLiteral("包含内容");
        c.keyColumn = x + QStringLiteral("No");
        c.fields = {x + QStringLiteral("No"), x + QStringLiteral("Name")};
        return c;
    }
    return std::nullopt;
}

// Pdt, Emp and Client join their class, department or area table so the name can be shown; the
// other kinds read one table. Each list is ordered by the field masterKeyField returns.
QString masterListQuery(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Pdt:
        return QStringLiteral("SELECT A.*, B.PdtClsName FROM TF_Pdt A LEFT JOIN TDT_PdtCls B ON A.PdtClsNo=B.PdtClsNo ORDER BY A.PdtNo");
    case MasterKind::Emp:
        return QStringLiteral("SELECT A.*, B.DeptName FROM TF_Emp A LEFT JOIN TDT_Dept B ON A.DeptNo=B.DeptNo ORDER BY A.EmpNo");
    case MasterKind::Client:
        return QStringLiteral("SELECT A.*, B.AreaName FROM TF_Client A LEFT JOIN TDT_Area B ON A.AreaNo=B.AreaNo ORDER BY A.ClientNo");
    case MasterKind::Provider: return QStringLiteral("SELECT * FROM TF_Provider ORDER BY ProviderNo");
    case MasterKind::Store: return QStringLiteral("SELECT * FROM TF_Store ORDER BY StoreNo");
    case MasterKind::PayMode: return QStringLiteral("SELECT * FROM TD_PayMode ORDER BY PayModeNo");
    case MasterKind::Dept: return QStringLiteral("SELECT * FROM TDT_Dept ORDER BY DeptNo");
    case MasterKind::Area: return QStringLiteral("SELECT * FROM TDT_Area ORDER BY AreaNo");
    case MasterKind::PdtCls: return QStringLiteral("SELECT * FROM TDT_PdtCls ORDER BY PdtClsNo");
    }
    // Every enumerator returns inside the switch; this empty string is reached only for a value
    // outside the enum.
    return {};
}

QString masterKeyField(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Pdt: return QStringLiteral("PdtNo");
    case MasterKind::Emp: return QStringLiteral("EmpNo");
    case MasterKind::Client: return QStringLiteral("ClientNo");
    case MasterKind::Provider: return QStringLiteral("ProviderNo");
    case MasterKind::Store: return QStringLiteral("StoreNo");
    case MasterKind::PayMode: return QStringLiteral("PayModeNo");
    case MasterKind::Dept: return QStringLiteral("DeptNo");
    case MasterKind::Area: return QStringLiteral("AreaNo");
    case MasterKind::PdtCls: return QStringLiteral("PdtClsNo");
    }
    return {};
}

// Client and Provider both show ShortName, a column partyCatalogue also searches.
QString masterListField(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Pdt: return QStringLiteral("PdtName");
    case MasterKind::Emp: return QStringLiteral("EmpName");
    case MasterKind::Client:
    case MasterKind::Provider: return QStringLiteral("ShortName");
    case MasterKind::Store: return QStringLiteral("StoreName");
    case MasterKind::PayMode: return QStringLiteral("PayModeName");
    case MasterKind::Dept: return QStringLiteral("DeptName");
    case MasterKind::Area: return QStringLiteral("AreaName");
    case MasterKind::PdtCls: return QStringLiteral("PdtClsName");
    }
    return {};
}

// Only four kinds need a right; every other kind gets 0, which CheckNewRecordRight treats as no
// check.
int newRecordRight(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Emp: return 11;
    case MasterKind::Pdt: return 12;
    case MasterKind::Client: return 13;
    case MasterKind::Provider: return 14;
    default: return 0;
    }
}

// A right of 0 returns before HasRight is called, so those kinds never consult CurrentRights; a
// refusal shows the warning and then returns false.
bool CheckNewRecordRight(MasterKind kind)
{
    const int right = newRecordRight(kind);
    if (right == 0 || TYqString::HasRight(CurrentRights, right))
        return true;
    ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
    return false;
}

// ---- lookup box -----------------------------------------------------------------------------

namespace {
// Returns the first row whose cell, trimmed, equals the text ignoring case, or -1 when the column
// is absent or no row matches; the text itself is not trimmed here, and both callers pass it
// trimmed.
int findRow(const QueryRows& list, const QString& field, const QString& text)
{
    const int col = list.columnIndex(field);
    if (col < 0)
        return -1;
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.value(r, col).toString().trimmed().compare(text, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}
} // namespace

// Example: with searchField "PdtNo" and listField "PdtName", typing " ab " looks first for a PdtNo
// equal to "ab" in any case, then for such a PdtName; the result takes the matched row's keyField.
// An empty searchField goes straight to listField.
LookupResolution resolveLookup(const QueryRows& list, const QString& typed, const QString& keyField,
                               const QString& listField, const QString& searchField)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return {LookupResolution::Outcome::Cleared, {}};
    int row = searchField.isEmpty() ? -1 : findRow(list, searchField, t);
    if (row < 0)
        row = findRow(list, listField, t);
    if (row < 0)
        return {LookupResolution::Outcome::NotFound, {}};
    // Found carries the key as held in the list, not the typed text, so a name typed in another
    // letter case still yields the exact code.
    return {LookupResolution::Outcome::Found, list.value(row, keyField)};
}

// A null or blank code shows nothing without a scan; an unknown code also shows an empty string
// rather than the code itself.
QString lookupDisplay(const QueryRows& list, const QVariant& code, const QString& keyField, const QString& listField)
{
    if (code.isNull() || code.toString().trimmed().isEmpty())
        return {};
    const int row = findRow(list, keyField, code.toString().trimmed());
    return row < 0 ? QString() : list.value(row, listField).toString();
}
