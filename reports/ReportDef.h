#pragma once
// Report windows as data. A report is a declaration: caption, window class, layout class, right,
// which boxes it shows (period, store, party, drug), its columns with their formats, how its
// marker rows are labelled, groups with "小计", the "合计" row, the filter catalogue, and where
// "明细" and "单据" lead. One engine runs a declaration: it builds the query with every value
// bound and the filter bracketed ("... AND (condition)"), reads the rows and adds the marker
// rows the declaration asks for. The report window and `medictl report` run the same
// declaration, so a report's numbers are tested without a window.

#include "core/Dialect.h"
#include "core/Money.h"
#include "framework/Conditions.h"
#include "framework/SqlCondition.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace report {

enum class Fmt { Text, Qty, Money, Rate, Date, Int };

// What a row is, from the query's marker columns or from the engine.
enum class RowKind { Data, GroupHeader, Opening, Closing, Subtotal, Total, Blank };

struct Column {
    QString field;
    QString title;
    Fmt fmt = Fmt::Text;
    int width = 90;
    bool sum = false;   // summed in "小计" and "合计" rows
};


// The statistics period. Whichever order the dates are in, both whole days count: the period
// begins on the earlier date (inclusive) and ends the day after the later one (exclusive).
struct Period {
    QDate from, to;
    QDate begin() const;
    QDate endExclusive() const;
    static Period defaultFor(const QDate& today);   // first day of the month .. today
};

// An age band of the ageing analysis (TS_CopeGroup): bills aged oldB to oldE days, both inclusive.
struct AgeBand {
    QString title;
    int oldB = 0, oldE = 0;
};
enum class AgeKind { Total, Ratio, Both };   // "合计", "比例", "综合"

// "药品编号" of bill and stock rows (the expression names the row's PdtNo): compared through the
// rows' case-blind code indexes, so one drug's rows are read by index (a drill-down, a filter).
inline CatalogueEntry drugCodeEntry(const QString& expression)
{
    CatalogueEntry e{QStringLiteral("药品编号"), expression, CondKind::C, {}};
    e.code = true;
    return e;
}

struct Params {
    QDate from, to;
    QString store;             // "" = "<全部>"
    QString party;             // supplier or customer
    bool allParties = false;   // "全部"
    QString drug;
    QString text;              // the free text box (a trace code, a batch)
    int year = 0;
    ConditionList conditions;  // the filter, as the filter window keeps it
    // The ageing analysis: the ticked partners (1 to 10), the bands (none: TS_CopeGroup) and the
    // rows it shows; the cut-off date is `to`.
    QStringList parties;
    QList<AgeBand> bands;
    AgeKind ageKind = AgeKind::Total;
    QDate today = QDate::currentDate();
    // The stores the stock place shows side by side when there are more than ten (the store
    // choice); none: the workstation's store.
    QStringList stores;
};

// Query text and the values of its "?" in order. Column expressions come from code only.
class Query {
public:
    Query& operator<<(const QString& text);
    Query& bind(const QVariant& value);   // appends "?" and its value
    // " AND (condition)" with its values; nothing for an empty condition.
    Query& andCond(const SqlCondition& c);
    QString text;
    QVariantList binds;
};

struct Context {
    QSqlDatabase db;
    Dialect dialect;
    Params params;
    QVariant begin, end;     // the period bounds as bindable date values
    SqlCondition filter;     // the filter's SQL, empty when none
    QVariant date(const QDate& d) const;
};

// The bill a "单据" row opens: by bill type text, the bill window's command, its right and the
// message shown while that window's bill is being edited.
struct BillTarget {
    QString command;
    int right = 0;
    QString busyMessage;
};
std::optional<BillTarget> billTarget(const QString& billType);
// "单据" on a row: the bill to open, or nothing (not a detail row, a bill type no window opens).
// Without the bill window's right the refusal is set and nothing opens.
struct BillOpen {
    BillTarget target;
    QString billNo;
};
struct Declaration;
std::optional<BillOpen> billToOpen(const Declaration& d, const QVariantMap& row, RowKind kind, const QString& rights,
                                   QString* refusal);
inline const QString kBillRightMsg = QStringLiteral("您查看该单据的权限,请与管理员联系!");
inline const QString kWarningCaption = QStringLiteral("警告");

struct Declaration {
    QString caption;          // the command name and the window's caption
    QString windowClass;      // TfrmStoreRptStockSum ...
    int classNo = 0;          // layout class in TS_Custom; 0 = none
    int right = 0;
    bool period = false;
    int defaultDays = 0;      // the period starts this many days back; 0: on the first of the month
    bool storeBox = false;    // "统计仓库"
    enum class Party { None, Provider, Client } partyBox = Party::None;
    bool drugBox = false;
    QString textBox;          // caption of a free text box ("追溯码", "批号"); empty: none
    bool yearBox = false;     // a year (Params::year) in place of the period
    // The window's caption for these parameters (the year reports); empty: the caption.
    std::function<QString(const Params&)> title;
    QList<Column> columns;
    QList<CatalogueEntry> catalogue;
    std::function<Query(const Context&)> query;
    // Columns that depend on the data (the stock place's stores); when set, replaces columns.
    std::function<QList<Column>(const Context&)> dynamicColumns;

    // Marker rows. kindField names the query's marker column; kindOf maps its value.
    QString kindField;
    std::function<RowKind(int)> kindOf;
    QString labelField;       // the column that shows "小计", "合计", "上期结存" ...
    // Groups made by the engine: a header row before and a "小计" and/or blank row after each run
    // of rows with the same groupField.
    QString groupField;
    std::function<QString(const QVariantMap&)> groupHeader;   // header text; none when unset
    bool subtotals = false;
    bool blankAfterGroup = false;
    bool total = false;       // "合计" row after everything

    // Drill-down: "明细" opens detailTarget with this row's key as an extra condition.
    QString detailTarget;
    QString detailKeyField;
    CatalogueEntry detailKey;
    // Or "明细" opens a dialog of its own on the row: the name a window library registered it
    // under (registerDetailDialog in reports/ufrmBaseRpt.h), e.g. the prescription's "处方信息".
    QString detailDialog;
    // "单据": the row's bill type and number open the bill.
    bool billCommand = false;
    QString billTypeField = QStringLiteral("BillType");
    QString billNoField = QStringLiteral("BillNo");
    QString billType;            // reports of one bill kind: that kind, whatever the row holds

    QStringList extraCommands;   // "转订购单", "库存状况"
    // The window's commands when the report has fewer than usual (the ageing result: 预览, 打印,
    // Excel, 刷新, 关闭); empty: what commandsOf derives.
    QStringList commands;
    // More than ten stores: the window asks which ones to show (the stock place).
    bool storeChoice = false;
    QString drugField = QStringLiteral("PdtNo");   // the row's drug for "库存状况"
    QString printTitle;          // empty: the caption
    // A quality sheet printed one per data row (gsp::Sheet by its title): under the commands
    // sheetCommand + "预览" / "打印", or as the window's own print when sheetCommand is empty.
    QString sheet;
    QString sheetCommand;
    // Query fields the rows keep beside the columns (what the sheet prints and the grid does not show).
    QStringList sheetFields;
    // Refuses a run with a message before any row is read (the ageing's partner count, no debt).
    std::function<std::optional<QString>(const Context&)> check;
};

// The commands of a report's window in tool-bar order: the declaration's own list, else 预览,
// 打印, Excel, 定制, 过滤 (with a filter catalogue), 刷新, 明细 (with a detail report or dialog),
// 单据 (with bills), the extra commands, the sheet's 预览 and 打印 (with a sheet command), 关闭.
QStringList commandsOf(const Declaration& d);
bool hasDetail(const Declaration& d);
bool hasSheet(const Declaration& d);   // a sheet printed from the window's own commands

// One row of a result. Its fields are the result's, shared by every row: the columns' fields in
// column order, then the label field and the sheet's fields where they are no column. A field the
// row has no value for (a NULL, a marker row's empty cell, a name the result does not have) reads
// as an empty QVariant, as from a map. A row is one list of values, not a map per row: a report
// of 20,000 rows builds and frees 20,000 lists instead of a quarter of a million map nodes.
class Row {
public:
    struct Fields {
        QStringList names;
        QHash<QString, int> index;
        explicit Fields(const QStringList& names);
        int of(const QString& name) const { return index.value(name, -1); }
    };

    Row() = default;
    explicit Row(std::shared_ptr<const Fields> fields);
    QVariant value(const QString& field) const;
    void set(int field, const QVariant& v)   // nothing for -1 (a name the result has no field for)
    {
        if (field >= 0)
            m_values[field] = v;
    }
    bool isEmpty() const;   // no field has a value (a blank row)
    // The fields that have a value, by name: for what takes a row as a map (a sheet, "明细", "单据").
    QVariantMap toMap() const;

private:
    std::shared_ptr<const Fields> m_fields;
    QList<QVariant> m_values;
};

struct Result {
    QList<Column> columns;
    QList<Row> rows;
    QList<RowKind> kinds;
    int dataRows() const;
};

// Every report the back office knows, in menu order.
const QList<Declaration>& all();
const Declaration* find(const QString& caption);

// The bindable values and the filter of a run.
Context contextFor(const QSqlDatabase& db, const Params& p);
Result run(const QSqlDatabase& db, const Declaration& d, const Params& p);

// The text a cell shows: quantities and amounts in the formats of the settings, rates "#0.00",
// dates yyyy-MM-dd; marker rows' empty cells stay empty.
QString display(const Column& c, const QVariant& v);

// "明细" on a row: the detail report's parameters (same period and store, the filter with the
// key's equality condition added, "并且，" in the readable list). None for a row that is no data
// row or a report without a detail.
struct Drill {
    const Declaration* target = nullptr;
    Params params;
};
std::optional<Drill> detailOf(const Declaration& d, const Params& p, const QVariantMap& row, RowKind kind);

// A filter given as text: "CAPTION OPERATOR VALUE" with a caption of the report's catalogue and
// an operator of the filter window ("等于", "包含", "大于" ...). Returns the refusal message.
std::optional<QString> addFilter(const Declaration& d, ConditionList& conditions, const QString& text);

// The ageing analysis: the bands of TS_CopeGroup in table order; the partners of a region and
// every region below it (all partners for an empty region), as number and short name.
QList<AgeBand> storedBands(const QSqlDatabase& db);
// The band table holds at most six rows; saving replaces them in one transaction.
inline constexpr int kMaxAgeBands = 6;
void saveBands(const QSqlDatabase& db, const QList<AgeBand>& bands);
QList<QPair<QString, QString>> partnersOfRegion(const QSqlDatabase& db, bool buying, const QString& areaNo);
// "0-30,31-60,61-90": bands titled "0-30天" ...; nothing for a malformed list.
std::optional<QList<AgeBand>> parseBands(const QString& text);

// "转订购单": one order line per listed drug: base unit, LowerLimit − Quantity, and the price an
// order row takes for that drug and unit before a supplier is chosen (the purchase price).
struct OrderLine {
    QString pdtNo, unitName;
    double quantity = 0;
    Money price;
};
QList<OrderLine> shortageOrderLines(const QSqlDatabase& db, const Params& p);

} // namespace report
