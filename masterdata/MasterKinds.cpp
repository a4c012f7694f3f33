/*
 * Describes each master kind (drugs, employees, customers, suppliers, stores) and dictionary once:
 * table, key, captions, dialog fields, list columns and filter conditions, built on first use into
 * function-local static lists. Lookups by kind, table or caption search those lists. The rest
 * answers whether a code may change or a drug may be edited. It derives from the schema which
 * columns hold a code and queries them: referencingColumns feeds codeInUse, and
 * unitsInApprovedBills, pdtHasStock and pdtHasBillRows look at bill and stock rows.
 */
#include "masterdata/MasterKinds.h"

#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "framework/GridLayout.h"
#include "schema/SchemaDef.h"

#include <QHash>
#include <stdexcept>

namespace md {

namespace {

// The filter conditions shared by customers and suppliers; only the code column and the captions
// differ. The area appears twice: once as a plain condition on its code and once with the area
// list query.
QList<CatalogueEntry> partyFilter(const char* code, const char* codeCaption, const char* shortCaption, const char* fullCaption)
{
    const QString areaList = S("SELECT AreaNo AS KeyField,AreaName AS ListField FROM TDT_Area");
    return {
        {S(codeCaption), S(code), CondKind::C, {}},
        {S(shortCaption), S("ShortName"), CondKind::C, {}},
        {S(fullCaption), S("FullName"), CondKind::C, {}},
        {S("联系地址"), S("Addr"), CondKind::C, {}},
        {S("邮编"), S("Postalcode"), CondKind::C, {}},
        {S("地区编号"), S("AreaNo"), CondKind::C, {}},
        {S("地区"), S("AreaNo"), CondKind::LKC, areaList},
        {S("法人"), S("Artificial"), CondKind::C, {}},
        {S("联系人"), S("LinkMan"), CondKind::C, {}},
        {S("联系电话"), S("Phone"), CondKind::C, {}},
        {S("传真"), S("Fax"), CondKind::C, {}},
        {S("电子邮箱"), S("Email"), CondKind::C, {}},
        {S("税务登记号"), S("TaxPayNo"), CondKind::C, {}},
        {S("开户银行"), S("Bank"), CondKind::C, {}},
        {S("帐号"), S("ACC"), CondKind::C, {}},
    };
}

// The dialog fields shared by customers and suppliers, in dialog order.
QList<Field> partyFields(const char* code, const char* codeLabel, const char* shortLabel, const char* fullLabel)
{
    return {
        {S(code), S(codeLabel)},         {S("ShortName"), S(shortLabel)}, {S("FullName"), S(fullLabel)},
        {S("AreaNo"), S("地区")},         {S("Addr"), S("联系地址")},       {S("Postalcode"), S("邮编")},
        {S("Artificial"), S("法人")},     {S("LinkMan"), S("联系人")},      {S("Phone"), S("联系电话")},
        {S("Fax"), S("传真")},            {S("Email"), S("电子邮箱")},      {S("TaxPayNo"), S("税务登记号")},
        {S("Bank"), S("开户银行")},       {S("ACC"), S("帐号")},
    };
}

// The list columns shared by customers and suppliers, with their widths; the list shows the area
// by AreaName.
QList<ListColumn> partyColumns(const char* code, const char* codeTitle, const char* shortTitle, const char* fullTitle)
{
    return {
        {S(code), S(codeTitle), 80},       {S("ShortName"), S(shortTitle), 100}, {S("FullName"), S(fullTitle), 180},
        {S("Addr"), S("联系地址"), 180},    {S("Postalcode"), S("邮编"), 60},     {S("AreaName"), S("地区"), 80},
        {S("Artificial"), S("法人"), 70},   {S("LinkMan"), S("联系人"), 70},      {S("Phone"), S("联系电话"), 100},
        {S("Fax"), S("传真"), 100},         {S("Email"), S("电子邮箱"), 120},     {S("TaxPayNo"), S("税务登记号"), 120},
        {S("Bank"), S("开户银行"), 120},    {S("ACC"), S("帐号"), 120},
    };
}

// The order of v is the order kinds() is searched in; each kind appears once, so info finds
// exactly one.
QList<KindInfo> buildKinds()
{
    QList<KindInfo> v;

    KindInfo pdt;
    pdt.kind = Kind::Pdt;
    pdt.table = S("TF_Pdt");
    pdt.key = S("PdtNo");
    pdt.nameColumn = S("PdtName");
    pdt.caption = S("药品资料");
    pdt.listClass = S("TfrmPdt");
    pdt.dialogClass = S("TfrmPdtDlg");
    pdt.emptyKeyMsg = S("药品编号不能为空!");
    pdt.emptyNameMsg = S("药品名称不能为空!");
    pdt.duplicateMsg = S("药品编号不能重复!");
    pdt.right = 12;
    pdt.layoutClass = 104;
    pdt.printTitle = S("药品档案");
    pdt.lastField = S("GSP_JobPrice");
    pdt.fields = {
        {S("PdtNo"), S("药品编号")},          {S("PdtClsNo"), S("药品类别")},      {S("PdtName"), S("药品名称")},
        {S("PdtSpec"), S("规格")},            {S("UnitName"), S("核算单位")},      {S("SaveStoreNo"), S("默认存放地")},
        {S("BarCode"), S("条形码")},          {S("PdtNm2"), S("通用名")},          {S("HelpCode"), S("拼音码")},
        {S("IsDoctor"), S("是否处方药")},     {S("Manufacturer"), S("生产厂家")},  {S("SalePrice1"), S("零售价")},
        {S("SalePrice2"), S("批发价")},       {S("SalePrice3"), S("会员价")},      {S("SalePrice4"), S("特价")},
        {S("BuyPrice"), S("进货价")},         {S("CYC"), S("销售周期")},           {S("LowerLimit"), S("库存下限")},
        {S("UpperLimit"), S("库存上限")},     {S("GSP_Ratify"), S("批准文号")},    {S("GSP_QC"), S("质量验收")},
        {S("GSP_Brand"), S("注册商标")},      {S("GSP_Attestation"), S("计量认证")}, {S("GSP_Pack"), S("包装情况")},
        {S("GSP_Conclusion"), S("结论")},     {S("GSP_Validity"), S("有效期(月)")}, {S("PdtType"), S("剂型")},
        {S("NeedTrace"), S("需扫追溯码")},    {S("Ephedrine"), S("含麻黄碱")},     {S("GSP_JobPrice"), S("国家批价")},
    };
    // These columns and widths become the built-in layout through defaultLayout.
    pdt.listColumns = {
        {S("PdtNo"), S("药品编号"), 80},       {S("BarCode"), S("条形码"), 100},      {S("HelpCode"), S("拼音码"), 80},
        {S("PdtName"), S("药品名称"), 140},    {S("PdtSpec"), S("规格"), 90},         {S("PdtNm2"), S("药品通用名"), 120},
        {S("UnitName"), S("核算单位"), 60},    {S("PdtClsName"), S("药品类别"), 80},  {S("Manufacturer"), S("生产厂家"), 160},
        {S("SalePrice1"), S("零售价"), 70},    {S("SalePrice2"), S("批发价"), 70},    {S("SalePrice3"), S("会员价"), 70},
        {S("SalePrice4"), S("特价"), 70},      {S("BuyPrice"), S("进货价"), 70},      {S("LowerLimit"), S("库存下限"), 70},
        {S("UpperLimit"), S("库存上限"), 70},  {S("CYC"), S("销售周期"), 60},         {S("GSP_JobPrice"), S("国家批价"), 70},
        {S("GSP_Validity"), S("有效期(月)"), 70}, {S("GSP_Ratify"), S("批准文号"), 120}, {S("GSP_Brand"), S("注册商标"), 70},
        {S("GSP_Attestation"), S("计量认证"), 60}, {S("GSP_Pack"), S("包装情况"), 60}, {S("GSP_QC"), S("质量验收"), 60},
        {S("GSP_Conclusion"), S("结论"), 60},
    };
    pdt.filter = {
        {S("药品编号"), S("PdtNo"), CondKind::C, {}},
        {S("条形码"), S("BarCode"), CondKind::C, {}},
        {S("拼音码"), S("HelpCode"), CondKind::C, {}},
        {S("药品名称"), S("PdtName"), CondKind::C, {}},
        {S("规格"), S("PdtSpec"), CondKind::C, {}},
        {S("核算单位"), S("UnitName"), CondKind::C, {}},
        {S("药品通用名"), S("PdtNm2"), CondKind::C, {}},
        {S("生产厂家"), S("Manufacturer"), CondKind::C, {}},
        {S("药品类别编号"), S("PdtClsNo"), CondKind::C, {}},
        {S("药品类别名称"), S("PdtClsNo"), CondKind::LKC, S("SELECT PdtClsNo AS KeyField,PdtClsName AS ListField FROM TDT_PdtCls")},
        {S("库存下限"), S("LowerLimit"), CondKind::N, {}},
        {S("库存上限"), S("UpperLimit"), CondKind::N, {}},
        {S("销售周期"), S("CYC"), CondKind::N, {}},
        {S("零售价"), S("SalePrice1"), CondKind::N, {}},
        {S("批发价"), S("SalePrice2"), CondKind::N, {}},
        {S("会员价"), S("SalePrice3"), CondKind::N, {}},
        {S("特价"), S("SalePrice4"), CondKind::N, {}},
        {S("进货价"), S("BuyPrice"), CondKind::N, {}},
        {S("库存数量"), S("Quantity"), CondKind::N, {}},
    };
    v << pdt;

    KindInfo emp;
    emp.kind = Kind::Emp;
    emp.table = S("TF_Emp");
    emp.key = S("EmpNo");
    emp.nameColumn = S("EmpName");
    emp.caption = S("员工资料");
    emp.listClass = S("TfrmEmp");
    emp.dialogClass = S("TfrmEmpDlg");
    emp.emptyKeyMsg = S("员工编号不能为空!");
    emp.emptyNameMsg = S("姓名不能为空!");
    emp.duplicateMsg = S("编号不能重复!");
    emp.right = 11;
    emp.layoutClass = 101;
    emp.printTitle = S("员工档案");
    emp.lastField = S("Addr");
    emp.fields = {
        {S("EmpNo"), S("员工编号")},       {S("EmpName"), S("姓名")},       {S("DeptNo"), S("部门")},
        {S("Duty"), S("职务")},            {S("Sex"), S("性别")},           {S("EduLevel"), S("学历")},
        {S("NativePlace"), S("籍贯")},     {S("Birthday"), S("出生日期")},  {S("JoinDate"), S("入职日期")},
        {S("IDCardNo"), S("身份证号")},    {S("Phone"), S("联系电话")},     {S("MobilePhone"), S("手机")},
        {S("Email"), S("电子邮箱")},       {S("Postalcode"), S("邮编")},    {S("Addr"), S("住址")},
    };
    emp.listColumns = {
        {S("EmpNo"), S("员工编号"), 80},      {S("EmpName"), S("姓名"), 80},        {S("Sex"), S("性别"), 40},
        {S("Birthday"), S("出生日期"), 90},   {S("IDCardNo"), S("身份证号"), 150},  {S("NativePlace"), S("籍贯"), 80},
        {S("EduLevel"), S("学历"), 50},       {S("JoinDate"), S("入职日期"), 90},   {S("Duty"), S("职务"), 80},
        {S("Phone"), S("联系电话"), 100},     {S("MobilePhone"), S("手机"), 100},   {S("Email"), S("电子邮箱"), 120},
        {S("Addr"), S("住址"), 180},          {S("Postalcode"), S("邮编"), 60},
    };
    emp.filter = {
        {S("员工编号"), S("EmpNo"), CondKind::C, {}},
        {S("姓名"), S("EmpName"), CondKind::C, {}},
        {S("性别"), S("Sex"), CondKind::LS, S("男|;女|")},
        {S("出生日期"), S("Birthday"), CondKind::D, {}},
        {S("身份证号"), S("IDCardNo"), CondKind::C, {}},
        {S("籍贯"), S("NativePlace"), CondKind::C, {}},
        {S("学历"), S("EduLevel"), CondKind::C, {}},
        {S("入职日期"), S("JoinDate"), CondKind::D, {}},
        {S("职务"), S("Duty"), CondKind::C, {}},
        {S("联系电话"), S("Phone"), CondKind::C, {}},
        {S("手机"), S("MobilePhone"), CondKind::C, {}},
        {S("电子邮箱"), S("Email"), CondKind::C, {}},
        {S("地址"), S("Addr"), CondKind::C, {}},
        {S("邮编"), S("Postalcode"), CondKind::C, {}},
        {S("部门编号"), S("DeptNo"), CondKind::C, {}},
        {S("部门名称"), S("DeptNo"), CondKind::LKC, S("SELECT DeptNo AS KeyField,DeptName AS ListField FROM TDT_Dept")},
    };
    v << emp;

    KindInfo client;
    client.kind = Kind::Client;
    client.table = S("TF_Client");
    client.key = S("ClientNo");
    client.nameColumn = S("ShortName");
    client.caption = S("客户资料");
    client.listClass = S("TfrmClient");
    client.dialogClass = S("TfrmClientDlg");
    client.emptyKeyMsg = S("客户编号不能为空!");
    client.emptyNameMsg = S("客户简称不能为空!");
    client.duplicateMsg = S("客户编号不能重复!");
    client.right = 13;
    client.layoutClass = 102;
    client.printTitle = S("客户档案");
    client.lastField = S("ACC");
    client.fields = partyFields("ClientNo", "客户编号", "客户简称", "客户全称");
    // A customer who buys for his own use: his deliveries keep the counter's limits.
    client.fields.insert(3, {S("IsRetail"), S("零售客户")});
    client.listColumns = partyColumns("ClientNo", "客户编号", "客户简称", "客户全称");
    client.filter = partyFilter("ClientNo", "客户编号", "客户简称", "客户全称");
    v << client;

    KindInfo prov;
    prov.kind = Kind::Provider;
    prov.table = S("TF_Provider");
    prov.key = S("ProviderNo");
    prov.nameColumn = S("ShortName");
    prov.caption = S("供应商资料");
    prov.listClass = S("TfrmProvider");
    prov.dialogClass = S("TfrmProviderDlg");
    prov.emptyKeyMsg = S("供应商编号不能为空!");
    prov.emptyNameMsg = S("供应商简称不能为空!");
    prov.duplicateMsg = S("供应商编号不能重复!");
    prov.right = 14;
    prov.layoutClass = 103;
    prov.printTitle = S("供应商档案");
    prov.lastField = S("ACC");
    prov.fields = partyFields("ProviderNo", "供应商编号", "供应商简称", "供应商全称");
    prov.listColumns = partyColumns("ProviderNo", "供应商编号", "供应商简称", "供应商全称");
    prov.filter = partyFilter("ProviderNo", "供应商编号", "供应商简称", "供应商全称");
    v << prov;

    KindInfo store;
    store.kind = Kind::Store;
    store.table = S("TF_Store");
    store.key = S("StoreNo");
    store.nameColumn = S("StoreName");
    store.caption = S("仓库资料");
    store.listClass = S("TfrmStore");
    store.dialogClass = S("TfrmStoreDlg");
    store.emptyKeyMsg = S("仓库编号不能为空!");
    store.emptyNameMsg = S("仓库名称不能为空!");
    store.duplicateMsg = S("仓库编号不能重复!");
    store.right = 0;
    // A layout class of 0 makes listPrint use the built-in layout without looking for a stored
    // one.
    store.layoutClass = 0;
    store.printTitle = S("仓库资料");
    store.lastField = S("StoreNote");
    store.fields = {
        {S("StoreNo"), S("仓库编号")},
        {S("StoreName"), S("仓库名称")},
        {S("StoreAddr"), S("仓库位置")},
        {S("StoreNote"), S("说明")},
    };
    store.listColumns = {
        {S("StoreNo"), S("仓库编号"), 80},
        {S("StoreName"), S("仓库名称"), 140},
        {S("StoreAddr"), S("仓库位置"), 200},
        {S("StoreNote"), S("说明"), 200},
    };
    v << store;
    return v;
}

// Built on the first call and shared afterwards; C++ makes the initialisation of the
// function-local static happen once.
const QList<KindInfo>& kinds()
{
    static const QList<KindInfo> all = buildKinds();
    return all;
}

// The bool marks the tree dictionaries, which also name a view; isTreeTable reports them, and
// referencingColumns checks their ParentNo.
QList<DictInfo> buildDicts()
{
    return {
        {Dict::PayMode, S("结算方式"), S("TD_PayMode"), S("PayMode"), S("PayModeNo"), S("PayModeName"), false, {}},
        {Dict::Dept, S("部门资料"), S("TDT_Dept"), S("Dept"), S("DeptNo"), S("DeptName"), true, S("v_TreeDept")},
        {Dict::Area, S("地区资料"), S("TDT_Area"), S("Area"), S("AreaNo"), S("AreaName"), true, S("v_TreeArea")},
        {Dict::PdtCls, S("药品类别"), S("TDT_PdtCls"), S("PdtCls"), S("PdtClsNo"), S("PdtClsName"), true, S("v_TreePdtCls")},
        {Dict::LicenseKind, S("证照类别"), S("TD_LicenseKind"), S("LicenseKind"), S("LicenseKindNo"), S("LicenseKindName"), false, {}},
    };
}

const QList<DictInfo>& dicts()
{
    static const QList<DictInfo> all = buildDicts();
    return all;
}

// The code column a master or dictionary table is keyed by.
QString keyOfTable(const QString& table)
{
    Kind k;
    if (kindOfTable(table, &k))
        return info(k).key;
    Dict d;
    if (dictOfTable(table, &d))
        return dictInfo(d).codeColumn;
    return {};
}

bool isTreeTable(const QString& table)
{
    Dict d;
    return dictOfTable(table, &d) && dictInfo(d).tree;
}

} // namespace

// A kind missing from buildKinds throws std::invalid_argument instead of returning a reference.
const KindInfo& info(Kind kind)
{
    for (const KindInfo& k : kinds())
        if (k.kind == kind)
            return k;
    throw std::invalid_argument("unknown kind");
}

// The same order as buildKinds.
const QList<Kind>& allKinds()
{
    static const QList<Kind> all = {Kind::Pdt, Kind::Emp, Kind::Client, Kind::Provider, Kind::Store};
    return all;
}

// Compares table names in any letter case; out may be null when only the answer is wanted.
bool kindOfTable(const QString& table, Kind* out)
{
    for (const KindInfo& k : kinds())
        if (k.table.compare(table, Qt::CaseInsensitive) == 0) {
            if (out)
                *out = k.kind;
            return true;
        }
    return false;
}

// Compares exactly, with letter case, against the four flag columns.
bool isFlagColumn(const QString& column)
{
    for (const char* c : {"IsDoctor", "NeedTrace", "Ephedrine", "IsRetail"})
        if (column == QLatin1String(c))
            return true;
    return false;
}

// Unknown columns are returned unchanged, so a message still names something.
QString labelOf(Kind kind, const QString& column)
{
    for (const Field& f : info(kind).fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return f.label;
    return column;
}

// 0 for an unknown table, an unknown column or a column that is not text; a text column without a
// size counts as 20.
int textWidth(const QString& table, const QString& column)
{
    const schema::Table* t = schema::findTable(table);
    if (!t)
        return 0;
    for (const schema::Column& c : t->columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.type == schema::ColType::Text ? (c.size > 0 ? c.size : 20) : 0;
    return 0;
}

QString defaultLayout(Kind kind)
{
    QList<LayoutEntry> entries;
    for (const ListColumn& c : info(kind).listColumns)
        entries.append({c.column, c.width});
    return formatLayout(entries);
}

QString tooLongMsg(const QString& label, int width)
{
    return label + QStringLiteral("不能超过") + QString::number(width) + QStringLiteral("个字符!");
}

QString codeInUseMsg(const QString& keyLabel)
{
    return keyLabel + QStringLiteral("已被其他资料或单据使用,不能更改!");
}

const QStringList& sexChoices()
{
    static const QStringList v = {S("男"), S("女")};
    return v;
}

const QStringList& eduChoices()
{
    static const QStringList v = {S("博士"), S("硕士"), S("本科"), S("大专"), S("中专"),
                                  S("职高"), S("高中"), S("初中"), S("小学"), S("文盲")};
    return v;
}

const DictInfo& dictInfo(Dict dict)
{
    for (const DictInfo& d : dicts())
        if (d.dict == dict)
            return d;
    throw std::invalid_argument("unknown dictionary");
}

const QList<Dict>& allDicts()
{
    static const QList<Dict> all = {Dict::PayMode, Dict::Dept, Dict::Area, Dict::PdtCls, Dict::LicenseKind};
    return all;
}

// The given caption is trimmed, then compared exactly with each dictionary's caption.
bool dictOfCaption(const QString& caption, Dict* out)
{
    for (const DictInfo& d : dicts())
        if (d.caption == caption.trimmed()) {
            if (out)
                *out = d.dict;
            return true;
        }
    return false;
}

bool dictOfTable(const QString& table, Dict* out)
{
    for (const DictInfo& d : dicts())
        if (d.table.compare(table, Qt::CaseInsensitive) == 0) {
            if (out)
                *out = d.dict;
            return true;
        }
    return false;
}

// Reads every table of the Dat store in the schema and collects the text columns that hold this
// table's code: the code's own name, the name plus '_' and a suffix, or any name ending in the
// code. For StoreNo, StoreNo_In matches by prefix and SaveStoreNo by suffix. In the table itself
// only ParentNo of a tree dictionary counts.
QList<QPair<QString, QString>> referencingColumns(const QString& table)
{
    const QString code = keyOfTable(table);
    QList<QPair<QString, QString>> out;
    if (code.isEmpty())
        return out;
    for (const schema::Table& t : schema::tables()) {
        if (t.store != schema::Store::Dat)
            continue;
        const bool own = t.name.compare(table, Qt::CaseInsensitive) == 0;
        // A drug's units are part of the drug.
        if (code == QLatin1String("PdtNo") && t.name == QLatin1String("TF_PdtUnit"))
            continue;
        // A store's storage areas are part of the store: they follow a changed code.
        if (code == QLatin1String("StoreNo") && t.name == QLatin1String("TF_StorageArea"))
            continue;
        for (const schema::Column& c : t.columns) {
            if (c.type != schema::ColType::Text)
                continue;
            if (own) {
                if (isTreeTable(table) && c.name == QLatin1String("ParentNo"))
                    out.append({t.name, c.name});
                continue;
            }
            // StoreNo, StoreNo_In, EmpNo_Check, SaveStoreNo ...
            if (c.name == code || c.name.startsWith(code + QLatin1Char('_')) || c.name.endsWith(code))
                out.append({t.name, c.name});
        }
    }
    return out;
}

namespace {

// Whether the schema gives the column an index on UPPER(column).
bool hasCaseBlindIndex(const QString& table, const QString& column)
{
    const schema::Table* t = schema::findTable(table);
    if (!t)
        return false;
    const QString entry = QStringLiteral("UPPER(%1)").arg(column);
    for (const schema::Index& ix : t->indexes)
        if (ix.columns.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// A blank code is never in use. A null ownId becomes 0, so in the code's own table the ID test
// then excludes nothing.
bool codeInUse(const QSqlDatabase& db, const QString& table, const QString& code, const QVariant& ownId)
{
    const QString key = code.trimmed();
    if (key.isEmpty())
        return false;
    const qint64 id = ownId.isNull() ? 0 : ownId.toLongLong();
    // Letter case never matters. Where a case-blind index on the column exists (the drug code in
    // bill and stock rows, which the programs write as the drug's stored code), the comparison
    // takes the form that index serves; elsewhere a value stored with blanks around it counts too.
    // The first table that uses the code ends the search.
    const Dialect dialect = Dialect::of(db);
    for (const auto& [t, c] : referencingColumns(table)) {
        const bool own = t.compare(table, Qt::CaseInsensitive) == 0;
        // Table and column names come from the schema and are spliced; the code itself is bound.
        QString text = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(t, hasCaseBlindIndex(t, c) ? dialect.codeEquals(c) : dialect.textEquals(c));
        QVariantList binds{key};
        // In the code's own table the record being edited is excluded by its ID, so its own code
        // does not count as a use.
        if (own) {
            text += QStringLiteral(" AND ID <> ?");
            binds << id;
        }
        if (sql::hasRows(db, text + QStringLiteral(" LIMIT 1"), binds))
            return true;
    }
    return false;
}

namespace {

bool hasColumn(const schema::Table& t, const char* name)
{
    for (const schema::Column& c : t.columns)
        if (c.name == QLatin1String(name))
            return true;
    return false;
}

} // namespace

// Scans each T_<name>Item table of the Dat store that has PdtNo, UnitName and BillNo, and pairs it
// with its header table T_<name>, which must exist and have BillNo. The result holds each unit
// name trimmed and upper-cased, once; a blank drug code gives an empty set.
QSet<QString> unitsInApprovedBills(const QSqlDatabase& db, const QString& pdtNo)
{
    QSet<QString> out;
    const QString key = pdtNo.trimmed();
    if (key.isEmpty())
        return out;
    // Bill rows hold the drug's stored code: its case-blind index finds them.
    const QString match = Dialect::of(db).codeEquals(QStringLiteral("i.PdtNo"));
    for (const schema::Table& t : schema::tables()) {
        if (t.store != schema::Store::Dat || !t.name.startsWith(QLatin1String("T_")) || !t.name.endsWith(QLatin1String("Item")))
            continue;
        if (!hasColumn(t, "PdtNo") || !hasColumn(t, "UnitName") || !hasColumn(t, "BillNo"))
            continue;
        const QString headerName = t.name.left(t.name.size() - 4);
        const schema::Table* h = schema::findTable(headerName);
        if (!h || !hasColumn(*h, "BillNo"))
            continue;
        // Rows of T_Sale_Pos and of headers without IsAudit all count; elsewhere only rows whose
        // header has a nonzero IsAudit.
        QString text;
        // A settled counter sale moved its stock when it was written; it has no approval step.
        if (headerName == QLatin1String("T_Sale_Pos") || !hasColumn(*h, "IsAudit"))
            text = QStringLiteral("SELECT DISTINCT UPPER(TRIM(i.UnitName)) FROM %1 i WHERE %2").arg(t.name, match);
        else
            text = QStringLiteral("SELECT DISTINCT UPPER(TRIM(i.UnitName)) FROM %1 i JOIN %2 h ON h.BillNo = i.BillNo"
                                  " WHERE %3 AND h.IsAudit <> 0")
                       .arg(t.name, headerName, match);
        QSqlQuery q = sql::exec(db, text, {key});
        while (q.next())
            out.insert(q.value(0).toString());
    }
    return out;
}

// Stock counts when the quantity differs from zero by more than 1e-9 either way, in a stock item
// or in the drug's own row; the tolerance keeps rounding remainders from counting.
bool pdtHasStock(const QSqlDatabase& db, const QString& pdtNo)
{
    const QString key = pdtNo.trimmed();
    const QString match = Dialect::of(db).codeEquals(QStringLiteral("PdtNo"));
    return sql::hasRows(db,
                        QStringLiteral("SELECT 1 FROM TF_PdtStockItem WHERE %1"
                                       " AND (Quantity > 0.000000001 OR Quantity < -0.000000001) LIMIT 1")
                            .arg(match),
                        {key})
        || sql::hasRows(db,
                        QStringLiteral("SELECT 1 FROM TF_Pdt WHERE %1"
                                       " AND (Quantity > 0.000000001 OR Quantity < -0.000000001) LIMIT 1")
                            .arg(match),
                        {key});
}

// Any row in any T_ table of the Dat store with a PdtNo column counts, approved or not; the first
// table with a match ends the search.
bool pdtHasBillRows(const QSqlDatabase& db, const QString& pdtNo)
{
    const QString key = pdtNo.trimmed();
    const QString match = Dialect::of(db).codeEquals(QStringLiteral("PdtNo"));
    for (const schema::Table& t : schema::tables()) {
        if (t.store != schema::Store::Dat || !t.name.startsWith(QLatin1String("T_")) || !hasColumn(t, "PdtNo"))
            continue;
        if (sql::hasRows(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(t.name, match), {key}))
            return true;
    }
    return false;
}

} // namespace md
