/*
 * Holds the counter's sale rules apart from the screen: finding drugs by typed code, listing
 * units, batches, clients and employees, judging what may be sold, spreading lines over stock
 * batches, and settling a sale. SaleCheck bundles the bill's day, the drugs and the stop notices,
 * so checkLine and SettlePos judge batches through the same refusal, sellable and
 * nearExpiryWarnings. SettlePos checks every value against its column first. Then, in one write
 * transaction, it checks references, prescription, ephedrine, trace codes and refusals, writes the
 * bill and its items, and moves cost, stock, day sums, trace codes and the change log.
 */
#include "pos/uPublic_Pos.h"

#include "core/ChangeLog.h"
#include "core/CodeLookup.h"
#include "core/FieldRules.h"

#include "core/DaySum.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/NumberFormat.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Pro.h"
#include "core/uPublic_Var.h"
#include "core/Settings.h"
#include "stock/EphedrineRule.h"
#include "stock/uPublic_Stock.h"
#include "trace/TraceCodes.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace pos {

namespace {

// Tolerance for quantities held as doubles: anything at or below it counts as nothing.
constexpr double kEps = 1e-9;

// Drug codes are unique whatever their letter case; units too.
bool sameKey(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

} // namespace

// All four fields are needed, and a blank one counts as missing. Sex, age and phone are not part
// of this check.
bool PosHeader::registrationComplete() const
{
    return !illName.trimmed().isEmpty() && !history.trimmed().isEmpty() && !doctor.trimmed().isEmpty()
        && !content.trimmed().isEmpty();
}

Money lineAmount(double quantity, Money price, double agio)
{
    return price.timesQuantityRate(quantity, agio);
}

// Above nothing and within the column rule's range of a quantity (core/FieldRules).
bool validQuantity(double q) { return std::isfinite(q) && q > kEps && q <= fieldrules::kMaxQuantity; }

// Accepts only text IsFloat accepts and whose value is finite. q may be null to test the text
// alone, and it is left untouched on failure.
bool parseQuantity(const QString& text, double* q)
{
    if (!TYqString::IsFloat(text))
        return false;
    const double v = TYqString::FloatOrZero(text);
    if (!std::isfinite(v))
        return false;
    if (q)
        *q = v;
    return true;
}

QString slotNumber(int counter)
{
    // Left-pads to six digits: 42 gives "000042". A counter of more than six digits keeps only its
    // last six, so 1234567 gives "234567".
    return (QStringLiteral("000000") + QString::number(counter)).right(6);
}

// ---- drugs ----

namespace {
// The columns of DrugInfo, for a condition on P.PdtNo appended to it.
const QString kDrugSelect = QStringLiteral("SELECT P.PdtNo, P.PdtName, P.PdtSpec, P.UnitName, P.SalePrice1, P.Cost, P.IsDoctor,"
                                           " C.PdtClsName, P.Manufacturer, P.CYC, P.NeedTrace, P.Ephedrine"
                                           " FROM TF_Pdt P LEFT JOIN TDT_PdtCls C ON C.PdtClsNo = P.PdtClsNo"
                                           " WHERE P.PdtNo ");

// Reads the columns in the order kDrugSelect lists them.
DrugInfo readDrug(const sql::Statement& q)
{
    DrugInfo d;
    d.found = true;
    d.pdtNo = text(q, 0);
    d.pdtName = text(q, 1);
    d.pdtSpec = text(q, 2);
    d.unitName = text(q, 3);
    d.salePrice1 = Money::fromVariant(q.value(4));
    d.cost = Money::fromVariant(q.value(5));
    d.isDoctor = q.value(6).toInt() != 0;
    d.clsName = text(q, 7);
    d.manufacturer = text(q, 8);
    d.cyc = q.value(9).toInt();
    d.needsCodes = q.value(10).toInt() != 0;
    d.ephedrine = q.value(11).toInt() != 0;
    return d;
}

// The drugs of a sale, by their stored code, in one read.
QHash<QString, DrugInfo> drugInfos(const QSqlDatabase& db, const QStringList& pdtNos)
{
    QHash<QString, DrugInfo> out;
    if (pdtNos.isEmpty())
        return out;
    QVariantList binds;
    for (const QString& p : pdtNos)
        binds << p;
    // One IN list with a placeholder per code. Codes absent from TF_Pdt are simply missing from
    // the result, and SettlePos refuses those.
    sql::Statement q(db, kDrugSelect + QStringLiteral("IN (%1)").arg(sql::placeholders(int(pdtNos.size()))), binds);
    while (q.next()) {
        DrugInfo d = readDrug(q);
        // Keyed by the code as TF_Pdt stores it.
        out.insert(d.pdtNo, std::move(d));
    }
    return out;
}
} // namespace

DrugInfo drugInfo(const QSqlDatabase& db, const QString& pdtNo)
{
    sql::Statement q(db, kDrugSelect + QStringLiteral("= ?"), {pdtNo});
    // A code with no row gives a default DrugInfo. Callers such as completeLine test its found
    // flag.
    return q.next() ? readDrug(q) : DrugInfo();
}

Resolved resolveCode(const QSqlDatabase& db, const QString& typed)
{
    Resolved r;
    const QString t = typed.trimmed();
    // Blank input resolves to nothing, leaving pdtNo empty.
    if (t.isEmpty())
        return r;
    // A package barcode registered on receipt names the drug; it wins over a drug whose own code
    // happens to read the same.
    {
        sql::Statement q(db,
                                QStringLiteral("SELECT B.PdtNo FROM TF_PdtBarcode B"
                                               " INNER JOIN TF_Pdt P ON P.PdtNo = B.PdtNo"
                                               " WHERE B.Barcode = ? ORDER BY B.PdtNo, B.ID"),
                                {t});
        // When several drugs share a package barcode, the ORDER BY makes the lowest PdtNo win.
        if (q.next()) {
            r.pdtNo = text(q, 0);
            return r;
        }
    }
    // Then the drug's code (whatever the case; unique that way), its own barcode, its help code:
    // one read per kind, asked in that order, so the order is explicit and each uses its index.
    r.pdtNo = lookup::storedCode(db, lookup::Coded::Drug, t);
    if (!r.pdtNo.isEmpty())
        return r;
    {
        sql::Statement q(db, QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE BarCode = ? ORDER BY PdtNo"), {t});
        if (q.next()) {
            r.pdtNo = text(q, 0);
            return r;
        }
    }
    // When several drugs share a help code, the first one listed is taken.
    const QStringList byHelp = lookup::drugsByHelpCode(db, t);
    if (!byHelp.isEmpty())
        r.pdtNo = byHelp.first();
    return r;
}

QStringList unitsOf(const QSqlDatabase& db, const QString& pdtNo)
{
    QStringList out;
    sql::Statement q(db, QStringLiteral("SELECT UnitName FROM v_Pdt_Unit WHERE PdtNo = ?"), {pdtNo});
    while (q.next())
        out << text(q, 0);
    // Sorted here, so the order of the list does not depend on the view or the engine.
    std::sort(out.begin(), out.end());
    return out;
}

Money unitPrice(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName)
{
    const auto u = lookup::drugUnit(db, pdtNo, unitName);
    // A unit not registered for the drug gives a default Money.
    return u ? u->salePrice1 : Money();
}

QString BatchRow::stateText() const
{
    switch (state) {
    case State::Expired: return kBatchExpiredText;
    case State::Stopped: return kBatchStoppedText;
    case State::Sellable: break;
    }
    return {};
}

QList<BatchRow> batchesOf(const QSqlDatabase& db, const QString& storeNo, const QString& pdtNo, const QDate& day)
{
    QList<BatchRow> out;
    sql::Statement q(db,
                            QStringLiteral("SELECT S.BatchNo, S.Quantity, S.AbateDate, S.ManuDate, S.PdtNo, P.PdtName,"
                                           " P.PdtSpec, P.UnitName, P.Manufacturer"
                                           " FROM TF_PdtStockItem S INNER JOIN TF_Pdt P ON P.PdtNo = S.PdtNo"
                                           " WHERE S.StoreNo = ? AND S.PdtNo = ? AND S.Quantity > 0"),
                            {storeNo, pdtNo});
    while (q.next()) {
        BatchRow b;
        b.batchNo = text(q, 0);
        b.quantity = q.value(1).toDouble();
        b.abateDate = text(q, 2);
        b.manuDate = text(q, 3);
        b.pdtNo = text(q, 4);
        b.pdtName = text(q, 5);
        b.pdtSpec = text(q, 6);
        b.unitName = text(q, 7);
        b.manufacturer = text(q, 8);
        out << b;
    }
    // With no stock rows, the stop notices are not loaded.
    if (out.isEmpty())
        return out;
    const salerule::Stops stops = salerule::Stops::load(db, {pdtNo}, day);
    for (BatchRow& b : out) {
        // A stopped batch shows as stopped even when it has also expired.
        if (stops.stopping(b.pdtNo, b.batchNo))
            b.state = BatchRow::State::Stopped;
        else if (salerule::isExpired(b.abateDate, day))
            b.state = BatchRow::State::Expired;
    }
    // The order the counter takes batches in (first expiring first), so that the first row is
    // what the sale would take anyway; what may not be sold comes last, where it is not picked by
    // a quick Enter. Texts by code point, the same on both engines.
    std::stable_sort(out.begin(), out.end(), [](const BatchRow& a, const BatchRow& b) {
        const bool aOut = a.state != BatchRow::State::Sellable, bOut = b.state != BatchRow::State::Sellable;
        if (aOut != bOut)
            return bOut;
        if (a.abateDate.trimmed() != b.abateDate.trimmed())
            return a.abateDate.trimmed() < b.abateDate.trimmed();
        return a.batchNo < b.batchNo;
    });
    return out;
}

namespace {
QList<CodeName> codeNames(const QSqlDatabase& db, const QString& select)
{
    QList<CodeName> out;
    sql::Statement q(db, select);
    while (q.next())
        out << CodeName{text(q, 0), text(q, 1)};
    // Sorted by code text, whatever order the table returned.
    std::sort(out.begin(), out.end(), [](const CodeName& a, const CodeName& b) { return a.no < b.no; });
    return out;
}
} // namespace

QList<CodeName> clients(const QSqlDatabase& db)
{
    return codeNames(db, QStringLiteral("SELECT ClientNo, ShortName FROM TF_Client"));
}

QList<CodeName> employees(const QSqlDatabase& db)
{
    return codeNames(db, QStringLiteral("SELECT EmpNo, EmpName FROM TF_Emp"));
}

// ---- allocation ----

void sortPool(QList<PoolRow>& pool)
{
    // Groups rows by drug, then orders each drug's batches as salerule::leavesBefore gives. The
    // sort is stable, so equal rows keep the order they were read in.
    std::stable_sort(pool.begin(), pool.end(), [](const PoolRow& a, const PoolRow& b) {
        if (a.pdtNo != b.pdtNo)
            return a.pdtNo < b.pdtNo;
        return salerule::leavesBefore(a.abateDate, a.batchNo, b.abateDate, b.batchNo);
    });
}

// Spreads each line over the pool in three steps and lowers the pool quantities as it takes, so a
// later line of the same drug sees only what earlier lines left. Pool quantities times rate are in
// the line's unit. With rate 10, a row of 2 and a line of 15: available is 20, 15 is taken, and
// the row drops to 0.5.
QList<ItemRow> allocate(const QList<AllocLine>& lines, QList<PoolRow>& pool)
{
    QList<ItemRow> out;
    for (const AllocLine& l : lines) {
        if (!validQuantity(l.quantity))
            throw BusinessError(kBadQtyMsg, kBadQtyCaption);
        // A missing, zero or non-finite rate is taken as 1, as if the line used the base unit.
        const double rate = (std::isfinite(l.rate) && l.rate > 0) ? l.rate : 1.0;
        const QString named = l.batchNo;
        double remaining = qty::round6(l.quantity);   // in the line's unit

        auto take = [&](PoolRow& row, const QString& batch) {
            // Empty rows, or a line already covered, take nothing and add no item row.
            if (row.quantity <= kEps || remaining <= kEps)
                return;
            const double available = qty::round6(row.quantity * rate);
            const double t = std::min(remaining, available);
            if (t <= kEps)
                return;
            out << ItemRow{l.pdtNo, l.unitName, batch, t, l.price, l.agio};
            // Taking all of a row sets it to exactly 0, so dividing back by the rate leaves no
            // rounding remnant.
            row.quantity = t >= available ? 0.0 : qty::round6(row.quantity - t / rate);
            remaining = qty::round6(remaining - t);
        };

        // 1. The batch the customer asked for.
        if (!named.isEmpty()) {
            for (PoolRow& row : pool) {
                if (row.pdtNo == l.pdtNo && row.batchNo == named) {
                    take(row, named);
                    break;
                }
            }
        }
        // 2. The other batches, first expiring first. Rows of the named batch (or, for a line
        // without a batch, the stock without batch) are left for step 3.
        for (PoolRow& row : pool) {
            if (remaining <= kEps)
                break;
            // Rows of the named batch are skipped here because step 1 already took them. For a
            // line without a batch, that means the stock rows without a batch.
            if (row.pdtNo != l.pdtNo || row.batchNo == named)
                continue;
            take(row, row.batchNo);
        }
        // 3. Whatever no stock covers goes under the line's own batch.
        if (remaining > kEps)
            out << ItemRow{l.pdtNo, l.unitName, named, remaining, l.price, l.agio};
    }
    return out;
}

// ---- what may be sold ----

namespace {
bool sameBatch(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }
} // namespace

// Stop notices are asked first, with the batch as given. Expiry is then checked only for a named
// batch, matched trimmed and case-insensitively against the stock rows. An empty answer means the
// line may be sold.
QString SaleCheck::refusal(const QString& pdtNo, const QString& batchNo, const QList<PoolRow>& rows) const
{
    const DrugInfo d = drugs.value(pdtNo);
    // A drug missing from drugs is named by its code.
    const QString label = d.found ? d.label() : pdtNo;
    if (const auto n = stops.stopping(pdtNo, batchNo))
        return salerule::stoppedText(label, *n);
    if (batchNo.trimmed().isEmpty())
        return {};
    for (const PoolRow& r : rows)
        if (r.pdtNo == pdtNo && sameBatch(r.batchNo, batchNo) && salerule::isExpired(r.abateDate, day))
            return salerule::expiredText(label, r.batchNo, r.abateDate);
    return {};
}

QList<PoolRow> SaleCheck::sellable(const QList<PoolRow>& rows) const
{
    QList<PoolRow> out;
    for (PoolRow r : rows) {
        // Drops empty, stopped and expired rows, marks near expiry from the drug's cyc, and sorts
        // the rest in the order allocate takes them.
        if (r.quantity <= kEps || stops.stopping(r.pdtNo, r.batchNo) || salerule::isExpired(r.abateDate, day))
            continue;
        r.nearExpiry = salerule::isNearExpiry(r.abateDate, drugs.value(r.pdtNo).cyc, day);
        out << r;
    }
    sortPool(out);
    return out;
}

QStringList SaleCheck::nearExpiryWarnings(const QList<ItemRow>& items, const QList<PoolRow>& sellable) const
{
    QStringList out;
    for (const ItemRow& it : items)
        for (const PoolRow& r : sellable)
            if (r.nearExpiry && r.pdtNo == it.pdtNo && r.batchNo == it.batchNo) {
                const QString w = salerule::nearExpiryText(drugs.value(r.pdtNo).label(), r.batchNo, r.abateDate);
                if (!out.contains(w))
                    out << w;
            }
    return out;
}

LineCheck checkLine(const QSqlDatabase& db, const QString& storeNo, const DrugInfo& drug, const AllocLine& line, const QDate& day)
{
    LineCheck c;
    QList<PoolRow> rows;
    double onHand = 0;
    // Every stock row of the drug in the store counts toward onHand, including stopped, expired
    // and non-positive ones.
    sql::Statement q(db, QStringLiteral("SELECT BatchNo, Quantity, AbateDate FROM TF_PdtStockItem WHERE PdtNo = ? AND StoreNo = ?"),
                            {drug.pdtNo, storeNo});
    while (q.next()) {
        rows << PoolRow{drug.pdtNo, text(q, 0), q.value(1).toDouble(), text(q, 2)};
        onHand += rows.last().quantity;
    }
    c.onHand = qty::round6(onHand);

    SaleCheck check{salerule::Stops::load(db, {drug.pdtNo}, day), {{drug.pdtNo, drug}}, day};
    QList<PoolRow> pool = check.sellable(rows);
    double sellable = 0;
    for (const PoolRow& r : pool)
        sellable += r.quantity;
    c.sellable = qty::round6(sellable);
    // Judged on all rows, so a named batch that has expired is refused even when none of it is
    // left.
    c.refusal = check.refusal(drug.pdtNo, line.batchNo, rows);
    // A refused line or an invalid quantity returns the stock figures without warnings.
    if (!c.refusal.isEmpty() || !validQuantity(line.quantity))
        return c;
    // A copy is kept because allocate lowers the quantities of pool in place.
    const QList<PoolRow> before = pool;
    c.warnings = check.nearExpiryWarnings(allocate({line}, pool), before);
    return c;
}

QString stockText(double sellable, double onHand, const QString& unitName)
{
    const QString unit = unitName.isEmpty() ? QString() : QLatin1Char(' ') + unitName;
    // Equal figures show once with the unit. Otherwise both are shown: 8 sellable of 12 gives "可售
    // 8 / 共 12" and the unit, in QtyFormat.
    if (std::fabs(sellable - onHand) < kEps)
        return formatNumber(onHand, QtyFormat) + unit;
    return QStringLiteral("可售 %1 / 共 %2").arg(formatNumber(sellable, QtyFormat), formatNumber(onHand, QtyFormat)) + unit;
}

// Checks each value a line keeps in TMP_PosItem against that table's column rules.
void requireLineColumns(const PosLine& l)
{
    const QString t = QStringLiteral("TMP_PosItem");
    fieldrules::requireColumn(t, QStringLiteral("PdtNo"), l.pdtNo);
    fieldrules::requireColumn(t, QStringLiteral("PdtName"), l.pdtName);
    fieldrules::requireColumn(t, QStringLiteral("PdtSpec"), l.pdtSpec);
    fieldrules::requireColumn(t, QStringLiteral("UnitName"), l.unitName);
    fieldrules::requireColumn(t, QStringLiteral("BatchNo"), l.batchNo);
    fieldrules::requireColumn(t, QStringLiteral("Quantity"), l.quantity);
    fieldrules::requireColumn(t, QStringLiteral("Price"), l.price.toDouble());
    fieldrules::requireColumn(t, QStringLiteral("Agio"), l.agio);
    fieldrules::requireColumn(t, QStringLiteral("Amt"), l.amt.toDouble());
}

// ---- settlement ----

namespace {
// Whether any of the drugs has the flag column set (IsDoctor, Ephedrine): one query.
bool anyFlagged(const QSqlDatabase& db, const QStringList& pdtNos, const QString& flag)
{
    // Duplicates are removed so each code binds once.
    QStringList distinct;
    for (const QString& p : pdtNos)
        if (!distinct.contains(p))
            distinct << p;
    if (distinct.isEmpty())
        return false;
    QVariantList binds;
    for (const QString& p : distinct)
        binds << p;
    // The flag is put into the SQL text as a column name. Its callers here pass only Ephedrine and
    // IsDoctor.
    return sql::hasRows(db,
                        QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE %1 <> 0 AND PdtNo IN (%2)")
                            .arg(flag, sql::placeholders(int(distinct.size()))),
                        binds);
}
} // namespace

bool needsBuyer(const QSqlDatabase& db, const QStringList& pdtNos) { return anyFlagged(db, pdtNos, QStringLiteral("Ephedrine")); }

bool needsPrescription(const QSqlDatabase& db, const QStringList& pdtNos)
{
    return anyFlagged(db, pdtNos, QStringLiteral("IsDoctor"));
}

void completeLine(const QSqlDatabase& db, PosLine& line, bool priceGiven)
{
    const DrugInfo d = drugInfo(db, line.pdtNo);
    if (!d.found)
        throw BusinessError(kUnknownDrugMsg + line.pdtNo, QStringLiteral("提醒"));
    line.pdtNo = d.pdtNo;
    line.pdtName = d.pdtName;
    line.pdtSpec = d.pdtSpec;
    // A line without a unit takes the base unit and its SalePrice1. A line with a unit and no
    // price takes that unit's price. A given price is kept in both cases.
    if (line.unitName.trimmed().isEmpty()) {
        line.unitName = d.unitName;
        if (!priceGiven)
            line.price = d.salePrice1;
    } else if (!priceGiven) {
        line.price = unitPrice(db, line.pdtNo, line.unitName);
    }
    // The amount is always recomputed from quantity, price and rate.
    line.amt = lineAmount(line.quantity, line.price, line.agio);
}

namespace {

double rateOf(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName, const QString& baseUnit)
{
    // The base unit, in any letter case, has rate 1 without a lookup. An unknown unit or a
    // non-positive rate also gives 1.
    if (sameKey(unitName, baseUnit))
        return 1.0;
    const auto u = lookup::drugUnit(db, pdtNo, unitName);
    const double r = u ? u->rate : 0.0;
    return (std::isfinite(r) && r > 0) ? r : 1.0;
}

// No line carries more codes than packages; with the refusal setting, every drug that needs codes
// has one per package. A sale of drugs none of which needs codes does not read the setting.
void checkTraceCodes(const QSqlDatabase& db, const QList<PosLine>& lines, const QHash<QString, DrugInfo>& drugs)
{
    QList<trace::LineCodes> counts;
    bool anyNeedsCodes = false;
    for (const PosLine& l : lines) {
        // Each line's count of codes is checked, whether or not its drug needs codes.
        trace::checkCount(db, l.pdtNo, l.unitName, l.quantity, int(l.traceCodes.size()));
        counts << trace::LineCodes{l.pdtNo, l.unitName, l.quantity, int(l.traceCodes.size())};
        anyNeedsCodes = anyNeedsCodes || drugs.value(l.pdtNo).needsCodes;
    }
    // The refusal setting is read only when at least one drug needs codes.
    if (!anyNeedsCodes || !trace::refuseWithoutCodes(db))
        return;
    const QStringList lacking = trace::missing(db, counts);
    if (!lacking.isEmpty())
        throw BusinessError(trace::kMissingMsg + QLatin1Char('\n') + lacking.join(QLatin1Char('\n')), QStringLiteral("提醒"));
}

// The bill's item rows, a few rows to a statement.
void insertItems(const QSqlDatabase& db, const QString& billNo, const QList<ItemRow>& items)
{
    // 16 rows of 7 binds make 112 parameters per statement. For example, 40 items are written as
    // statements of 16, 16 and 8 rows.
    constexpr qsizetype kRowsPerStatement = 16;
    for (qsizetype from = 0; from < items.size(); from += kRowsPerStatement) {
        const qsizetype n = std::min(kRowsPerStatement, items.size() - from);
        QStringList values;
        QVariantList binds;
        for (qsizetype i = from; i < from + n; ++i) {
            const ItemRow& it = items.at(i);
            values << QStringLiteral("(?,?,?,?,?,?,?)");
            binds << billNo << it.pdtNo << bindText(it.unitName) << bindText(it.batchNo) << it.quantity << it.price.toVariant()
                  << it.agio;
        }
        sql::run(db,
                 QStringLiteral("INSERT INTO T_Sale_PosItem (BillNo, PdtNo, UnitName, BatchNo, Quantity, Price, Agio) VALUES ")
                     + values.join(QLatin1Char(',')),
                 binds);
    }
}

// The sold packages leave the register. A code scanned without a batch (never received) takes the
// first batch the line's drug was allocated to.
void postTraceCodes(const QSqlDatabase& db, const SettleInput& in, const SettleResult& res)
{
    QList<trace::Move> moves;
    for (const PosLine& l : in.lines) {
        // A line without a batch takes the batch of the first item row of the same drug, which may
        // come from another line of that drug. When no such row exists, the batch stays blank.
        QString batch = l.batchNo;
        if (batch.isEmpty())
            for (const ItemRow& it : res.items)
                if (it.pdtNo == l.pdtNo) {
                    batch = it.batchNo;
                    break;
                }
        for (const QString& code : l.traceCodes)
            moves << trace::Move{code, l.pdtNo, batch};
    }
    trace::Movement m;
    m.billNo = res.billNo;
    m.billKind = kRetailBillKind;
    m.storeNo = in.storeNo;
    m.operAcc = in.operAcc;
    m.billDate = in.billDate;
    m.in = false;
    // The codes leave the register as an outgoing movement in the sold state, under the retail
    // bill's number, store and day.
    m.outState = trace::Sold;
    m.batchFromRow = false;
    trace::post(db, m, moves);
}

} // namespace

QStringList ephedrineFindings(const QSqlDatabase& db, const SettleInput& in, const QHash<QString, DrugInfo>& drugs)
{
    ephedrine::Sale sale;
    sale.day = in.billDate;
    sale.buyerName = in.header.buyerName;
    sale.buyerIdNo = in.header.buyerIdNo;
    // Line numbers in the findings count from 1 over all lines, not only the ephedrine ones.
    for (int i = 0; i < in.lines.size(); ++i) {
        const PosLine& l = in.lines[i];
        const DrugInfo d = drugs.value(l.pdtNo);
        if (!d.ephedrine)
            continue;
        // The rate converts the line's unit against the drug's base unit, as allocation does.
        sale.lines << ephedrine::Line{i + 1, d.label(), l.unitName, l.quantity, rateOf(db, l.pdtNo, l.unitName, d.unitName)};
    }
    // A sale with no ephedrine line neither reads the controls nor asks for findings.
    if (sale.lines.isEmpty())
        return {};
    return ephedrine::findings(db, settings::controls(db), sale);
}

SettleResult SettlePos(const QSqlDatabase& db, const SettleInput& in)
{
    if (in.lines.isEmpty())
        throw BusinessError(QStringLiteral("没有要结单的药品!"), QStringLiteral("提醒"));
    // The column rules of every value this sale writes, before anything is written: a sale of
    // 1e308 or at a discount of 0 or above 100 never reaches the books, and a text too wide for
    // its column says so instead of failing as a communication error.
    for (const PosLine& l : in.lines) {
        if (!validQuantity(l.quantity))
            throw BusinessError(kBadQtyMsg, kBadQtyCaption);
        fieldrules::requireColumn(QStringLiteral("T_Sale_PosItem"), QStringLiteral("Quantity"), l.quantity);
        fieldrules::requireColumn(QStringLiteral("T_Sale_PosItem"), QStringLiteral("Price"), l.price.toDouble());
        if (!fieldrules::agioInRange(l.agio))
            throw BusinessError(kAgioRangeMsg, QStringLiteral("提醒"));
        // Quantity times price is checked before the rate is applied, so the amount before
        // discount is what must stay within kMaxAmount.
        if (std::fabs(l.quantity) * l.price.toDouble() > fieldrules::kMaxAmount)
            throw BusinessError(QStringLiteral("金额不能大于1000000000000!"), QStringLiteral("提醒"));
        fieldrules::requireColumn(QStringLiteral("T_Sale_PosItem"), QStringLiteral("PdtNo"), l.pdtNo);
        fieldrules::requireColumn(QStringLiteral("T_Sale_PosItem"), QStringLiteral("UnitName"), l.unitName);
        fieldrules::requireColumn(QStringLiteral("T_Sale_PosItem"), QStringLiteral("BatchNo"), l.batchNo);
    }
    {
        QStringList codes;
        for (const PosLine& l : in.lines)
            codes << l.traceCodes;
        // All codes of the sale are checked together, so a code repeated across lines is seen as
        // one list.
        trace::checkCodes(codes);
    }
    {
        const QString t = QStringLiteral("T_Sale_Pos");
        const PosHeader& h = in.header;
        fieldrules::requireColumn(t, QStringLiteral("StoreNo"), in.storeNo);
        fieldrules::requireColumn(t, QStringLiteral("ClientNo"), h.clientNo);
        fieldrules::requireColumn(t, QStringLiteral("EmpNo"), h.empNo);
        fieldrules::requireColumn(t, QStringLiteral("IllName"), h.illName);
        fieldrules::requireColumn(t, QStringLiteral("Sex"), h.sex);
        fieldrules::requireColumn(t, QStringLiteral("Old"), h.old);
        fieldrules::requireColumn(t, QStringLiteral("Phone"), h.phone);
        fieldrules::requireColumn(t, QStringLiteral("History"), h.history);
        fieldrules::requireColumn(t, QStringLiteral("Doctor"), h.doctor);
        fieldrules::requireColumn(t, QStringLiteral("Content"), h.content);
        // Buyer name and ID are checked in the form they are written: the name trimmed and the ID
        // normalized.
        fieldrules::requireColumn(t, QStringLiteral("BuyerName"), h.buyerName.trimmed());
        fieldrules::requireColumn(t, QStringLiteral("BuyerIdNo"), ephedrine::normalizeIdNumber(h.buyerIdNo));
    }

    // From here to the commit, every read and write is in one write transaction. Any throw skips
    // the commit.
    WriteTransaction tx(db);
    if (!in.header.clientNo.trimmed().isEmpty()
        && !sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Client WHERE ClientNo = ?"), {in.header.clientNo}))
        throw BusinessError(kUnknownClientMsg + in.header.clientNo, QStringLiteral("提醒"));
    if (!in.header.empNo.trimmed().isEmpty()
        && !sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Emp WHERE EmpNo = ?"), {in.header.empNo}))
        throw BusinessError(kUnknownEmpMsg + in.header.empNo, QStringLiteral("提醒"));
    // Unlike client and employee, which may be blank, a store is always required and must exist.
    if (in.storeNo.trimmed().isEmpty()
        || !sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Store WHERE StoreNo = ?"), {in.storeNo}))
        throw BusinessError(kUnknownStoreMsg, QStringLiteral("提醒"));

    // The drugs, their base units and whether any needs a prescription. A line names its drug by
    // the stored code exactly.
    QStringList pdts;
    for (const PosLine& l : in.lines)
        if (!pdts.contains(l.pdtNo))
            pdts << l.pdtNo;
    SaleCheck check;
    check.day = in.billDate;
    check.drugs = drugInfos(db, pdts);
    bool prescription = false;
    for (const QString& p : pdts) {
        const auto d = check.drugs.constFind(p);
        // A code that drugInfos did not return, such as one differing from the stored code in
        // letter case, refuses the sale.
        if (d == check.drugs.cend())
            throw BusinessError(kUnknownDrugMsg + p, QStringLiteral("提醒"));
        prescription = prescription || d->isDoctor;
    }
    if (prescription && !in.header.registrationComplete())
        throw BusinessError(kRegisterMsg, QStringLiteral("提醒"));
    {
        // Ephedrine compounds: the buyer named, the limit per sale and per ID and day, judged under
        // the writer lock so that two tills selling to one ID at once never both pass.
        const QStringList why = ephedrineFindings(db, in, check.drugs);
        if (!why.isEmpty())
            throw BusinessError(why.join(QLatin1Char('\n')), ephedrine::kCaption);
    }
    // Trace codes are checked after the ephedrine findings and before any stock is read.
    checkTraceCodes(db, in.lines, check.drugs);

    // The store's stock of these drugs as it stands under the writer lock, private to this sale,
    // and the notices standing on the bill's day. A held bill is judged now, not when it was keyed.
    QList<PoolRow> stockRows;
    {
        // The store binds first, then one bind per distinct drug, matching the order of the
        // placeholders.
        QVariantList binds{in.storeNo};
        for (const QString& p : pdts)
            binds << p;
        sql::Statement q(db,
                                QStringLiteral("SELECT PdtNo, BatchNo, Quantity, AbateDate FROM TF_PdtStockItem"
                                               " WHERE StoreNo = ? AND PdtNo IN (%1)")
                                    .arg(sql::placeholders(int(pdts.size()))),
                                binds);
        while (q.next())
            stockRows << PoolRow{text(q, 0), text(q, 1), q.value(2).toDouble(), text(q, 3)};
    }
    check.stops = salerule::Stops::load(db, pdts, check.day);
    for (const PosLine& l : in.lines) {
        // A refusal of any line stops the whole sale before a bill number is drawn.
        const QString why = check.refusal(l.pdtNo, l.batchNo, stockRows);
        if (!why.isEmpty())
            throw BusinessError(why, QStringLiteral("提醒"));
    }

    const Dialect dialect = Dialect::of(db);
    SettleResult res;
    // The number is drawn only after every check has passed.
    res.billNo = NewBillNo(db, kRetailBillKind, in.billDate);

    // A settled sale is an approved bill from the start: the back office's views count only those.
    sql::run(db,
              QStringLiteral("INSERT INTO T_Sale_Pos (BillNo, BillDate, StoreNo, EmpNo, OperAcc, IsAudit, ClientNo,"
                             " IllName, Sex, Old, Phone, ChckDate, History, Doctor, Content, BuyerName, BuyerIdNo)"
                             " VALUES (?,?,?,?,?,1,?,?,?,?,?,?,?,?,?,?,?)"),
              {res.billNo, dialect.dateValue(in.billDate), in.storeNo, bindText(in.header.empNo), bindText(in.operAcc),
               bindText(in.header.clientNo), bindText(in.header.illName), bindText(in.header.sex), in.header.old,
               bindText(in.header.phone), dialect.dateValue(in.header.chckDate), bindText(in.header.history),
               bindText(in.header.doctor), bindText(in.header.content), bindText(in.header.buyerName.trimmed()),
               bindText(ephedrine::normalizeIdNumber(in.header.buyerIdNo))});

    // The pool without stopped, expired and empty rows. A copy is kept for the warnings because
    // allocate lowers pool.
    QList<PoolRow> pool = check.sellable(stockRows);
    const QList<PoolRow> sellable = pool;
    QList<AllocLine> alloc;
    for (const PosLine& l : in.lines)
        alloc << AllocLine{l.pdtNo, l.unitName, l.quantity, l.price, l.agio, l.batchNo,
                           rateOf(db, l.pdtNo, l.unitName, check.drugs.value(l.pdtNo).unitName)};
    res.items = allocate(alloc, pool);
    res.warnings = check.nearExpiryWarnings(res.items, sellable);

    // The items go in before cost and stock are updated, because those updates are given the
    // bill's rows by table and bill number.
    insertItems(db, res.billNo, res.items);

    // Cost first, at the average before this sale; then the goods go out at that cost, so the sale
    // leaves the drugs' average cost as it was.
    const stock::RowSource rows = stock::RowSource::bill(QStringLiteral("T_Sale_PosItem"), QStringLiteral("T_Sale_Pos"),
                                                         res.billNo, stock::AmountKind::Cost);
    stock::UpdateCost(db, rows);
    stock::UpdateStock(db, rows, stock::Sign::Minus);
    daysum::post(db, QStringLiteral("T_Sale_Pos"), res.billNo, true);
    postTraceCodes(db, in, res);
    {
        QJsonObject change;
        change.insert(QStringLiteral("StoreNo"), in.storeNo);
        change.insert(QStringLiteral("Lines"), int(res.items.size()));
        // The change log records the store and the number of item rows, which may exceed the
        // number of lines after allocation.
        changelog::append(db, {changelog::kSettle, QStringLiteral("T_Sale_Pos"), res.billNo, change, in.operAcc});
    }
    tx.commit();
    return res;
}

// ---- payment and discount ----

PayCheck checkTendered(Money due, const QString& tenderedText, Money* tendered)
{
    bool ok = false;
    const QString t = tenderedText.trimmed();
    // Text that is not a number gives NotNumber and leaves *tendered untouched.
    const Money m = TYqString::IsFloat(t) ? Money::fromString(t, &ok) : Money();
    if (!ok)
        return PayCheck::NotNumber;
    if (tendered)
        *tendered = m;
    // Short by less than a cent is accepted: a due of 10.005 is paid by 10.00.
    if ((due - m).raw() >= 100)
        return PayCheck::TooLittle;
    return PayCheck::Ok;
}

Money changeFor(Money due, const QString& tenderedText)
{
    bool ok = false;
    const QString t = tenderedText.trimmed();
    const Money m = TYqString::IsFloat(t) ? Money::fromString(t, &ok) : Money();
    // Unparseable text gives a default Money. The change is negative when too little is tendered.
    return ok ? m - due : Money();
}

// Keeps ASCII digits and only the first point: "12.3.4元" gives "12.34". Full-width digits are
// dropped.
QString filterTenderedText(const QString& text)
{
    QString out;
    bool point = false;
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128)
            out += c;
        else if (c == QLatin1Char('.') && !point) {
            out += c;
            point = true;
        }
    }
    return out;
}

AgioCheck checkAgio(const QString& text, double* rate)
{
    double v = 0;
    // IsFloat is tested before parseQuantity, which also demands a finite value.
    if (!TYqString::IsFloat(text) || !parseQuantity(text, &v))
        return AgioCheck::NotNumber;
    if (!fieldrules::agioInRange(v))
        return AgioCheck::OutOfRange;
    // The rate is written only when the text passes both checks.
    if (rate)
        *rate = v;
    return AgioCheck::Ok;
}

bool canEditDrugs(const QString& rights)
{
    if (TYqString::HasRight(rights, kPdtRight))
        return true;
    // The refusal message is shown here, so callers only need to test the result.
    ShowMsg(kNoRightMsg, kNoRightCaption);
    return false;
}

} // namespace pos
