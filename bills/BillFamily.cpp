/*
 * Builds the grid columns shared by drug bills, computes line amounts, totals and margins, checks
 * header and item values into a ValidationMessages collector, and drives a BillSession's opening,
 * finding and row copying. Every check adds its message when its condition holds and carries on,
 * so all failing rules are collected in one pass. checkHeader runs its duplicate-number query only
 * when the collector is still empty. The open functions set the header's selection before calling
 * open, so the selection must come first. CopyingRows brackets appended rows: its constructor
 * starts bulk and filling mode on the items, and its destructor ends them in reverse order.
 */
#include "bills/BillFamily.h"

#include "core/CodeLookup.h"
#include "core/DbError.h"
#include <QSqlRecord>
#include "core/Dialect.h"
#include "core/FieldRules.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/YqString.h"
#include "core/uPublic_Pro.h"
#include "core/uPublic_Var.h"
#include "bills/BillTexts.h"
#include "stock/uPublic_Stock.h"

namespace billfamily {

namespace {
const QString kBillNo = QStringLiteral("BillNo");
const QString kIsAudit = QStringLiteral("IsAudit");
} // namespace


// ---------------------------------------------------------------- item columns

FieldDef itemField(const char* name, const char* label, int width, FieldFormat format, bool readOnly)
{
    FieldDef f;
    // Column names are plain ASCII, while labels hold Chinese text and so must be decoded as
    // UTF-8.
    f.name = QString::fromLatin1(name);
    f.label = QString::fromUtf8(label);
    f.width = width;
    f.format = format;
    f.readOnly = readOnly;
    return f;
}

FieldDef calcField(const char* name, const char* label, int width, std::function<QVariant(const RowSet&, int)> calc,
                   FieldFormat format, const QString& mask)
{
    // A calculated column is always read-only: its value comes from calc, which is called with the
    // row set and a row index, never from typed input.
    FieldDef f = itemField(name, label, width, format, true);
    f.mask = mask;
    f.calc = std::move(calc);
    return f;
}

Money lineAmount(const RowSet& s, int row)
{
    // Reads Quantity, Price and Agio by column name and leaves the arithmetic to the global
    // lineAmount; Price goes in as the raw variant, quantity and discount as doubles.
    return ::lineAmount(s.value(row, QStringLiteral("Quantity")).toDouble(), s.value(row, QStringLiteral("Price")),
                        s.value(row, QStringLiteral("Agio")).toDouble());
}

Money total(const RowSet& s)
{
    Money m;
    // Sums over every row, not just the current one; an empty row set gives a default-constructed
    // Money.
    for (int r = 0; r < s.count(); ++r)
        m += lineAmount(s, r);
    return m;
}

FieldDef amountField()
{
    // The grid receives a double converted from the Money amount.
    return calcField("Amt", "金额", 90, [](const RowSet& s, int row) -> QVariant { return lineAmount(s, row).toDouble(); },
                     FieldFormat::Amount);
}

double buyMargin(const Money& salePrice, const Money& price, double agio)
{
    const double p = price.toDouble() * agio / 100.0;
    // Returns 0 rather than dividing by zero when the price, the discount or their product is
    // zero.
    if (price.isZero() || agio == 0 || p == 0)
        return 0;
    // Example: price 10, agio 80 gives p = 8; a sale price of 10 gives (10 - 8) / 8 * 100 = 25.
    return (salePrice.toDouble() - p) / p * 100.0;
}

double saleMargin(const Money& price, double agio, const Money& base)
{
    if (base.isZero())
        return 0;
    const double b = base.toDouble();
    // Example: price 10, agio 90, base 6 gives (9 - 6) / 6 * 100 = 50.
    return (price.toDouble() * agio / 100.0 - b) / b * 100.0;
}

// ---------------------------------------------------------------- checks

void checkHeader(ValidationMessages& m, const RowSet& h, const QSqlDatabase& db, const HeaderRules& r)
{
    m.check(text(h.value(kBillNo)).trimmed().isEmpty(), kMsgBillNoEmpty);
    // A null or unreadable date comes back from readDate invalid and adds the rule's own date
    // message.
    m.check(!Dialect::readDate(h.value(QStringLiteral("BillDate"))).isValid(), r.dateMessage);
    m.check(text(h.value(r.partyColumn)).trimmed().isEmpty(), r.partyMessage);
    // Runs after the party check, in list order, each with its own message.
    for (const auto& [column, message] : r.required)
        m.check(text(h.value(column)).trimmed().isEmpty(), message);
    if (r.withClerk)
        m.check(text(h.value(QStringLiteral("EmpNo"))).trimmed().isEmpty(), kMsgEmpEmpty);
    // A non-empty storeMessage is what switches the store checks on; the existence query runs even
    // when the store number is empty.
    if (!r.storeMessage.isEmpty()) {
        const QString store = text(h.value(QStringLiteral("StoreNo")));
        m.check(store.trimmed().isEmpty(), r.storeMessage);
        m.check(!sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Store WHERE StoreNo=?"), {store}), kMsgStoreMissing);
    }
    if (r.more)
        r.more(m, h);
    // Also counts messages the caller added before this call, so any earlier failure skips the
    // query.
    if (m.isEmpty()) {
        const QVariant id = h.value(QStringLiteral("ID"));
        // The table is a constant of the calling bill; checked against the schema all the same.
        if (!schema::findTable(r.table))
            throw DbError(QStringLiteral("unknown table"), r.table);
        // ID<>? leaves the bill itself out, so re-saving a stored bill is no duplicate; a new bill
        // with a null ID compares against 0. The table name is put in with arg because identifiers
        // cannot be bound.
        m.check(sql::hasRows(db, QStringLiteral("SELECT ID FROM %1 WHERE ID<>? AND BillNo=?").arg(r.table),
                             {id.isNull() ? 0 : id.toLongLong(), text(h.value(kBillNo))}),
                kMsgBillNoDuplicate);
    }
}

void checkItem(ValidationMessages& m, const RowSet& s)
{
    m.check(text(s.value(QStringLiteral("PdtNo"))).trimmed().isEmpty(), kMsgPdtNoEmpty);
    m.check(text(s.value(QStringLiteral("PdtName"))).trimmed().isEmpty(), kMsgPdtNameEmpty);
    // As stored: a quantity that rounds to nothing is no quantity, a price below a ten-thousandth
    // no price.
    m.check(!(qty::round6(s.value(QStringLiteral("Quantity")).toDouble()) > 0), kMsgQtyNotPositive);
    m.check(!(Money::fromVariant(s.value(QStringLiteral("Price"))) > Money()), kMsgPriceNotPositive);
    m.check(!fieldrules::agioInRange(s.value(QStringLiteral("Agio")).toDouble()), kMsgAgioRange);
}

// ---------------------------------------------------------------- editing state

bool editable(const BillSession& s)
{
    // head() is not const, so the session is cast to reach it; only reading calls follow.
    const RowSet& h = const_cast<BillSession&>(s).head();
    // All four must hold: an open, non-empty, writable header whose record is not locked.
    return h.isActive() && !h.isEmpty() && !h.isReadOnly() && !h.isRecordLocked();
}

bool takesRows(BillSession& s) { return editable(s) && s.items().canEdit(); }

void openAll(BillSession& s)
{
    // An empty selection drops any earlier filter before the session opens.
    s.head().setSelection({});
    s.open(true);
}

bool openBill(BillSession& s, const QString& billNo)
{
    // The number is trimmed and bound; success is judged by whether the header holds a row after
    // opening.
    s.head().setSelection({QStringLiteral("BillNo=?"), {billNo.trimmed()}});
    s.open(false);
    return !s.head().isEmpty();
}

void openNew(BillSession& s)
{
    // Restricts the header to rows with a negative ID before opening.
    s.head().setSelection({QStringLiteral("ID<0"), {}});
    s.open(true);
}

bool locate(BillSession& s, const QString& billNo)
{
    RowSet& h = s.head();
    // A bill already among the loaded rows is found without touching the database.
    if (h.locate(kBillNo, billNo))
        return true;
    // Reopening would discard unsaved edits, so with pending changes the search gives up.
    if (s.ds().hasPendingChanges())
        return false;
    h.reopen();
    return h.locate(kBillNo, billNo);
}

QString currentPdtNo(BillSession& s)
{
    RowSet& items = s.items();
    // Keeps value() from being read on a closed or empty item set.
    if (!items.isActive() || items.isEmpty())
        return {};
    return text(items.value(QStringLiteral("PdtNo"))).trimmed();
}

CopyingRows::CopyingRows(BillSession& s) : m_s(s)
{
    // Bulk mode comes first and is left last, so the filling flag is set only inside it.
    m_s.items().beginBulk();
    m_s.items().setFilling(true);
}

CopyingRows::~CopyingRows()
{
    m_s.items().setFilling(false);
    m_s.items().endBulk();
    // The bill now counts as changed.
    if (m_s.head().state() == RowSet::State::Browse)
        m_s.head().edit();
}

// ---------------------------------------------------------------- units

namespace {
template <typename Query>
QList<QVariantList> readRows(Query& q)
{
    QList<QVariantList> out;
    const int n = q.record().count();
    // n is taken from record() before the first next(); each row copies its values by position.
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}
} // namespace

QList<QVariantList> readAll(QSqlQuery& q) { return readRows(q); }

QList<QVariantList> readAll(sql::Statement& q) { return readRows(q); }

std::optional<double> unitRate(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName)
{
    const auto u = lookup::drugUnit(db, pdtNo, unitName);
    // A missing unit, a zero or negative rate, and a NaN rate (which fails > 0) all give nullopt.
    if (!u || !(u->rate > 0))
        return std::nullopt;
    return u->rate;
}

// ---------------------------------------------------------------- price history

std::optional<PriceHistoryRequest> priceHistory(BillSession& s, int right, const QString& partyColumn, bool needsStore,
                                                const QDate& today)
{
    // The right is checked before anything else, so a user without it sees the refusal even on an
    // empty bill.
    if (!TYqString::HasRight(CurrentRights, right)) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return std::nullopt;
    }
    RowSet& h = s.head();
    // From here on, a missing bill, party, drug or store returns nullopt silently.
    if (!h.isActive() || h.isEmpty())
        return std::nullopt;
    PriceHistoryRequest r;
    r.party = text(h.value(partyColumn)).trimmed();
    r.pdtNo = currentPdtNo(s);
    if (r.party.isEmpty() || r.pdtNo.isEmpty())
        return std::nullopt;
    if (needsStore && text(h.value(QStringLiteral("StoreNo"))).trimmed().isEmpty())
        return std::nullopt;
    // today is a parameter, defaulting to the current date, so callers can fix the window's end.
    r.from = today.addDays(-365);
    r.to = today;
    return r;
}

} // namespace billfamily
