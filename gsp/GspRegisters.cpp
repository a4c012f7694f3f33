/*
 * Describes the three hand-kept quality registers and edits their records through one RegisterData
 * per editing session. The register descriptors are built once from the bill catalogue kinds.
 * info() and the two name lookups serve them, and findCatalogue and defaultLayout turn them into
 * the advanced-find catalogue and the list layout. RegisterData configures a RowSet with labels,
 * formats, calculated drug fields, new-record defaults and a drug-code follow-up; wire() then
 * installs numbering, validation and lookup refreshing into a TMDataSet, so it must be called
 * before New or Save. saveJson and showJson drive the same path without a window, and
 * registerBillKinds publishes them as command-line kinds.
 */
#include "gsp/GspRegisters.h"

#include "bills/Catalogue.h"

#include "core/BillKinds.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/uPublic_Pro.h"
#include "bills/BillJson.h"

#include <QDateTime>

namespace gsp {

namespace {

// Column names shared by all three registers' tables, dialogs and find catalogues.
const QString kBillNo = QStringLiteral("BillNo");
const QString kPdtNo = QStringLiteral("PdtNo");
const QString kBatchNo = QStringLiteral("BatchNo");
const QString kErrorCaption = QStringLiteral("错误");

// Fetches a catalogue kind by its UTF-8 name; makeInfos reads each register's table, number rule,
// command, window and layout class from it.
const bills::BillKind& kindOf(const char* name) { return *bills::byName(QString::fromUtf8(name)); }

// Builds each RegisterInfo positionally in member order: reg, table, kind, command, caption, list
// class, dialog class, layout class, the two messages, print title, last field, dialog fields,
// list columns.
QList<RegisterInfo> makeInfos()
{
    // Each register is a kind of the bill catalogue: its table, number rule, command, window and class.
    const bills::BillKind& stopKind = kindOf("药品停售通知单");
    const bills::BillKind& badKind = kindOf("不合格药品报损审批表");
    const bills::BillKind& checkKind = kindOf("养护检查记录");
    // The stop-sale notice ends its dialog on EmpNo_Done, so Enter there saves. Its list has no
    // AbateDate, matching init(), which adds that calculated field only for the other two
    // registers.
    RegisterInfo stop{Register::SaleStop,
                      stopKind.header,
                      stopKind.name,
                      stopKind.command,
                      QStringLiteral("药品停售通知单"),
                      stopKind.window,
                      QStringLiteral("TfrmGSPSaleStopDlg"),
                      stopKind.classNo,
                      QStringLiteral("单号不能为空!"),
                      QStringLiteral("单号不能重复!"),
                      QStringLiteral("药品停售通知单"),
                      QStringLiteral("EmpNo_Done"),
                      {{kBillNo, QStringLiteral("单号")},
                       {QStringLiteral("BillDate"), QStringLiteral("日期")},
                       {kPdtNo, QStringLiteral("停售药品")},
                       {QStringLiteral("UnitName"), QStringLiteral("单位")},
                       {QStringLiteral("Quantity"), QStringLiteral("数量")},
                       {kBatchNo, QStringLiteral("生产批号")},
                       {QStringLiteral("CheckOut"), QStringLiteral("检验情况")},
                       {QStringLiteral("DealWith"), QStringLiteral("处理意见")},
                       {QStringLiteral("Conserve"), QStringLiteral("养护检查通知单号")},
                       {QStringLiteral("NotiDate"), QStringLiteral("通知日期")},
                       {QStringLiteral("Relate"), QStringLiteral("有关单据日期号码")},
                       {QStringLiteral("SavePlace"), QStringLiteral("存放地点")},
                       {QStringLiteral("LiftDate"), QStringLiteral("解除日期")},
                       {QStringLiteral("EmpNo_QC"), QStringLiteral("质管部门负责人")},
                       {QStringLiteral("EmpNo_Done"), QStringLiteral("经手人")}},
                      {{kBillNo, QStringLiteral("单号"), 110},
                       {QStringLiteral("BillDate"), QStringLiteral("日期"), 80},
                       {kPdtNo, QStringLiteral("药品编号"), 80},
                       {QStringLiteral("PdtName"), QStringLiteral("药品名称"), 120},
                       {QStringLiteral("PdtSpec"), QStringLiteral("规格"), 80},
                       {QStringLiteral("Manufacturer"), QStringLiteral("生产厂家"), 120},
                       {QStringLiteral("UnitName"), QStringLiteral("单位"), 40},
                       {kBatchNo, QStringLiteral("生产批号"), 80},
                       {QStringLiteral("Quantity"), QStringLiteral("数量"), 60},
                       {QStringLiteral("SavePlace"), QStringLiteral("存放地点"), 80},
                       {QStringLiteral("CheckOut"), QStringLiteral("检验情况"), 100},
                       {QStringLiteral("DealWith"), QStringLiteral("处理意见"), 100},
                       {QStringLiteral("Conserve"), QStringLiteral("养护检查通知单号"), 100},
                       {QStringLiteral("NotiDate"), QStringLiteral("通知时间"), 80},
                       {QStringLiteral("Relate"), QStringLiteral("有关单据"), 100},
                       {QStringLiteral("LiftDate"), QStringLiteral("解除日期"), 80}}};
    // The write-off register ends on MngrMind and lists Amt and AbateDate. Both are calculated
    // fields that init() adds for BadPdt.
    RegisterInfo bad{Register::BadPdt,
                     badKind.header,
                     badKind.name,
                     badKind.command,
                     QStringLiteral("不合格药品报损审批表"),
                     badKind.window,
                     QStringLiteral("TfrmGSPBadPdtDlg"),
                     badKind.classNo,
                     QStringLiteral("编号不能为空!"),
                     QStringLiteral("编号不能重复!"),
                     QStringLiteral("不合格药品报损审批表"),
                     QStringLiteral("MngrMind"),
                     {{kBillNo, QStringLiteral("编号")},
                      {QStringLiteral("BillDate"), QStringLiteral("日期")},
                      {QStringLiteral("LossNo"), QStringLiteral("财损号")},
                      {kPdtNo, QStringLiteral("报损药品")},
                      {QStringLiteral("UnitName"), QStringLiteral("单位")},
                      {QStringLiteral("Price"), QStringLiteral("单价")},
                      {QStringLiteral("Quantity"), QStringLiteral("数量")},
                      {kBatchNo, QStringLiteral("生产批号")},
                      {QStringLiteral("LossType"), QStringLiteral("财损类型")},
                      {QStringLiteral("Reason"), QStringLiteral("不合格原因")},
                      {QStringLiteral("OperMind"), QStringLiteral("业务部门意见")},
                      {QStringLiteral("QCMind"), QStringLiteral("质量管理部门意见")},
                      {QStringLiteral("FinaMind"), QStringLiteral("财会部门意见")},
                      {QStringLiteral("MngrMind"), QStringLiteral("经理签署意见")}},
                     {{kBillNo, QStringLiteral("编号"), 110},
                      {QStringLiteral("BillDate"), QStringLiteral("报告日期"), 80},
                      {QStringLiteral("PdtName"), QStringLiteral("药品名称"), 120},
                      {QStringLiteral("PdtSpec"), QStringLiteral("规格"), 80},
                      {QStringLiteral("UnitName"), QStringLiteral("单位"), 40},
                      {kBatchNo, QStringLiteral("生产批号"), 80},
                      {QStringLiteral("Quantity"), QStringLiteral("数量"), 60},
                      {QStringLiteral("Price"), QStringLiteral("单价"), 70},
                      {QStringLiteral("Amt"), QStringLiteral("金额"), 80},
                      {QStringLiteral("LossType"), QStringLiteral("财产损失类型"), 90},
                      {QStringLiteral("LossNo"), QStringLiteral("财损号"), 70},
                      {QStringLiteral("Reason"), QStringLiteral("不合格原因"), 120},
                      {QStringLiteral("OperMind"), QStringLiteral("业务部门意见"), 100},
                      {QStringLiteral("QCMind"), QStringLiteral("质量管理部门意见"), 100},
                      {QStringLiteral("FinaMind"), QStringLiteral("财会部门意见"), 100},
                      {QStringLiteral("MngrMind"), QStringLiteral("经理签署意见"), 100},
                      {QStringLiteral("Manufacturer"), QStringLiteral("生产厂家"), 120},
                      {QStringLiteral("AbateDate"), QStringLiteral("有效期"), 70}}};
    // The maintenance check ends on Memo. Its list shows the stored MakeDate beside the calculated
    // AbateDate.
    RegisterInfo check{Register::StockCheck,
                       checkKind.header,
                       checkKind.name,
                       checkKind.command,
                       QStringLiteral("库存药品养护检查记录表"),
                       checkKind.window,
                       QStringLiteral("TfrmGSPStockCheckDlg"),
                       checkKind.classNo,
                       QStringLiteral("单号不能为空!"),
                       QStringLiteral("单号不能重复!"),
                       QStringLiteral("库存商品养护检查记录"),
                       QStringLiteral("Memo"),
                       {{kBillNo, QStringLiteral("编号")},
                        {QStringLiteral("BillDate"), QStringLiteral("日期")},
                        {kPdtNo, QStringLiteral("药品")},
                        {QStringLiteral("UnitName"), QStringLiteral("单位")},
                        {QStringLiteral("Quantity"), QStringLiteral("数量")},
                        {kBatchNo, QStringLiteral("批号")},
                        {QStringLiteral("MakeDate"), QStringLiteral("生产日期")},
                        {QStringLiteral("SavePlace"), QStringLiteral("存放地点")},
                        {QStringLiteral("Pack"), QStringLiteral("包装质量")},
                        {QStringLiteral("Mind"), QStringLiteral("处理意见")},
                        {QStringLiteral("Memo"), QStringLiteral("备注")}},
                       {{kBillNo, QStringLiteral("编号"), 110},
                        {kPdtNo, QStringLiteral("药品编号"), 80},
                        {QStringLiteral("PdtName"), QStringLiteral("药品名称"), 120},
                        {QStringLiteral("PdtSpec"), QStringLiteral("规格"), 80},
                        {QStringLiteral("UnitName"), QStringLiteral("单位"), 40},
                        {QStringLiteral("Quantity"), QStringLiteral("数量"), 60},
                        {QStringLiteral("Manufacturer"), QStringLiteral("生产厂家"), 120},
                        {kBatchNo, QStringLiteral("生产批号"), 80},
                        {QStringLiteral("MakeDate"), QStringLiteral("生产日期"), 80},
                        {QStringLiteral("AbateDate"), QStringLiteral("有效期(使用期)"), 90},
                        {QStringLiteral("SavePlace"), QStringLiteral("存放地点"), 80},
                        {QStringLiteral("Pack"), QStringLiteral("外观包装质量情况"), 110}}};
    // The order must match the Register enum (SaleStop 0, BadPdt 1, StockCheck 2), because info()
    // indexes this list by the enum's integer value.
    return {stop, bad, check};
}

// Display format by exact, case-sensitive column name: Quantity gets the quantity format, Price
// and Amt the amount format, and everything else is plain.
FieldFormat formatOf(const QString& column)
{
    if (column == QLatin1String("Quantity"))
        return FieldFormat::Quantity;
    if (column == QLatin1String("Price") || column == QLatin1String("Amt"))
        return FieldFormat::Amount;
    return FieldFormat::Plain;
}

// Captions are Chinese, so they are read as UTF-8. Expressions are plain SQL column references
// read as Latin-1. Date and quantity entries below pass CondKind::D and CondKind::N instead of the
// default.
CatalogueEntry entry(const char* caption, const char* expression, CondKind kind = CondKind::C)
{
    CatalogueEntry e;
    e.caption = QString::fromUtf8(caption);
    e.expression = QString::fromLatin1(expression);
    e.kind = kind;
    return e;
}

// Shows the error box and yields nullopt, so any function returning a std::optional can write
// "return refuse(...)".
std::nullopt_t refuse(const QString& message)
{
    ShowMsg(message, kErrorCaption, MsgIcon::Error);
    return std::nullopt;
}

// The stored spelling of a code in any letter case; the code itself when there is none.
QString storedOr(const QSqlDatabase& db, const QString& table, const QString& column, const QString& code, bool* found)
{
    // An empty result from storedCode means the code is not in the table. The caller then gets
    // found=false and its own code back unchanged.
    const QString stored = billjson::storedCode(db, table, column, code);
    *found = !stored.isEmpty();
    return *found ? stored : code;
}

} // namespace

// ============================================================================ descriptors

const RegisterInfo& info(Register r)
{
    // Built on the first call only; C++ guarantees the static is initialised once. The returned
    // reference stays valid for the program's life.
    static const QList<RegisterInfo> infos = makeInfos();
    return infos.at(int(r));
}

const QList<Register>& allRegisters()
{
    // The order used by the kind and command lookups and by registerBillKinds.
    static const QList<Register> all{Register::SaleStop, Register::BadPdt, Register::StockCheck};
    return all;
}

std::optional<Register> registerOfKind(const QString& kind)
{
    // Linear scan over the three registers; the first whose number rule equals the name wins,
    // compared case-sensitively.
    for (Register r : allRegisters())
        if (info(r).kind == kind)
            return r;
    return std::nullopt;
}

std::optional<Register> registerOfCommand(const QString& command)
{
    for (Register r : allRegisters())
        if (info(r).command == command)
            return r;
    return std::nullopt;
}

QString defaultLayout(Register r)
{
    // Concatenates column[width] for each list column in order. For BadPdt it begins
    // "BillNo[110]BillDate[80]PdtName[120]".
    QString out;
    for (const RegisterColumn& c : info(r).listColumns)
        out += c.column + QLatin1Char('[') + QString::number(c.width) + QLatin1Char(']');
    return out;
}

SearchCatalogue findCatalogue(Register r, const QDate& from, const QDate& to, const QDate& today)
{
    const RegisterInfo& k = info(r);
    SearchCatalogue c;
    // The quick search looks for the text in the record number; its result field is A.BillNo.
    c.label = QStringLiteral("单据中含");
    c.keyColumn = kBillNo;
    c.fields = {QStringLiteral("A.BillNo")};
    // Conditions every register offers. A is the register's own table and H is TF_Pdt, joined on
    // PdtNo for name, spec and maker.
    QList<CatalogueEntry> common{entry("单号", "A.BillNo"),           entry("日期", "A.BillDate", CondKind::D),
                                 entry("药品编号", "A.PdtNo"),        entry("药品名称", "H.PdtName"),
                                 entry("规格", "H.PdtSpec"),          entry("生产厂家", "H.Manufacturer"),
                                 entry("批号", "A.BatchNo"),          entry("数量", "A.Quantity", CondKind::N)};
    QString columns = QStringLiteral("A.BillNo AS 单号, A.BillDate AS 日期, A.PdtNo AS 药品编号, H.PdtName AS 药品名称, "
                                     "H.PdtSpec AS 规格, H.Manufacturer AS 生产厂家, A.BatchNo AS 批号, A.Quantity AS 数量");
    QString joins = QStringLiteral(" LEFT JOIN TF_Pdt H ON A.PdtNo=H.PdtNo");
    // The default date range is 45 days either side of today: for a today of day D, it runs from
    // D-45 to D+45.
    c.date1 = {QStringLiteral("A.BillDate"), QStringLiteral("日期"), today.addDays(-45), today.addDays(45)};
    switch (r) {
    case Register::SaleStop:
        c.conditions = common
                       + QList<CatalogueEntry>{entry("检验情况", "A.CheckOut"),
                                               entry("处理意见", "A.DealWith"),
                                               entry("养护检查通知单号", "A.Conserve"),
                                               entry("通知时间", "A.NotiDate", CondKind::D),
                                               entry("有关单据", "A.Relate"),
                                               entry("存放地点", "A.SavePlace"),
                                               entry("经办人编号", "A.EmpNo_Done"),
                                               entry("经办人姓名", "D.EmpName"),
                                               entry("质管部门负责人编号", "A.EmpNo_QC"),
                                               entry("质管部门负责人姓名", "E.EmpName")};
        // Stop-sale notices also show the notice date, the handler's name and the storage place.
        // That needs two TF_Emp joins, D for the handler and E for the quality manager.
        columns += QStringLiteral(", A.NotiDate AS 通知时间, D.EmpName AS 经办人, A.SavePlace AS 存放地点");
        joins += QStringLiteral(" LEFT JOIN TF_Emp D ON A.EmpNo_Done=D.EmpNo LEFT JOIN TF_Emp E ON A.EmpNo_QC=E.EmpNo");
        // A second date range on the notice date, with the same ±45-day default.
        c.date2 = {QStringLiteral("A.NotiDate"), QStringLiteral("通知时间"), today.addDays(-45), today.addDays(45), true};
        break;
    case Register::BadPdt:
        c.conditions = common + QList<CatalogueEntry>{entry("财损号", "A.LossNo"), entry("财损类型", "A.LossType")};
        columns += QStringLiteral(", A.LossNo AS 财损号, A.LossType AS 财损类型");
        break;
    case Register::StockCheck:
        c.conditions = common
                       + QList<CatalogueEntry>{entry("存放地点", "A.SavePlace"), entry("外观及包装质量情况", "A.Pack"),
                                               entry("处理意见", "A.Mind"), entry("备注", "A.Memo")};
        columns += QStringLiteral(", A.MakeDate AS 生产日期, A.SavePlace AS 存放地点, A.Pack AS 外观及包装质量情况");
        // The maintenance check's second date range is on its production date.
        c.date2 = {QStringLiteral("A.MakeDate"), QStringLiteral("生产日期"), today.addDays(-45), today.addDays(45), true};
        break;
    }
    // Yields "SELECT <columns>, A.BillNo FROM <table> A LEFT JOIN TF_Pdt H ...". BillNo is
    // selected a second time under its own name for the key column.
    c.baseQuery = QStringLiteral("SELECT %1, A.BillNo FROM %2 A%3").arg(columns, k.table, joins);
    // The maintenance window offers the checks of its period.
    if (r == Register::StockCheck && from.isValid() && to.isValid()) {
        c.date1.from = qMin(from, to);
        c.date1.to = qMax(from, to);
    }
    // The ordering is appended last, after the period check, so the query text ends with it.
    c.baseQuery += QStringLiteral(" ORDER BY A.BillNo");
    return c;
}

// ============================================================================ RegisterData

RegisterData::RegisterData(Register r, const QSqlDatabase& db, QObject* parent)
    : QObject(parent), m_reg(r), m_db(db), m_own(std::make_unique<RowSet>(gsp::info(r).table, RowSet::Mode::Immediate))
{
    // The set is owned here and destroyed with this object. Immediate mode is chosen at
    // construction.
    m_set = m_own.get();
    init();
}

RegisterData::RegisterData(Register r, const QSqlDatabase& db, RowSet* records, QObject* parent)
    : QObject(parent), m_reg(r), m_db(db), m_set(records)
{
    // Rejects a null set or a set of another table; table names are compared case-insensitively.
    // The throw happens before init(), so a rejected set gets no callbacks.
    if (!records || records->table().compare(gsp::info(r).table, Qt::CaseInsensitive) != 0)
        throw std::invalid_argument("row set of another table");
    init();
}

RegisterData::~RegisterData() = default;

void RegisterData::init()
{
    const RegisterInfo& k = info();
    RowSet& s = *m_set;
    // Records are kept in number order; the stored columns are first all hidden and formatted, and
    // only list columns are made visible further down.
    s.setOrder({kBillNo});
    for (int c = 0; c < s.storedColumnCount(); ++c) {
        FieldDef& f = s.fieldRef(s.columnName(c));
        f.visible = false;
        f.format = formatOf(f.name);
    }
    // Dialog field labels come first. The list titles set below override them for columns that
    // appear in both.
    for (const RegisterField& f : k.fields)
        s.fieldRef(f.column).label = f.label;

    // Adds a read-only, hidden calculated field unless the set already has a column of that name.
    // A list window's set that already carries it is therefore not given a second one.
    auto calc = [this, &s](const char* name, std::function<QVariant(const RowSet&, int)> fn) {
        if (s.indexOf(QString::fromLatin1(name)) >= 0)
            return;
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.readOnly = true;
        f.visible = false;
        f.format = formatOf(f.name);
        f.calc = std::move(fn);
        s.addCalculated(f);
    };
    // Name, spec and maker come through the cached drug lookup. An unknown or empty code shows
    // empty strings.
    calc("PdtName", [this](const RowSet& set, int row) { return QVariant(drug(set.value(row, kPdtNo).toString()).name); });
    calc("PdtSpec", [this](const RowSet& set, int row) { return QVariant(drug(set.value(row, kPdtNo).toString()).spec); });
    calc("Manufacturer", [this](const RowSet& set, int row) { return QVariant(drug(set.value(row, kPdtNo).toString()).maker); });
    if (m_reg == Register::BadPdt)
        calc("Amt", [](const RowSet& set, int row) {
            // Amt is computed from the row's quantity and price through lineAmount, on every read
            // rather than stored.
            return QVariant(lineAmount(set.value(row, QStringLiteral("Quantity")).toDouble(), set.value(row, QStringLiteral("Price")), 100)
                                .toDouble());
        });
    // The expiry comes from stock, for write-offs and maintenance checks only.
    if (m_reg != Register::SaleStop)
        calc("AbateDate", [this](const RowSet& set, int row) {
            return QVariant(abateDate(set.value(row, kPdtNo).toString(), set.value(row, kBatchNo).toString()));
        });
    // Applied after the calculated fields exist, so fieldRef finds PdtName, Amt and the rest. Each
    // list column becomes visible with its width and list title.
    for (const RegisterColumn& lc : k.listColumns) {
        FieldDef& f = s.fieldRef(lc.column);
        f.visible = true;
        f.width = lc.width;
        f.label = lc.title;
    }
    // The row set calls back into this object when a row is added and when any field changes.
    s.onNewRecord = [this](RowSet& set) { newRecord(set); };
    s.onFieldChange = [this](RowSet& set, int, const QString& column) { fieldChanged(set, column); };
}

void RegisterData::newRecord(RowSet& s)
{
    try {
        // Draws a preview number for the register's rule. If drawing fails, the number is left
        // empty; validate() then refuses the record unless the user types a number.
        m_shownNumber = NewBillNo(m_db, info().kind);
    } catch (const std::exception&) {
        m_shownNumber.clear();
    }
    // Dates are set as midnight datetimes, so today's records fall inside the half-open day range
    // open() uses.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    s.setValue(kBillNo, m_shownNumber);
    s.setValue(QStringLiteral("BillDate"), today);
    switch (m_reg) {
    case Register::SaleStop:
        s.setValue(QStringLiteral("Quantity"), 0);
        s.setValue(QStringLiteral("NotiDate"), today);
        break;
    case Register::BadPdt:
        s.setValue(QStringLiteral("Quantity"), 0);
        s.setValue(QStringLiteral("Price"), 0);
        break;
    // A maintenance check defaults its production date to today. The other two registers start
    // their quantities, and the write-off its price, at 0.
    case Register::StockCheck: s.setValue(QStringLiteral("MakeDate"), today); break;
    }
}

void RegisterData::fieldChanged(RowSet& s, const QString& column)
{
    // Only a change of drug code has a follow-up.
    if (column != kPdtNo)
        return;
    const Drug& d = drug(s.value(kPdtNo).toString());
    // An unknown code leaves unit and price as the user had them.
    if (!d.found)
        return;
    // The drug's base unit on every register; the write-off is valued at the drug's cost now.
    s.setValue(QStringLiteral("UnitName"), d.unit);
    if (m_reg == Register::BadPdt)
        s.setValue(QStringLiteral("Price"), d.cost.isNull() ? QVariant(0) : d.cost);
}

const RegisterData::Drug& RegisterData::drug(const QString& pdtNo) const
{
    // The cache key is the trimmed, upper-cased code. Misses, empty codes and failed reads are
    // cached too, as found=false, until refreshLookups clears them.
    const QString key = pdtNo.trimmed().toUpper();
    auto it = m_drugs.constFind(key);
    if (it != m_drugs.constEnd())
        return *it;
    Drug d;
    if (!key.isEmpty() && m_db.isValid()) {
        try {
            const QList<QVariantMap> rows =
                sql::rows(m_db,
                          QStringLiteral("SELECT PdtName, PdtSpec, Manufacturer, UnitName, Cost FROM TF_Pdt WHERE %1")
                              .arg(Dialect::of(m_db).codeEquals(kPdtNo)),
                          {key});
            if (!rows.isEmpty()) {
                const QVariantMap& r = rows.first();
                d = {sql::value(r, QStringLiteral("PdtName")).toString(), sql::value(r, QStringLiteral("PdtSpec")).toString(),
                     sql::value(r, QStringLiteral("Manufacturer")).toString(), sql::value(r, QStringLiteral("UnitName")).toString(),
                     sql::value(r, QStringLiteral("Cost")), true};
            }
        } catch (const DbError& e) {
            // A database error is only logged. The drug then stays cached as not found, so the
            // fields show empty.
            qWarning("register drug: %s", e.what());
        }
    }
    return *m_drugs.insert(key, d);
}

QString RegisterData::abateDate(const QString& pdtNo, const QString& batchNo) const
{
    // 0x1f cannot occur in typed codes, so code and batch cannot run together. For example,
    // "A"+"1B" and "A1"+"B" get different keys.
    const QString key = pdtNo.trimmed().toUpper() + QChar(0x1f) + batchNo;
    auto it = m_abate.constFind(key);
    if (it != m_abate.constEnd())
        return *it;
    QString date;
    if (!pdtNo.trimmed().isEmpty() && m_db.isValid()) {
        try {
            // The first stock row of the drug and batch, whichever store.
            const QList<QVariantMap> rows = sql::rows(
                m_db, QStringLiteral("SELECT AbateDate FROM TF_PdtStockItem WHERE PdtNo = ? AND BatchNo = ? ORDER BY ID"),
                {pdtNo.trimmed(), batchNo});
            if (!rows.isEmpty())
                date = sql::value(rows.first(), QStringLiteral("AbateDate")).toString();
        } catch (const DbError& e) {
            qWarning("register expiry: %s", e.what());
        }
    }
    // A missing row or a failed read is cached as an empty date as well.
    m_abate.insert(key, date);
    return date;
}

void RegisterData::refreshLookups()
{
    // Clears both caches so the next read of a calculated field queries the database again.
    m_drugs.clear();
    m_abate.clear();
}

void RegisterData::open(const QDate& from, const QDate& to)
{
    refreshLookups();
    if (from.isValid() && to.isValid()) {
        const Dialect d = Dialect::of(m_db);
        // The end day is made exclusive by adding one day. For from=D1, to=D2, it selects BillDate
        // >= D1 and < D2+1, so records timed late on D2 are included. A reversed range gives the
        // same selection.
        const QDate a = qMin(from, to), b = qMax(from, to);
        m_set->setSelection({QStringLiteral("BillDate >= ? AND BillDate < ?"), {d.dateValue(a), d.dateValue(b.addDays(1))}});
    } else {
        // Without a full period, the selection is cleared and every record of the register is
        // read.
        m_set->setSelection({});
    }
    m_set->open(m_db);
}

bool RegisterData::openNumber(const QString& billNo)
{
    refreshLookups();
    const QString no = billNo.trimmed();
    // Tries the exact stored spelling first. Only if that finds nothing does it reopen with the
    // dialect's code comparison, so the exact match takes precedence.
    m_set->setSelection({QStringLiteral("BillNo = ?"), {no}});
    m_set->open(m_db);
    if (m_set->isEmpty()) {
        m_set->setSelection({Dialect::of(m_db).codeEquals(kBillNo), {no}});
        m_set->reopen();
    }
    return !m_set->isEmpty();
}

void RegisterData::wire(TMDataSet& mds)
{
    // The buffer identifies records by BillNo.
    mds.link(m_set, kBillNo);
    mds.DuplicateMessage = info().duplicateMsg;
    mds.PrepareSave = [this](TMDataSet& ds) {
        RowSet& s = *ds.MasterDataSource;
        // Only a record being inserted is renumbered; edits to stored records keep their number.
        if (s.rowStatus(s.current()) != RowSet::RowStatus::Inserted)
            return;
        // A number the user typed is kept (the duplicate check guards it); the preview is drawn
        // again under the writer lock, so two workstations never share it.
        if (!m_shownNumber.isEmpty() && s.value(kBillNo).toString() == m_shownNumber)
            s.setValue(kBillNo, NewBillNo(m_db, info().kind));
    };
    mds.Validate = [this](TMDataSet&) { validate(); };
    // Keeps the handler the window installed before wire and runs it after clearing the caches. A
    // handler assigned after wire replaces both.
    TMDataSet::Handler windowRefresh = mds.RefreshLookUp;
    mds.RefreshLookUp = [this, windowRefresh](TMDataSet& m) {
        refreshLookups();
        if (windowRefresh)
            windowRefresh(m);
    };
}

void RegisterData::validate()
{
    const RegisterInfo& k = info();
    RowSet& s = *m_set;
    const QString no = s.value(kBillNo).toString().trimmed();
    const QString pdt = s.value(kPdtNo).toString().trimmed();
    // The trimmed number is written back, so the duplicate check and the saved value agree.
    if (no != s.value(kBillNo).toString())
        s.setValue(kBillNo, no);

    // Both emptiness checks are collected before throwing, so a record missing both number and
    // drug reports the two messages together.
    ValidationMessages m;
    m.check(no.isEmpty(), k.emptyNumberMsg);
    m.check(pdt.isEmpty(), kEmptyDrugMsg);
    m.throwIfAny();

    // Codes as the catalogue spells them; one that is not there is named (the dialog's boxes
    // cannot hold one, the command line can).
    bool found = false;
    // The drug must exist in TF_Pdt in some letter case. A differently cased code is replaced by
    // the stored one.
    const QString storedPdt = storedOr(m_db, QStringLiteral("TF_Pdt"), kPdtNo, pdt, &found);
    if (!found)
        m.add(billjson::kNoSuchDrug + pdt);
    else if (storedPdt != s.value(kPdtNo).toString())
        s.assign(s.current(), s.indexOf(kPdtNo), storedPdt);   // the spelling only: no follow-up on unit and price
    // Stop-sale notices also check their two employee codes against TF_Emp. An empty code is
    // allowed and skipped.
    if (m_reg == Register::SaleStop)
        for (const QString& column : {QStringLiteral("EmpNo_Done"), QStringLiteral("EmpNo_QC")}) {
            const QString emp = s.value(column).toString().trimmed();
            if (emp.isEmpty())
                continue;
            const QString stored = storedOr(m_db, QStringLiteral("TF_Emp"), QStringLiteral("EmpNo"), emp, &found);
            if (!found)
                m.add(kNoSuchEmp + emp);
            else if (stored != s.value(column).toString())
                s.assign(s.current(), s.indexOf(column), stored);
        }
    // Unknown codes are reported together, before the duplicate query runs.
    m.throwIfAny();

    // A new record has no ID yet, so 0 is passed and any stored row with the same number counts as
    // a duplicate. An edited record excludes its own ID.
    const QVariant id = s.value(QStringLiteral("ID"));
    if (sql::hasRows(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE BillNo = ? AND ID <> ?").arg(k.table),
                     {no, id.isNull() ? QVariant(qint64(0)) : id}))
        throw ValidationError(k.duplicateMsg);
}

QJsonObject RegisterData::toJson() const
{
    const RowSet& s = *m_set;
    QJsonObject header;
    // columnCount includes the calculated fields, so the JSON carries drug name, spec, maker and,
    // where present, Amt and AbateDate. ID is left out.
    for (int c = 0; c < s.columnCount(); ++c) {
        const QString name = s.columnName(c);
        if (name != QLatin1String("ID"))
            header.insert(name, billjson::toJson(s.value(c)));
    }
    return {{QStringLiteral("header"), header}};
}

// ============================================================================ command line

std::optional<QString> saveJson(Register r, const QSqlDatabase& db, const QJsonObject& input)
{
    // Any top-level key other than "header" is refused by name before anything is read.
    for (auto it = input.constBegin(); it != input.constEnd(); ++it)
        if (it.key() != QLatin1String("header"))
            return refuse(billjson::kUnknownField + it.key());
    if (!input.value(QLatin1String("header")).isObject())
        return refuse(billjson::kBadJson + QStringLiteral("header"));
    const QJsonObject header = input.value(QLatin1String("header")).toObject();
    try {
        // A private data object and buffer, wired the same way a dialog would be, so numbering and
        // validation apply.
        RegisterData data(r, db);
        TMDataSet mds;
        data.wire(mds);
        QString no;
        // The number key is matched in any letter case. If it is given in several spellings, the
        // last one iterated wins.
        for (auto it = header.constBegin(); it != header.constEnd(); ++it)
            if (it.key().compare(kBillNo, Qt::CaseInsensitive) == 0)
                no = it.value().toVariant().toString().trimmed();
        if (!no.isEmpty()) {
            // With a number, only that record is opened and changed; a number with no record is
            // refused.
            if (!data.openNumber(no))
                return refuse(billkinds::kNoSuchBill + no);
        } else {
            // Only the new record: nothing else of the register is read.
            data.records().setSelection({QStringLiteral("1=0"), {}});
            data.records().open(db);
            if (!mds.New(db))
                return std::nullopt;
        }
        billjson::Options o;
        // The calculated fields a shown record carries are not input.
        for (const char* c : {"PdtName", "PdtSpec", "Manufacturer", "Amt", "AbateDate"})
            o.ignoredHeader << QString::fromLatin1(c);
        QString why;
        if (!billjson::setHeader(data.records(), kBillNo, header, o, db, &why))
            return refuse(why);
        // Save runs PrepareSave and Validate. A failed New or Save returns nullopt with no further
        // message here.
        if (!mds.Save(db))
            return std::nullopt;
        // After the save, this is the number actually stored, which may be a fresh draw that
        // replaced the preview.
        return data.records().value(kBillNo).toString();
    } catch (const std::exception& e) {
        // Any exception, including ValidationError from validate(), is described and shown as the
        // refusal.
        return refuse(failure::describe(e, QStringLiteral("register save")));
    }
}

std::optional<QJsonObject> showJson(Register r, const QSqlDatabase& db, const QString& billNo)
{
    // Unlike saveJson, errors raised while opening are not caught here.
    RegisterData data(r, db);
    if (!data.openNumber(billNo))
        return std::nullopt;
    return data.toJson();
}

void registerBillKinds()
{
    for (Register r : allRegisters()) {
        billkinds::Kind k;
        k.name = info(r).kind;
        // The access right is the catalogue kind's right for the same name.
        k.right = bills::byName(k.name)->right;
        k.save = [r](const QSqlDatabase& db, const QJsonObject& bill) { return saveJson(r, db, bill); };
        k.show = [r](const QSqlDatabase& db, const QString& billNo) { return showJson(r, db, billNo); };
        // Registers have no audit step, so the audit command always shows a refusal and returns
        // false.
        k.audit = [](const QSqlDatabase&, const QString&, bool) {
            ShowMsg(QStringLiteral("登记表没有审核!"), kErrorCaption, MsgIcon::Error);
            return false;
        };
        billkinds::add(k);
    }
}

} // namespace gsp
