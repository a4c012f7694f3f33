/*
 * Runs report declarations and serves the report window. `all()` gathers every file's declarations
 * into one list built on first use, and `find` looks a report up in it by caption. `run` goes
 * through `contextFor`, which binds the period bounds and the filter, then calls the declaration's
 * query. It reads the rows in query order, normalises each cell by its column's format, and adds
 * the marker rows the declaration asks for. The other functions derive what a row's "明细", "单据" and
 * text filter lead to, the text a cell shows, and the order lines of the shortage list.
 */
#include "reports/ReportDef.h"

#include "bills/Catalogue.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/Money.h"
#include "core/NumberFormat.h"
#include "core/Sql.h"
#include "core/SqlReader.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "trade/TradeData.h"
#include "trade/TradeSide.h"

#include <cmath>

namespace report {

// Each returns its file's declarations; `all()` joins them in this order.
QList<Declaration> stockReports();     // StockReports.cpp
QList<Declaration> priceHistories();   // PriceHistory.cpp
QList<Declaration> tradeStats();       // TradeStats.cpp
QList<Declaration> financeReports();   // FinanceReports.cpp
QList<Declaration> gspReports();       // GspReports.cpp
QList<Declaration> changeLogReports(); // ChangeLogReport.cpp
Declaration prescriptionSearch();      // Prescriptions.cpp
QList<Declaration> traceReports();     // TraceReports.cpp

// The earlier date begins the period whichever way round the two are given: from the 10th to the
// 1st begins on the 1st and ends on the 11th, exclusive.
QDate Period::begin() const { return from <= to ? from : to; }
QDate Period::endExclusive() const { return (from <= to ? to : from).addDays(1); }
Period Period::defaultFor(const QDate& today) { return {QDate(today.year(), today.month(), 1), today}; }

Query& Query::operator<<(const QString& t)
{
    text += t;
    return *this;
}

// The "?" and its value are appended together, so the placeholders and `binds` stay in the same
// order as long as every value goes through here.
Query& Query::bind(const QVariant& v)
{
    text += QLatin1Char('?');
    binds << v;
    return *this;
}

// The brackets keep an "OR" inside the condition from loosening the conditions already in the
// text.
Query& Query::andCond(const SqlCondition& c)
{
    if (c.isEmpty())
        return *this;
    text += QStringLiteral(" AND (") + c.text + QLatin1Char(')');
    binds += c.binds;
    return *this;
}

// Midnight of the day, in the engine's form; with the exclusive end compared by "<", every time on
// the last day still counts.
QVariant Context::date(const QDate& d) const { return dialect.dateValue(QDateTime(d, QTime(0, 0))); }

Row::Fields::Fields(const QStringList& n) : names(n)
{
    for (int i = 0; i < names.size(); ++i)
        index.insert(names[i], i);   // a repeated name reads its last field, as a map's last insert
}

// One empty value per field; a field reads empty until `set`.
Row::Row(std::shared_ptr<const Fields> fields) : m_fields(std::move(fields)), m_values(m_fields->names.size()) {}

QVariant Row::value(const QString& field) const
{
    // A default-constructed row has no fields, so every name reads empty.
    const int i = m_fields ? m_fields->of(field) : -1;
    return i >= 0 ? m_values[i] : QVariant();
}

bool Row::isEmpty() const
{
    for (const QVariant& v : m_values)
        if (v.isValid())
            return false;
    return true;
}

QVariantMap Row::toMap() const
{
    QVariantMap m;
    // Only fields with a value become map keys, so a map reader sees a missing key where the row
    // had none.
    for (qsizetype i = 0; i < m_values.size(); ++i)
        if (m_values[i].isValid())
            m.insert(m_fields->names[i], m_values[i]);
    return m;
}

// Marker rows (headers, subtotals, totals, blanks, balances) are not counted.
int Result::dataRows() const
{
    int n = 0;
    for (RowKind k : kinds)
        n += k == RowKind::Data ? 1 : 0;
    return n;
}

std::optional<BillTarget> billTarget(const QString& billType)
{
    // The bill types whose rows open their bill (the first type names the kind, bills::Catalogue;
    // a return refunded shows as its own type), and what the open window says while it is busy.
    struct Entry {
        const char* types;
        const char* busy;
    };
    static const Entry table[] = {
        {"进货订单", "正在编辑订购单,请先保存订购单再重试!"},
        {"销售订单", "正在编辑订销单,请先保存订销单再重试!"},
        {"进货入库", "正在编辑进货单,请先保存进货单再重试!"},
        {"进货退货;进货退款", "正在编辑退货单,请先保存退货单再重试!"},
        {"进货结算", "正在编辑进货结算单,请先保存进货结算单再重试!"},
        {"往来销售", "正在编辑销售单,请先保存销售单再重试!"},
        {"销售退货;销售退款", "正在编辑退货单,请先保存退货单再重试!"},
        {"销售结算", "正在编辑销售结算单,请先保存销售结算单再重试!"},
        {"盘盈盘亏", "正在编辑盘点单,请先保存盘点单再重试!"},
        {"药品入库", "正在编辑入库单,请先保存入库单再重试!"},
        {"药品出库", "正在编辑出库单,请先保存出库单再重试!"},
    };
    // The type matches any of an entry's ';'-separated names, but the kind is looked up by the
    // first name, so "进货退款" opens the window of "进货退货".
    const QString t = billType.trimmed();
    for (const Entry& e : table) {
        const QStringList types = QString::fromUtf8(e.types).split(QLatin1Char(';'));
        if (!types.contains(t))
            continue;
        const bills::BillKind* k = bills::byBillType(types.first());
        // A listed type whose kind the catalogue lacks ends the search with nothing; later entries
        // are not tried.
        if (!k)
            return std::nullopt;
        return BillTarget{k->command, k->right, QString::fromUtf8(e.busy)};
    }
    return std::nullopt;
}

std::optional<BillOpen> billToOpen(const Declaration& d, const QVariantMap& row, RowKind kind, const QString& rights,
                                   QString* refusal)
{
    // Cleared first, so a caller sees a refusal only when the right check below fails.
    if (refusal)
        refusal->clear();
    if (!d.billCommand || kind != RowKind::Data)
        return std::nullopt;
    const QString no = row.value(d.billNoField).toString().trimmed();
    // A declaration of one bill kind uses its own type whatever the row's type field holds.
    const std::optional<BillTarget> t = billTarget(d.billType.isEmpty() ? row.value(d.billTypeField).toString() : d.billType);
    // An unknown type or an empty number opens nothing and sets no refusal.
    if (!t || no.isEmpty())
        return std::nullopt;
    if (!TYqString::HasRight(rights, t->right)) {
        if (refusal)
            *refusal = kBillRightMsg;
        return std::nullopt;
    }
    return BillOpen{*t, no};
}

bool hasDetail(const Declaration& d) { return !d.detailTarget.isEmpty() || !d.detailDialog.isEmpty(); }

// Without a sheet command the sheet prints as the window's own print and gets no commands of its
// own.
bool hasSheet(const Declaration& d) { return !d.sheet.isEmpty() && !d.sheetCommand.isEmpty(); }

QStringList commandsOf(const Declaration& d)
{
    // A declaration's own list replaces the whole derived list, extra and sheet commands included.
    if (!d.commands.isEmpty())
        return d.commands;
    QStringList out{QStringLiteral("预览"), QStringLiteral("打印"), QStringLiteral("Excel"), QStringLiteral("定制")};
    if (!d.catalogue.isEmpty())
        out << QStringLiteral("过滤");
    out << QStringLiteral("刷新");
    if (hasDetail(d))
        out << QStringLiteral("明细");
    if (d.billCommand)
        out << QStringLiteral("单据");
    out << d.extraCommands;
    if (hasSheet(d))
        out << d.sheetCommand + QStringLiteral("预览") << d.sheetCommand + QStringLiteral("打印");
    out << QStringLiteral("关闭");
    return out;
}

const QList<Declaration>& all()
{
    // Built once on the first call; `find` hands out pointers into this list, which therefore stay
    // valid afterwards.
    static const QList<Declaration> list = stockReports() + priceHistories() + tradeStats() + financeReports() + gspReports()
                                           + changeLogReports() + QList<Declaration>{prescriptionSearch()}
                                           + traceReports();
    return list;
}

const Declaration* find(const QString& caption)
{
    // The first declaration with exactly this caption, after trimming, wins.
    for (const Declaration& d : all())
        if (d.caption == caption.trimmed())
            return &d;
    return nullptr;
}

Context contextFor(const QSqlDatabase& db, const Params& p)
{
    Context c{db, Dialect::of(db), p, {}, {}, {}};
    // A missing date falls back to today, so with neither date given the period is today alone.
    const Period period{p.from.isValid() ? p.from : p.today, p.to.isValid() ? p.to : p.today};
    c.begin = c.date(period.begin());
    c.end = c.date(period.endExclusive());
    // An unbalanced filter yields no SQL here; `build` refuses such a filter before it reaches
    // this point.
    if (!p.conditions.isEmpty() && p.conditions.balanced())
        c.filter = p.conditions.result(c.dialect);
    return c;
}

namespace {

// NULL passes through unchanged. Quantities round to six decimals, and magnitudes under 1e-9
// become 0.0, so -0.0000000001 shows as 0. Rates round to four decimals, and a date keeps its
// first ten characters (the yyyy-MM-dd of a date-time text).
QVariant normalise(const Column& c, const QVariant& v)
{
    if (v.isNull())
        return v;
    switch (c.fmt) {
    case Fmt::Money: return Money::fromVariant(v).toDouble();
    case Fmt::Qty: {
        const double q = std::round(v.toDouble() * 1e6) / 1e6;
        return std::fabs(q) < 1e-9 ? 0.0 : q;
    }
    case Fmt::Rate: return std::round(v.toDouble() * 1e4) / 1e4;
    case Fmt::Int: return v.toLongLong();
    case Fmt::Date: return v.toString().left(10);
    case Fmt::Text: return v.toString();
    }
    return v;
}

// A marker row: the label in its column, the summed columns, everything else empty. The sums are
// kept per column index, in the order of the result's columns.
struct Sums {
    QList<Money> money;
    QList<double> qty;
    explicit Sums(qsizetype columns = 0) : money(columns), qty(columns) {}
    void add(const QList<Column>& cols, const QList<QVariant>& cells)
    {
        // Only summed columns accumulate; money columns add as `Money` and every other format as a
        // double.
        for (qsizetype i = 0; i < cols.size(); ++i) {
            if (!cols[i].sum)
                continue;
            if (cols[i].fmt == Fmt::Money)
                money[i] += Money::fromVariant(cells[i]);
            else
                qty[i] += cells[i].toDouble();
        }
    }
    Row row(const std::shared_ptr<const Row::Fields>& fields, const QList<Column>& cols, int labelField, const QString& label) const
    {
        Row r(fields);
        for (qsizetype i = 0; i < cols.size(); ++i) {
            if (cols[i].sum)
                r.set(int(i), cols[i].fmt == Fmt::Money ? QVariant(money[i].toDouble()) : normalise(cols[i], qty[i]));
        }
        // Set last, so the label replaces any sum in the label column; a -1 label field sets
        // nothing.
        r.set(labelField, label);
        return r;
    }
};

Result build(const QSqlDatabase& db, const Declaration& d, const Params& p)
{
    // Unbalanced brackets are refused before any query is built or run.
    if (!p.conditions.balanced())
        throw BusinessError(kBracketsMsg);
    const Context ctx = contextFor(db, p);
    // The declaration's own check can refuse the run with its message before the query is read.
    if (d.check)
        if (const auto refusal = d.check(ctx))
            throw BusinessError(*refusal);
    Result r;
    r.columns = d.dynamicColumns ? d.dynamicColumns(ctx) : d.columns;
    const Query q = d.query(ctx);
    sql::Reader rs(db, q.text, q.binds);

    // The rows' fields: the columns, then the label and the sheet's fields that are no column.
    QStringList names;
    for (const Column& c : r.columns)
        names << c.field;
    for (const QString& f : QStringList{d.labelField} + d.sheetFields)
        if (!f.isEmpty() && !names.contains(f))
            names << f;
    const auto fields = std::make_shared<const Row::Fields>(names);
    // -1 when the declaration has no label field; every `set` on it then does nothing.
    const int label = fields->of(d.labelField);

    // Result columns by name, whatever case the engine gives them.
    QList<int> colIdx;
    for (const Column& c : r.columns)
        colIdx << rs.indexOf(c.field);
    const int kindIdx = d.kindField.isEmpty() ? -1 : rs.indexOf(d.kindField);
    const int groupIdx = d.groupField.isEmpty() ? -1 : rs.indexOf(d.groupField);
    QStringList lowerNames;   // every result column, lower case: what a group header reads
    for (const QString& n : rs.columns())
        lowerNames << n.toLower();
    QList<std::pair<int, int>> sheetIdx;   // (query column, row field)
    for (const QString& f : d.sheetFields)
        if (const int i = rs.indexOf(f); i >= 0)
            sheetIdx.append({i, fields->of(f)});

    // `total` runs over the whole result; `group` is reset by `closeGroup` at every group change.
    Sums total(r.columns.size()), group(r.columns.size());
    QString currentGroup;
    bool inGroup = false;
    auto add = [&r](Row row, RowKind kind) {
        r.rows.append(std::move(row));
        r.kinds.append(kind);
    };
    // Does nothing before the first group opens; otherwise it emits the optional "小计" and blank
    // rows and starts fresh sums.
    auto closeGroup = [&] {
        if (!inGroup)
            return;
        if (d.subtotals)
            add(group.row(fields, r.columns, label, QStringLiteral("小计")), RowKind::Subtotal);
        if (d.blankAfterGroup)
            add(Row(fields), RowKind::Blank);
        group = Sums(r.columns.size());
        inGroup = false;
    };

    // Reused for every row; each cell is overwritten before it is read.
    QList<QVariant> cells(r.columns.size());   // the row's values by column, for the row and the sums
    while (rs.next()) {
        for (qsizetype i = 0; i < r.columns.size(); ++i)   // a NULL stays empty: PostgreSQL's typed NULL would read as 0
            cells[i] = colIdx[i] < 0 || rs.isNull(colIdx[i]) ? QVariant() : normalise(r.columns[i], rs.value(colIdx[i]));
        Row row(fields);
        for (qsizetype i = 0; i < r.columns.size(); ++i)
            row.set(int(i), cells[i]);
        for (const auto& [i, f] : sheetIdx)
            if (!rs.isNull(i))
                row.set(f, rs.value(i));
        // Without a marker column or a mapping every row is a data row.
        const RowKind kind = kindIdx >= 0 && d.kindOf ? d.kindOf(rs.value(kindIdx).toInt()) : RowKind::Data;
        // A group is a run of consecutive rows with one key, so the query must order by the group
        // field; a key that comes back later starts a new group with its own header and subtotal.
        if (groupIdx >= 0) {
            const QString key = rs.value(groupIdx).toString();
            if (!inGroup || key != currentGroup) {
                closeGroup();
                currentGroup = key;
                inGroup = true;
                // The header text comes from the first row of the group, with every query column
                // under its lower-case name.
                if (d.groupHeader) {
                    QVariantMap raw;
                    for (int i = 0; i < lowerNames.size(); ++i)
                        raw.insert(lowerNames[i], rs.value(i));
                    Row h(fields);
                    h.set(label, d.groupHeader(raw));
                    add(std::move(h), RowKind::GroupHeader);
                }
            }
        }
        // Balance rows get their label here, replacing any value the query gave the label column.
        if (kind == RowKind::Opening)
            row.set(label, QStringLiteral("上期结存"));
        else if (kind == RowKind::Closing)
            row.set(label, QStringLiteral("本期结存"));
        // Only data rows enter the sums, so opening and closing balances never count in "小计" or
        // "合计".
        if (kind == RowKind::Data) {
            total.add(r.columns, cells);
            group.add(r.columns, cells);
        }
        add(std::move(row), kind);
    }
    // The last group closes before the total, so its subtotal comes above "合计".
    closeGroup();
    if (d.total)
        add(total.row(fields, r.columns, label, QStringLiteral("合计")), RowKind::Total);
    return r;
}

} // namespace

Result run(const QSqlDatabase& db, const Declaration& d, const Params& p)
{
    try {
        return build(db, d, p);
    } catch (const BusinessError&) {
        throw;
    } catch (const DbError& e) {
        // A report only reads: when the engine fails, nothing was lost, the data could not be read.
        // The engine's words stay in the detail, for the log.
        throw DbError(failure::kReadFailedMsg, e.message() + QStringLiteral(" | ") + e.detail());
    }
}

QString display(const Column& c, const QVariant& v)
{
    // An empty cell (NULL, or a marker row's unset field) shows as empty text.
    if (v.isNull() || !v.isValid())
        return QString();
    switch (c.fmt) {
    case Fmt::Qty: return formatNumber(v.toDouble(), QtyFormat);
    case Fmt::Money: return formatNumber(v.toDouble(), AmtFormat);
    // Two decimals, thousands grouped: the ageing's bands hold amounts in this format too.
    case Fmt::Rate: return formatNumber(v.toDouble(), QStringLiteral("#,##0.00"));
    case Fmt::Int: return QString::number(v.toLongLong());
    case Fmt::Date:
    // Dates were already cut to yyyy-MM-dd by `normalise`.
    case Fmt::Text: return v.toString();
    }
    return v.toString();
}

std::optional<Drill> detailOf(const Declaration& d, const Params& p, const QVariantMap& row, RowKind kind)
{
    // Only data rows drill; a declaration with only a detail dialog gets nothing here.
    if (kind != RowKind::Data || d.detailTarget.isEmpty())
        return std::nullopt;
    const Declaration* target = find(d.detailTarget);
    const QString key = row.value(d.detailKeyField).toString();
    if (!target || key.isEmpty())
        return std::nullopt;
    // The parameters are copied from this run, so the period and store carry over to the target.
    Drill out{target, p};
    if (target->partyBox != Declaration::Party::None) {
        // A target with a partner box shows the row's partner in that box. This report's filter
        // names columns the target does not read, so the target starts without one.
        out.params.party = key;
        out.params.allParties = false;
        out.params.conditions = ConditionList();
        return out;
    }
    ConditionList& list = out.params.conditions;
    // An "或者" in the filter must not swallow the key: the filter is bracketed as a whole
    // before the key's condition is joined to it, (filter) AND (key).
    bool hasOr = false;
    for (int i = 0; i < list.count(); ++i)
        hasOr = hasOr || list.at(i).connector == Condition::Connector::Or;
    if (hasOr) {
        // Example: "A 或者 B" becomes "(A 或者 B)" and the key joins it as "(A 或者 B) 并且 key".
        list.openBracket(0);
        list.closeBracket(list.count() - 1);
    }
    list.add(d.detailKey, QStringLiteral("等于"), key);
    return out;
}

std::optional<QString> addFilter(const Declaration& d, ConditionList& conditions, const QString& text)
{
    // The first word is the caption and the second the operator; the rest joins back with single
    // spaces, so repeated spaces inside the value collapse to one.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString usage = QStringLiteral("过滤条件应为“字段 运算符 值”: ") + text;
    if (parts.size() < 3)
        return usage;
    const CatalogueEntry* entry = nullptr;
    // The loop does not stop at a match, so with two entries of one caption the last one is used.
    for (const CatalogueEntry& e : d.catalogue)
        if (e.caption == parts[0])
            entry = &e;
    if (!entry) {
        QStringList captions;
        for (const CatalogueEntry& e : d.catalogue)
            captions << e.caption;
        return QStringLiteral("该报表没有过滤字段“%1”,可用: %2").arg(parts[0], captions.join(QStringLiteral("、")));
    }
    if (!operatorsFor(entry->kind).contains(parts[1]))
        return QStringLiteral("“%1”的运算符只能是: %2").arg(entry->caption, operatorsFor(entry->kind).join(QStringLiteral("、")));
    const QString value = parts.mid(2).join(QLatin1Char(' '));
    QVariant v = value;
    // Date entries take only yyyy-MM-dd and pass a `QDate`; every other kind passes the text.
    if (entry->kind == CondKind::D) {
        const QDate dt = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!dt.isValid())
            return QStringLiteral("日期格式应为 yyyy-MM-dd: ") + value;
        v = dt;
    }
    // Whatever refusal the condition list gives is returned as is; nothing means the condition was
    // added.
    return conditions.add(*entry, parts[1], v);
}

QList<OrderLine> shortageOrderLines(const QSqlDatabase& db, const Params& p)
{
    const Declaration* d = find(QStringLiteral("缺货药品清单"));
    QList<OrderLine> out;
    // Without the shortage report the list is empty; a failed run throws, as `run` does.
    if (!d)
        return out;
    const Result r = run(db, *d, p);
    for (int i = 0; i < r.rows.size(); ++i) {
        if (r.kinds[i] != RowKind::Data)
            continue;
        const Row& row = r.rows[i];
        const double q = row.value(QStringLiteral("LowerLimit")).toDouble() - row.value(QStringLiteral("Quantity")).toDouble();
        const QString pdt = row.value(QStringLiteral("PdtNo")).toString(), unit = row.value(QStringLiteral("UnitName")).toString();
        // The quantity is rounded to six decimals: a LowerLimit of 10 and a Quantity of 3.5 give
        // 6.5. The price is the buy side's default for the drug and unit with an empty partner.
        out << OrderLine{pdt, unit, std::round(q * 1e6) / 1e6, trade::defaultPrice(db, trade::buySide(), pdt, unit, QString())};
    }
    return out;
}

} // namespace report
