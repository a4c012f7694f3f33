// The GSP quality lists: read-only records drawn from the approved bills, the write-off
// approvals, the current stock, the employees and the drugs. Every list needs the GSP right.
//
// Bill lists read the header (A), its lines (B), the drug (C), the partner (D), the header's
// employee (E) and the store (F); approved bills only, ordered by bill date, then drug code.

#include "bills/Catalogue.h"
#include "core/Dialect.h"
#include "core/Settings.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "reports/DeclarationParts.h"
#include "reports/ReportDef.h"
#include "stock/LicenseRule.h"

#include <QDateTime>

namespace report {

Query validityList(const Context& c, bool expired);   // StockReports.cpp

namespace {

using parts::S;
using parts::col;
using parts::entry;

// The right that base() puts on every list here; ephedrineSales also checks it to decide whether
// buyer ID numbers are shown whole.
constexpr int kGspRight = 5;


// One bill kind a list reads (its tables and partner from bills::Catalogue), with the employee
// the list names and the list's words.
struct BillSrc {
    bills::Side side;
    bills::Role role;
    const char* empColumn;      // the header's handling or accepting employee
    const char* partyNoCaption;
    const char* partyNameCaption;
    const char* empNoCaption;
    const char* empNameCaption;

    // kind() supplies the header, items and party column names; tables() supplies the partner
    // table. billLines and billCatalogue both build their SQL text from these two.
    const bills::BillKind& kind() const { return *bills::of(side, role); }
    const bills::SideTables& tables() const { return bills::tablesOf(side); }
};

// Only the purchase pick bill names its accepting employee (EmpNo_Check). The other three use the
// handling employee, so the E.EmpName column means a different person depending on the source.
const BillSrc kBuyPick{bills::Side::Buy, bills::Role::Pick, "EmpNo_Check", "供应商编号", "供应商简称", "验收员编号", "验收员姓名"};
const BillSrc kBuyBack{bills::Side::Buy, bills::Role::Back, "EmpNo", "供应商编号", "供应商简称", "经办人编号", "经办人姓名"};
const BillSrc kSalePick{bills::Side::Sell, bills::Role::Pick, "EmpNo", "客户编号", "客户简称", "经办人编号", "经办人姓名"};
const BillSrc kSaleBack{bills::Side::Sell, bills::Role::Back, "EmpNo", "客户编号", "客户简称", "经办人编号", "经办人姓名"};

// Lines up with billLines' aliases: A header, B lines, C drug, D partner, E employee, F store. The
// party and employee entries are spelled out in braces because their column text is composed at
// run time from the BillSrc.
QList<CatalogueEntry> billCatalogue(const BillSrc& s)
{
    return {entry("仓库编号", "A.StoreNo"),
            entry("仓库名称", "F.StoreName"),
            {S(s.partyNoCaption), QStringLiteral("A.") + s.kind().party, CondKind::C, QString()},
            {S(s.partyNameCaption), QStringLiteral("D.ShortName"), CondKind::C, QString()},
            {S(s.empNoCaption), QStringLiteral("A.") + QString::fromLatin1(s.empColumn), CondKind::C, QString()},
            {S(s.empNameCaption), QStringLiteral("E.EmpName"), CondKind::C, QString()},
            entry("药品编号", "B.PdtNo"),
            entry("药品名称", "C.PdtName"),
            entry("规格", "C.PdtSpec"),
            entry("批号", "B.BatchNo"),
            entry("单号", "A.BillNo"),
            entry("数量", "B.Quantity", CondKind::N),
            entry("单价", "B.Price", CondKind::N),
            entry("折扣", "B.Agio", CondKind::N),
            entry("生产厂家", "C.Manufacturer"),
            entry("批准文号", "C.GSP_Ratify"),
            entry("国家批价", "C.GSP_JobPrice", CondKind::N)};
}

// The approved lines of one bill family in the period; of one partner when `onePartner` and the
// "全部" box is not ticked.
Query billLines(const Context& c, const BillSrc& s, bool onePartner)
{
    // The party column name is used on both sides of the D join (D.%4 = A.%4), so the partner
    // table must carry a column with the same name as the header's.
    const QString party = s.kind().party;
    Query q;
    // NetPrice applies the discount as a percentage, e.g. Price 12 and Agio 95 give 11.4. Result
    // and Note are selected empty so the printed lists have blank columns to fill in by hand.
    q << QStringLiteral("SELECT A.BillNo AS BillNo, A.BillDate AS BillDate, B.PdtNo AS PdtNo, C.PdtName AS PdtName,"
                        " C.PdtSpec AS PdtSpec, C.PdtType AS PdtType, B.UnitName AS UnitName, B.Quantity AS Quantity,"
                        " B.Price*B.Agio/100 AS NetPrice, C.Manufacturer AS Manufacturer, C.GSP_Brand AS GSP_Brand,"
                        " C.GSP_Ratify AS GSP_Ratify, C.GSP_Attestation AS GSP_Attestation, C.GSP_QC AS GSP_QC,"
                        " C.GSP_Pack AS GSP_Pack, C.GSP_Conclusion AS GSP_Conclusion, B.BatchNo AS BatchNo,"
                        " B.AbateDate AS AbateDate, D.FullName AS FullName, E.EmpName AS EmpName, A.Memo AS Memo,"
                        " A.%4 AS PartyNo, '' AS Result, '' AS Note FROM %1 A JOIN %2 B ON B.BillNo = A.BillNo JOIN TF_Pdt C ON C.PdtNo = B.PdtNo"
                        " LEFT JOIN %3 D ON D.%4 = A.%4 LEFT JOIN TF_Emp E ON E.EmpNo = A.%5"
                        " LEFT JOIN TF_Store F ON F.StoreNo = A.StoreNo WHERE A.IsAudit <> 0 AND A.BillDate >= ")
             .arg(s.kind().header, s.kind().items, s.tables().partyTable, party,
                  QString::fromLatin1(s.empColumn));
    // Begin is inclusive and end exclusive, so consecutive periods never count a bill twice.
    q.bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end);
    // Only lists declared with a party box narrow to one partner, and only when the "全部" box is
    // clear. The partner code is trimmed before binding so stray spaces from the box do not miss
    // every row.
    if (onePartner && !c.params.allParties)
        (q << QStringLiteral(" AND A.%1 = ").arg(party)).bind(c.params.party.trimmed());
    // The user's conditions are added after the fixed WHERE parts and before ORDER BY. They can
    // use any alias from billCatalogue, because all six tables are joined.
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.BillDate, B.PdtNo, A.BillNo");
    return q;
}

// Fields every GSP list shares: caption, window class, class number, the GSP right and the print
// title.
Declaration base(const char* caption, const char* cls, int classNo, const char* printTitle)
{
    Declaration d;
    d.caption = S(caption);
    d.windowClass = QString::fromLatin1(cls);
    d.classNo = classNo;
    d.right = kGspRight;
    d.printTitle = S(printTitle);
    return d;
}

// onePartner both shows the partner box on the form and tells billLines to honour it. Lists
// declared without one ignore any partner in the parameters.
Declaration billList(const char* caption, const char* cls, int classNo, const char* printTitle, const BillSrc& s,
                     QList<Column> columns, Declaration::Party onePartner = Declaration::Party::None)
{
    Declaration d = base(caption, cls, classNo, printTitle);
    d.period = true;
    d.partyBox = onePartner;
    d.columns = std::move(columns);
    d.catalogue = billCatalogue(s);
    const bool one = onePartner != Declaration::Party::None;
    // s is captured by reference. Every caller passes one of the namespace-scope BillSrc
    // constants, which outlive the declarations; a temporary here would leave the query referring
    // to a dead object.
    d.query = [&s, one](const Context& c) { return billLines(c, s, one); };
    return d;
}

// Purchase and sales record: the same columns, the date titled by the side.
QList<Column> recordColumns(const char* dateTitle, const char* checkerTitle)
{
    return {col("PdtName", "药品名称", Fmt::Text, 160), col("PdtType", "剂型", Fmt::Text, 70), col("PdtSpec", "规格"),
            col("UnitName", "单位", Fmt::Text, 50), col("Quantity", "数量", Fmt::Qty), col("NetPrice", "单价(元)", Fmt::Money),
            col("BillDate", dateTitle, Fmt::Date), col("Manufacturer", "生产企业", Fmt::Text, 150),
            col("GSP_Brand", "注册商标"), col("GSP_Ratify", "批准文号", Fmt::Text, 130), col("BatchNo", "生产批号"),
            col("AbateDate", "有效期"), col("GSP_QC", "外观质量"), col("GSP_Pack", "包装质量"),
            col("GSP_Conclusion", "验收结论"), col("EmpName", checkerTitle, Fmt::Text, 70), col("Memo", "备注", Fmt::Text, 120)};
}

// The dosage form column is wanted only by the return-check record (804). It goes right after the
// specification so the other columns keep their order in both lists.
QList<Column> saleBackColumns(bool dosageForm)
{
    QList<Column> c{col("BillDate", "日期", Fmt::Date), col("FullName", "退货单位", Fmt::Text, 160),
                    col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格")};
    if (dosageForm)
        c << col("PdtType", "剂型", Fmt::Text, 70);
    c << col("UnitName", "单位", Fmt::Text, 50) << col("Quantity", "数量", Fmt::Qty) << col("BatchNo", "生产批号")
      << col("Manufacturer", "生产企业", Fmt::Text, 150) << col("Memo", "退货原因", Fmt::Text, 120)
      << col("Result", "处理结果") << col("EmpName", "经办人", Fmt::Text, 70) << col("Note", "备注");
    return c;
}

// ---- 报损药品台帐 ----
Query badPdtLedger(const Context& c)
{
    // Unlike the bill lists, there is no approval check here: every row of the write-off table in
    // the period is listed. The LEFT JOIN keeps rows whose drug code no longer matches a drug,
    // with blank name and specification. Amt is Quantity times Price, e.g. 3 at 2.5 gives 7.5.
    Query q;
    q << QStringLiteral("SELECT A.BillNo AS BillNo, A.BillDate AS BillDate, A.LossType AS LossType, A.PdtNo AS PdtNo,"
                        " C.PdtName AS PdtName, C.PdtSpec AS PdtSpec, A.BatchNo AS BatchNo, A.UnitName AS UnitName,"
                        " A.Quantity AS Quantity, A.Price AS Price, A.Quantity*A.Price AS Amt, A.LossNo AS LossNo"
                        " FROM T_GSP_BadPdt A LEFT JOIN TF_Pdt C ON C.PdtNo = A.PdtNo WHERE A.BillDate >= ");
    q.bind(c.begin) << QStringLiteral(" AND A.BillDate < ");
    q.bind(c.end);
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.BillDate, A.PdtNo, A.BillNo");
    return q;
}

// ---- 健康检查汇总表 ----
// Age: the whole number nearest to the days since the birthday over 365, halves up.
Query staffList(const Context& c)
{
    // When daysBetween yields whole days, the integer division rounds days/365 half up. For
    // example, 11133 days gives (22266 + 365) / 730 = 31, while 10950 days gives 22265 / 730 = 30.
    const Dialect& d = c.dialect;
    // On PostgreSQL the parameter is cast so the date arithmetic sees a date rather than untyped
    // text.
    const QString today = d.engine() == schema::Engine::PostgreSQL ? QStringLiteral("CAST(? AS DATE)") : QStringLiteral("?");
    Query q;
    q << QStringLiteral("SELECT A.EmpNo AS EmpNo, A.EmpName AS EmpName, A.Sex AS Sex, (2*%1 + 365) / 730 AS Age,"
                        " A.Duty AS Duty, '' AS CheckDate, '' AS CheckUnit, '' AS Health FROM TF_Emp A WHERE 1=1")
             .arg(d.daysBetween(QStringLiteral("A.Birthday"), today));
    // The placeholder sits inside the expression text built above, so today's date is pushed onto
    // binds directly rather than through bind. CheckDate, CheckUnit and Health come back empty for
    // filling in on paper.
    q.binds << c.date(c.params.today);
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.EmpNo");
    return q;
}

// ---- drug files ----
// The drug's first-business state in words (stock/FirstBusiness).
constexpr char kFirstStateName[] = "(CASE A.FirstState WHEN 1 THEN '已审核' WHEN 2 THEN '停用' ELSE '未审核' END)";

// One query serves all three drug files. Each file shows only the columns its declaration lists,
// and rows with an empty drug code are left out.
Query drugList(const Context& c)
{
    Query q;
    q << QStringLiteral("SELECT A.PdtNo AS PdtNo, A.PdtName AS PdtName, A.PdtSpec AS PdtSpec, A.UnitName AS UnitName,"
                        " A.Manufacturer AS Manufacturer, A.GSP_Ratify AS GSP_Ratify, A.GSP_Validity AS GSP_Validity,"
                        " K.PdtClsName AS PdtClsName, A.BuyPrice AS BuyPrice, A.SalePrice2 AS SalePrice2, %1 AS FirstStateName,"
                        " A.FirstOper AS FirstOper, A.FirstDate AS FirstDate"
                        " FROM TF_Pdt A LEFT JOIN TDT_PdtCls K ON K.PdtClsNo = A.PdtClsNo WHERE A.PdtNo <> ''").arg(S(kFirstStateName));
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY A.PdtNo");
    return q;
}

// firstBusiness: the list of first-time drugs, which shows their approval (state, by whom, when).
Declaration drugFile(const char* caption, const char* cls, int classNo, const char* printTitle, bool validity, bool firstBusiness = false)
{
    // The first-business file gets validity, class, prices and then the approval columns. The
    // maintenance file has the same list without approval columns, and the quality file also drops
    // validity.
    Declaration d = base(caption, cls, classNo, printTitle);
    d.columns = {col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格"),
                 col("UnitName", "单位", Fmt::Text, 50), col("Manufacturer", "生产厂家", Fmt::Text, 150),
                 col("GSP_Ratify", "批准文号", Fmt::Text, 130)};
    if (validity)
        d.columns << col("GSP_Validity", "有效期", Fmt::Int, 60);
    d.columns << col("PdtClsName", "类别") << col("BuyPrice", "收购实价", Fmt::Money) << col("SalePrice2", "批发价", Fmt::Money);
    d.catalogue = {entry("药品编号", "A.PdtNo"), entry("药品名称", "A.PdtName"), entry("规格", "A.PdtSpec"),
                   entry("生产厂家", "A.Manufacturer"), entry("批准文号", "A.GSP_Ratify")};
    if (firstBusiness) {
        d.columns << col("FirstStateName", "首营状态", Fmt::Text, 70) << col("FirstOper", "审核人", Fmt::Text, 70)
                  << col("FirstDate", "审核日期", Fmt::Date);
        d.catalogue << entry("首营状态", kFirstStateName);
    }
    d.query = &drugList;
    return d;
}

// ---- 温湿度异常 ----
// The day's problems of every storage area (of one store with the store box): the morning
// (before 12:00) or afternoon reading that is missing, and each reading outside the area's range;
// by store, then area in the order they were added. The day is the period's end: today in the
// window, --to on the command line. Today's afternoon counts as missing from 12:00 on.
Query tempAlerts(const Context& c)
{
    const Dialect& d = c.dialect;
    // There is no period on this list. The one day it looks at comes from the end date when one is
    // given, else from today's date in the parameters.
    const QDate day = c.params.to.isValid() ? c.params.to : c.params.today;
    // Three bounds split the day into [dayStart, noon) for the morning and [noon, dayEnd) for the
    // afternoon. The out-of-range branch uses the whole of [dayStart, dayEnd).
    const QVariant dayStart = c.date(day), noon = d.dateValue(QDateTime(day, QTime(12, 0))), dayEnd = c.date(day.addDays(1));
    // Both forms give hours and minutes. On other engines the time is cut from characters 12 to 16
    // of the stored text, so this relies on ReadTime being stored as the date, a separator and
    // then the time.
    const QString clock = d.engine() == schema::Engine::PostgreSQL ? QStringLiteral("to_char(R.ReadTime, 'HH24:MI')")
                                                                   : QStringLiteral("substr(R.ReadTime, 12, 5)");
    const QString areaColumns = QStringLiteral("A.StoreNo AS StoreNo, F.StoreName AS StoreName, A.ID AS AreaID, A.AreaName AS AreaName,"
                                               " A.TempMin AS TempMin, A.TempMax AS TempMax, A.HumMin AS HumMin, A.HumMax AS HumMax");
    // Applied to each branch of the union, so the store box and the user's conditions limit every
    // part alike. Each branch defines the A and F aliases the catalogue uses, so a condition can
    // refer to them in any branch.
    auto narrow = [&c, &d](Query& q) {
        if (!c.params.store.trimmed().isEmpty())
            (q << QStringLiteral(" AND ") + d.codeEquals(QStringLiteral("A.StoreNo"))).binds << c.params.store.trimmed();
        q.andCond(c.filter);
    };
    // The WHERE below admits only readings outside one range or both. The final ELSE therefore
    // means humidity alone, e.g. range 2 to 8 with a temperature of 9 and humidity in range gives
    // 温度超出范围. Sort 3 puts these after the missing-reading rows of the same area.
    Query q;
    // Out of range first: its typed columns decide the union's types on PostgreSQL.
    q << QStringLiteral("SELECT %1, %2 AS ReadClock, R.ReadTime AS ReadTime, R.Temperature AS Temperature, R.Humidity AS Humidity,"
                        " CASE WHEN (R.Temperature < A.TempMin OR R.Temperature > A.TempMax)"
                        " AND (R.Humidity < A.HumMin OR R.Humidity > A.HumMax) THEN '温度、湿度超出范围'"
                        " WHEN R.Temperature < A.TempMin OR R.Temperature > A.TempMax THEN '温度超出范围'"
                        " ELSE '湿度超出范围' END AS Problem, R.Measures AS Measures, R.Recorder AS Recorder, 3 AS Sort"
                        " FROM T_GSP_TempReading R JOIN TF_StorageArea A ON A.StoreNo = R.StoreNo AND A.AreaName = R.AreaName"
                        " LEFT JOIN TF_Store F ON F.StoreNo = A.StoreNo WHERE R.ReadTime >= ")
             .arg(areaColumns, clock);
    q.bind(dayStart) << QStringLiteral(" AND R.ReadTime < ");
    q.bind(dayEnd) << QStringLiteral(" AND (R.Temperature < A.TempMin OR R.Temperature > A.TempMax"
                                     " OR R.Humidity < A.HumMin OR R.Humidity > A.HumMax)");
    narrow(q);
    // Sort 1 and 2 are the morning and afternoon gaps. They also order the rows within an area,
    // ahead of the out-of-range readings.
    const struct {
        const char* problem;
        int sort;
    } halves[] = {{"上午未记录", 1}, {"下午未记录", 2}};
    for (const auto& s : halves) {
        // Today's afternoon is not missing before it began.
        if (s.sort == 2 && day == c.params.today && QTime::currentTime().hour() < 12)
            continue;
        // The column order must match the first branch: four NULLs for clock, time, temperature
        // and humidity, then the problem text, two NULLs for measures and recorder, then the sort.
        // An area is listed when no reading of its store and name falls in that half.
        q << QStringLiteral(" UNION ALL SELECT %1, NULL, NULL, NULL, NULL, '%2', NULL, NULL, %3 FROM TF_StorageArea A"
                            " LEFT JOIN TF_Store F ON F.StoreNo = A.StoreNo WHERE NOT EXISTS (SELECT 1 FROM T_GSP_TempReading R"
                            " WHERE R.StoreNo = A.StoreNo AND R.AreaName = A.AreaName AND R.ReadTime >= ")
                 .arg(areaColumns, S(s.problem))
                 .arg(s.sort);
        // The morning is checked over [dayStart, noon) and the afternoon over [noon, dayEnd), the
        // same cut the noon value makes in the description above.
        q.bind(s.sort == 1 ? dayStart : noon) << QStringLiteral(" AND R.ReadTime < ");
        q.bind(s.sort == 1 ? noon : dayEnd) << QStringLiteral(")");
        narrow(q);
    }
    // Ordering uses the output names, which works across the union. AreaID keeps the areas in the
    // order they were added, and NULL read times fall among their own sort group only.
    q << QStringLiteral(" ORDER BY StoreNo, AreaID, Sort, ReadTime");
    return q;
}

// ---- 证照效期预警 ----
// The licences whose period ends within the days the settings name (LicenseWarnDays, from
// today, today included) or has ended: days left (negative when expired) and the state.
Query licenseAlert(const Context& c)
{
    const Dialect& d = c.dialect;
    const QDate today = c.params.today;
    // A negative setting is treated as 0, so the list still shows expired licences and those
    // ending today.
    const int days = qMax(0, settings::controls(c.db).licenseWarnDays);
    const QString day = d.engine() == schema::Engine::PostgreSQL ? QStringLiteral("CAST(? AS DATE)") : QStringLiteral("?");
    Query q;
    q << QStringLiteral("SELECT L.OwnerKind AS OwnerKind, L.OwnerNo AS OwnerNo, COALESCE(NULLIF(P.FullName, ''), P.ShortName, NULLIF(K.FullName, ''), K.ShortName, D.PdtName) AS OwnerName,"
                        " L.LicenseKind AS LicenseKind, L.LicenseNo AS LicenseNo, L.Issuer AS Issuer, L.ValidTo AS ValidTo,"
                        " %1 AS DaysLeft, CASE WHEN L.ValidTo < ")
             .arg(d.daysBetween(day, QStringLiteral("L.ValidTo")));
    // The binds must follow the placeholders in text order. The first is the ? inside DaysLeft,
    // which is pushed directly; the next is the one in the CASE comparison.
    q.binds << c.date(today);
    q.bind(c.date(today)) << QStringLiteral(" THEN ");
    q.bind(S("已过期")) << QStringLiteral(" ELSE ");
    // The owner-kind tests sit in each ON clause, so a licence joins only the table of its own
    // kind. COALESCE then takes the first usable name: provider full, provider short, client full,
    // client short, drug.
    q.bind(S("即将到期")) << QStringLiteral(" END AS State, L.Memo AS Memo FROM TF_License L"
                                            " LEFT JOIN TF_Provider P ON L.OwnerKind = ");
    q.bind(license::kProvider) << QStringLiteral(" AND P.ProviderNo = L.OwnerNo LEFT JOIN TF_Client K ON L.OwnerKind = ");
    q.bind(license::kClient) << QStringLiteral(" AND K.ClientNo = L.OwnerNo LEFT JOIN TF_Pdt D ON L.OwnerKind = ");
    q.bind(license::kDrug) << QStringLiteral(" AND D.PdtNo = L.OwnerNo WHERE L.ValidTo IS NOT NULL AND L.ValidTo < ");
    // ValidTo before today + days + 1 keeps the last warning day. With 30 days, a licence ending
    // 30 days from today is listed and one ending 31 days away is not. Expired licences of any age
    // pass this test too.
    q.bind(c.date(today.addDays(days + 1)));
    q.andCond(c.filter);
    // Licences ending soonest come first. On equal dates, providers come before clients, then the
    // rest.
    q << QStringLiteral(" ORDER BY L.ValidTo, CASE L.OwnerKind WHEN ");
    q.bind(license::kProvider) << QStringLiteral(" THEN 1 WHEN ");
    q.bind(license::kClient) << QStringLiteral(" THEN 2 ELSE 3 END, L.OwnerNo, L.LicenseKind");
    return q;
}

// ---- 含麻黄碱类复方制剂销售登记 ----
// Every approved counter sale and delivery of an ephedrine compound, line by line. An operator
// without the GSP right sees the buyer's ID number with only its first six and last four
// characters (stock/EphedrineRule, maskIdNumber).
QString ephedrineBranch(const char* header, const char* items, const char* billType, bool withClient, const QString& id)
{
    // The two ? are left as plain placeholders, so the caller must push begin and end right after
    // adding each branch. The bill type text is written into the SQL as a literal. Counter sales
    // have no client, so they get an empty client name and no join.
    return QStringLiteral("SELECT A.BillDate AS BillDate, A.BillNo AS BillNo, '%3' AS BillType, B.PdtNo AS PdtNo,"
                          " C.PdtName AS PdtName, C.PdtSpec AS PdtSpec, B.BatchNo AS BatchNo, B.UnitName AS UnitName,"
                          " B.Quantity AS Quantity, A.BuyerName AS BuyerName, %5 AS BuyerIdNo, %4 AS ClientName"
                          " FROM %1 A JOIN %2 B ON B.BillNo = A.BillNo JOIN TF_Pdt C ON C.PdtNo = B.PdtNo%6"
                          " WHERE A.IsAudit <> 0 AND C.Ephedrine <> 0 AND A.BillDate >= ? AND A.BillDate < ?")
        .arg(QString::fromLatin1(header), QString::fromLatin1(items), S(billType),
             withClient ? QStringLiteral("D.ShortName") : QStringLiteral("''"), id,
             withClient ? QStringLiteral(" LEFT JOIN TF_Client D ON D.ClientNo = A.ClientNo") : QString());
}

Query ephedrineSales(const Context& c)
{
    // The mask applies only to IDs longer than 10 characters: the first six, eight asterisks, then
    // the last four. An 18-character number therefore stays 18 long. Shorter values are shown
    // whole.
    QString id = QStringLiteral("TRIM(A.BuyerIdNo)");
    if (!TYqString::HasRight(CurrentRights, kGspRight))
        id = QStringLiteral("(CASE WHEN LENGTH(%1) > 10 THEN SUBSTR(%1, 1, 6) || '********' || SUBSTR(%1, LENGTH(%1) - 3, 4)"
                            " ELSE %1 END)")
                 .arg(id);
    Query q;
    // Both branches sit inside a derived table X, so the catalogue's X. columns and the ordering
    // apply to counter sales and deliveries together. Each branch's dates are bound right after
    // its text to keep the placeholder order.
    q << QStringLiteral("SELECT X.* FROM (") << ephedrineBranch("T_Sale_Pos", "T_Sale_PosItem", "零售单", false, id);
    q.binds << c.begin << c.end;
    q << QStringLiteral(" UNION ALL ") << ephedrineBranch("T_Sale_Pick", "T_Sale_PickItem", "销售单", true, id);
    q.binds << c.begin << c.end;
    q << QStringLiteral(") X WHERE 1=1");
    q.andCond(c.filter);
    q << QStringLiteral(" ORDER BY X.BillDate, X.BillNo, X.PdtNo");
    return q;
}

} // namespace

QList<Declaration> gspReports()
{
    using P = Declaration::Party;
    QList<Declaration> out;
    // The quality sheet the last list prints one per row.
    auto sheet = [&out](const char* title, const char* command, QStringList fields = {}) {
        out.last().sheet = S(title);
        out.last().sheetCommand = S(command);
        out.last().sheetFields = std::move(fields);
    };

    out << billList("药品购进记录", "TfrmGSPBuyList", 801, "药品购进记录", kBuyPick, recordColumns("购进日期", "验收员"), P::Provider);

    out << billList("药品质量验收记录", "TfrmGSPBuyQCList", 802, "药品质量验收记录", kBuyPick,
                    {col("BillDate", "到货日期", Fmt::Date), col("PdtNo", "药品编号", Fmt::Text, 100),
                     col("PdtName", "品名", Fmt::Text, 160), col("PdtSpec", "规格"), col("UnitName", "单位", Fmt::Text, 50),
                     col("Quantity", "数量", Fmt::Qty), col("FullName", "供货单位", Fmt::Text, 160),
                     col("Manufacturer", "生产企业", Fmt::Text, 150), col("BatchNo", "生产批号"), col("AbateDate", "有效期"),
                     col("GSP_Ratify", "批准文号", Fmt::Text, 130), col("GSP_Brand", "注册商标"),
                     col("GSP_Attestation", "合格证", Fmt::Text, 60), col("GSP_QC", "外观质量情况"),
                     col("GSP_Pack", "外观及包装质量"), col("GSP_Conclusion", "验收结论"),
                     col("EmpName", "验收员", Fmt::Text, 70), col("Memo", "备注", Fmt::Text, 120)});
    // PdtType is passed as an extra sheet field because the acceptance list's columns do not show
    // the dosage form.
    sheet("药品质量验收单", "质量验收单", {QStringLiteral("PdtType")});

    out << billList("销货退回药品台帐", "TfrmGSPSaleBackList", 803, "销货退回商品台帐", kSaleBack, saleBackColumns(false));
    sheet("销售退回商品单", "销售退回商品单");
    out << billList("销后退货验收记录", "TfrmGSPSaleBackCheckList", 804, "销后退货验收记录", kSaleBack, saleBackColumns(true));

    out << billList("销售记录表", "TfrmGSPSaleList", 805, "药品销售记录", kSalePick, recordColumns("售出日期", "验收员"), P::Client);

    out << billList("出库复核记录表", "TfrmGSPSaleCheckList", 806, "商品出库复核单", kSalePick,
                    {col("BillDate", "发货日期", Fmt::Date), col("FullName", "购货单位", Fmt::Text, 160),
                     col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格"),
                     col("UnitName", "单位", Fmt::Text, 50), col("Quantity", "数量", Fmt::Qty), col("BatchNo", "生产批号"),
                     col("Manufacturer", "生产企业", Fmt::Text, 150), col("GSP_QC", "质量情况"),
                     col("EmpName", "发货人", Fmt::Text, 70), col("Memo", "备注", Fmt::Text, 120)});
    // This sheet has a title but an empty command.
    sheet("商品出库复核单", "");

    // There is no party box and no approval filter; the period alone bounds the write-off rows.
    Declaration bad = base("报损药品台帐", "TfrmGSPBadPdtAcc", 807, "报损商品台帐");
    bad.period = true;
    bad.columns = {col("LossType", "单据类型"), col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 160),
                   col("PdtSpec", "规格"), col("BatchNo", "批号"), col("UnitName", "单位", Fmt::Text, 50),
                   col("Quantity", "数量", Fmt::Qty), col("Price", "单价", Fmt::Money), col("Amt", "金额", Fmt::Money),
                   col("LossNo", "财损号")};
    bad.catalogue = {entry("药品编号", "A.PdtNo"), entry("药品名称", "C.PdtName"), entry("规格", "C.PdtSpec"),
                     entry("批号", "A.BatchNo"), entry("单号", "A.BillNo"), entry("数量", "A.Quantity", CondKind::N)};
    bad.query = &badPdtLedger;
    out << bad;

    out << billList("购进退出记录", "TfrmGSPBuyBackList", 808, "购进退出记录", kBuyBack,
                    {col("BillDate", "退货日期", Fmt::Date), col("PdtNo", "药品编号", Fmt::Text, 100),
                     col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格"), col("UnitName", "单位", Fmt::Text, 50),
                     col("Quantity", "数量", Fmt::Qty), col("BatchNo", "生产批号"), col("Manufacturer", "生产企业", Fmt::Text, 150),
                     col("FullName", "供货单位", Fmt::Text, 160), col("Memo", "退货原因", Fmt::Text, 120), col("Result", "处理结果"),
                     col("EmpName", "经办人", Fmt::Text, 70), col("Note", "备注")});
    // NetPrice and PartyNo go to the notice sheet although the list's columns do not show them.
    sheet("退货通知单", "退货通知单", {QStringLiteral("NetPrice"), QStringLiteral("PartyNo")});

    Declaration abate = base("有效期、使用期药品催销表", "TfrmGSPAbateList", 809, "有效期、使用期药品催销表");
    abate.columns = {col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格"),
                     col("Manufacturer", "生产厂家", Fmt::Text, 150), col("StoreName", "存放地点"),
                     col("UnitName", "核算单位", Fmt::Text, 70), col("Quantity", "库存数量", Fmt::Qty), col("BatchNo", "批号"),
                     col("AbateDate", "有效期(使用期)")};
    abate.catalogue = {entry("药品编号", "A.PdtNo"), entry("药品名称", "B.PdtName"), entry("药品规格", "B.PdtSpec"),
                       entry("生产厂家", "B.Manufacturer"), entry("批号", "A.BatchNo"), entry("仓库编号", "A.StoreNo"),
                       entry("仓库名称", "E.StoreName")};
    // The list has no period; validityList is asked for the non-expired choice. Its catalogue uses
    // the aliases A, B and E rather than the bill lists' aliases.
    abate.query = [](const Context& c) { return validityList(c, false); };
    out << abate;

    Declaration staff = base("健康检查汇总表", "TfrmGSPEmpList", 810, "健康检查汇总表");
    staff.columns = {col("EmpNo", "档案编号", Fmt::Text, 80), col("EmpName", "姓名", Fmt::Text, 80), col("Sex", "性别", Fmt::Text, 40),
                     col("Age", "年龄", Fmt::Int, 50), col("Duty", "职务"), col("CheckDate", "体检时间"),
                     col("CheckUnit", "体检单位", Fmt::Text, 120), col("Health", "健康状况")};
    staff.catalogue = {entry("员工编号", "A.EmpNo"), entry("员工姓名", "A.EmpName"), entry("职务", "A.Duty"),
                       entry("性别", "A.Sex"), entry("教育程度", "A.EduLevel"), entry("出生日期", "A.Birthday", CondKind::D),
                       entry("入职日期", "A.JoinDate", CondKind::D)};
    staff.query = &staffList;
    out << staff;

    // Only this file passes firstBusiness, so only it shows and filters on the approval state.
    out << drugFile("首次经营药品审批表", "TfrmGSPPdtList", 811, "首次经营品种登记表", true, true);
    out << drugFile("库存药品养护档案", "TfrmGSPConserveFile", 812, "药品养护档案", true);
    out << drugFile("库存药品质量档案", "TfrmGSPQualityFile", 813, "药品质量档案", false);

    Declaration temp = base("温湿度异常", "TfrmGSPTempAlert", 816, "温湿度异常");
    // With the store box on, narrow adds the store condition to every branch of tempAlerts. There
    // is no period, since the list looks at one day.
    temp.storeBox = true;
    temp.columns = {col("StoreName", "仓库", Fmt::Text, 100), col("AreaName", "库区", Fmt::Text, 80),
                    col("ReadClock", "时间", Fmt::Text, 60), col("Temperature", "温度(℃)", Fmt::Text, 70),
                    col("Humidity", "湿度(%)", Fmt::Text, 70), col("Problem", "情况", Fmt::Text, 130),
                    col("TempMin", "温度下限", Fmt::Text, 70), col("TempMax", "温度上限", Fmt::Text, 70),
                    col("HumMin", "湿度下限", Fmt::Text, 70), col("HumMax", "湿度上限", Fmt::Text, 70),
                    col("Measures", "采取措施", Fmt::Text, 160), col("Recorder", "记录人", Fmt::Text, 70)};
    temp.catalogue = {entry("仓库编号", "A.StoreNo"), entry("仓库名称", "F.StoreName"), entry("库区", "A.AreaName")};
    temp.query = &tempAlerts;
    out << temp;
    // There is no period; the warning window comes from the settings read in licenseAlert.
    Declaration licences = base("证照效期预警", "TfrmGSPLicenseAlert", 830, "证照效期预警");
    licences.columns = {col("OwnerKind", "证照所属", Fmt::Text, 60), col("OwnerNo", "所属编号", Fmt::Text, 80),
                        col("OwnerName", "名称", Fmt::Text, 160), col("LicenseKind", "证照类别", Fmt::Text, 130),
                        col("LicenseNo", "证照编号", Fmt::Text, 130), col("Issuer", "发证机关", Fmt::Text, 120),
                        col("ValidTo", "有效期至", Fmt::Date), col("DaysLeft", "剩余天数", Fmt::Int, 60),
                        col("State", "状态", Fmt::Text, 70), col("Memo", "备注", Fmt::Text, 120)};
    licences.catalogue = {entry("证照所属", "L.OwnerKind"), entry("所属编号", "L.OwnerNo"), entry("证照类别", "L.LicenseKind"),
                          entry("证照编号", "L.LicenseNo"), entry("发证机关", "L.Issuer"), entry("有效期至", "L.ValidTo", CondKind::D)};
    licences.query = &licenseAlert;
    out << licences;
    Declaration eph = base("含麻黄碱类复方制剂销售登记", "TfrmEphedrineSaleList", 820, "含麻黄碱类复方制剂销售登记");
    // Open to whoever sees the sales reports, unlike the GSP lists: the ID number whole only
    // with the GSP right.
    eph.right = 62;
    // The period bounds both branches, each bound through the two placeholders ephedrineBranch
    // leaves.
    eph.period = true;
    eph.columns = {col("BillDate", "销售日期", Fmt::Date), col("BillNo", "单号", Fmt::Text, 120), col("BillType", "单据类型", Fmt::Text, 70),
                   col("PdtNo", "药品编号", Fmt::Text, 100), col("PdtName", "药品名称", Fmt::Text, 160), col("PdtSpec", "规格"),
                   col("BatchNo", "批号"), col("UnitName", "单位", Fmt::Text, 50), col("Quantity", "数量", Fmt::Qty),
                   col("BuyerName", "购药人", Fmt::Text, 80), col("BuyerIdNo", "身份证号", Fmt::Text, 150),
                   col("ClientName", "购货单位", Fmt::Text, 120)};
    // Catalogue columns use the X alias because conditions apply outside the union; only columns
    // the derived table selects can appear here.
    eph.catalogue = {entry("单号", "X.BillNo"), entry("单据类型", "X.BillType"), entry("药品编号", "X.PdtNo"),
                     entry("药品名称", "X.PdtName"), entry("批号", "X.BatchNo"), entry("购药人", "X.BuyerName")};
    eph.query = &ephedrineSales;
    out << eph;
    return out;
}

} // namespace report
