#pragma once
// The fixed print layouts of the bills ("格式一", "格式二", "格式三"): one declaration per layout,
// four styles built by one routine each. A layout prints the bill's data as the window holds it
// (also unsaved) or as stored (medictl print), with the names shown for codes read by key.

#include "core/Money.h"
#include "printing/PrintDoc.h"

#include <QHash>
#include <QSqlDatabase>
#include <QVariant>
#include <optional>

namespace bills {
struct BillKind;
}

namespace printing {

// Rows a print reads, whatever holds them (a window's editing buffer passes its rows through
// this): columns by name, values by row and column.
class Rows {
public:
    virtual ~Rows() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual QVariant value(int row, int column) const = 0;
};

// One row: column -> value, names compared without regard to case.
class Record {
public:
    void set(const QString& column, const QVariant& value) { m_values.insert(column.toLower(), value); }
    bool has(const QString& column) const { return m_values.contains(column.toLower()); }
    QVariant value(const QString& column) const { return m_values.value(column.toLower()); }
    QString text(const QString& column) const;   // trimmed; dates as yyyy-MM-dd
    double number(const QString& column) const { return value(column).toDouble(); }

private:
    QHash<QString, QVariant> m_values;
};

struct BillData {
    Record head;
    QList<Record> items;
};

// The columns of the head's row headRow (none when it is -1) and of every item row, calculated
// ones included (drug name, strength, maker).
BillData fromRows(const Rows& head, int headRow, const Rows& items);
// Reads the names the layouts show for codes: the party's particulars (supplier or customer),
// clerk, store(s), payment mode, refund mode text, and each row's drug name, strength, maker and
// class where the row lacks them. A code that is not found gives empty texts. Throws DbError.
void resolveNames(const QSqlDatabase& db, const QString& billKind, BillData& bill);
// A stored bill of the kind (read through bills/BillReader) with its names; nullopt when there is
// none (a settlement number asked for as a prepayment is none). Throws DbError.
std::optional<BillData> loadBill(const QSqlDatabase& db, const bills::BillKind& kind, const QString& billNo);
// The same for a kind with fixed layouts ("进货单", "调拨单", ...); nullopt for any other kind.
std::optional<BillData> loadBill(const QSqlDatabase& db, const QString& billKind, const QString& billNo);

// The kinds that have fixed layouts, and a kind's format names in order ("格式一", ...).
QStringList printableKinds();
QStringList formatsOf(const QString& billKind);
// The layout class of a kind's format ("TrptBuyPick2"); empty when there is none.
QString layoutName(const QString& billKind, int format);

// The pages of the bill in the kind's format (index into formatsOf); no pages when the kind or
// format has no layout. The company's particulars are the settings' (uPublic_Var).
Document billDocument(const QString& billKind, int format, const BillData& bill);

// Blank ruled rows after n item rows.
enum class Style { BillForm, SettlementForm, PrepaymentForm, Letterhead, StockForm };
int blankRows(Style style, int itemRows);
// The amount in capital figures as the stock count prints it: "负" before a negative amount,
// "零" for none.
QString signedChinese(Money amount);

} // namespace printing
