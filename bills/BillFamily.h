#pragma once
// What the bills of drugs (orders, receipts, deliveries, returns, the stock bills) have in common
// beyond the editing framework: the header and row checks, the fixed choice lists of their
// headers, the editing state, rows copied from another bill, and the price-history command's
// right. The approval command is bills/Approval, its posting steps bills/Postings. Each bill's
// data module declares its own fields and postings and calls these.

#include "core/Money.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "bills/Choices.h"
#include "framework/BillDef.h"

#include <QDate>
#include <QSqlQuery>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace billfamily {

using ::text;

// ---- item columns ----
// A stored item column as the grid shows it.
FieldDef itemField(const char* name, const char* label, int width, FieldFormat format = FieldFormat::Plain,
                   bool readOnly = false);
// A calculated item column.
FieldDef calcField(const char* name, const char* label, int width, std::function<QVariant(const RowSet&, int)> calc,
                   FieldFormat format = FieldFormat::Plain, const QString& mask = QString());
// "金额": Quantity * Price * Agio / 100.
FieldDef amountField();
Money lineAmount(const RowSet& items, int row);
// The bill's total: the sum of its line amounts.
Money total(const RowSet& items);
// (sale price - discounted price) / discounted price * 100, 0 without a price: the purchase margins.
double buyMargin(const Money& salePrice, const Money& price, double agio);
// (discounted price - base) / base * 100, 0 when the base is 0: the sales margins.
double saleMargin(const Money& price, double agio, const Money& base);

// ---- checks ----
struct HeaderRules {
    QString table;         // the header table: another bill of it must not have the same number
    QString dateMessage;   // "订货日期不能为空!"
    QString partyColumn;   // "ProviderNo" / "ClientNo"
    QString partyMessage;  // "供商名称不能为空!"
    QString storeMessage;  // "进货仓库不能为空!"; empty for bills without a store
    // Further checks of the header, run before the duplicate number is looked for.
    std::function<void(ValidationMessages&, const RowSet&)> more = {};
    // Further columns that must not be empty, checked right after the party, each with its message.
    QList<QPair<QString, QString>> required = {};
    // Bills with a clerk refuse an empty one ("业务员不能为空!"); the clinic sale has none.
    bool withClerk = true;
};
// Number, date, party, the further required columns, clerk, store and its existence; the
// duplicate number only when all those passed. Every failing rule adds its message.
void checkHeader(ValidationMessages& m, const RowSet& h, const QSqlDatabase& db, const HeaderRules& r);
// Drug number, drug name, quantity, price, discount of the current row.
void checkItem(ValidationMessages& m, const RowSet& items);

// ---- editing state ----
// A bill is shown and may be changed now (not approved).
bool editable(const BillSession& s);
// Rows may be added to the shown bill now.
bool takesRows(BillSession& s);
// Opening a session: every bill of the kind and a new one (as the window opens); one stored bill
// (false when there is none); only a new one.
void openAll(BillSession& s);
bool openBill(BillSession& s, const QString& billNo);
void openNew(BillSession& s);
// Moves to a bill found by the finder, reading the bills again when it was saved meanwhile.
bool locate(BillSession& s, const QString& billNo);
// The drug of the current row; empty when there is none.
QString currentPdtNo(BillSession& s);

// Rows appended by the program (copied from another bill): the follow-up rules do not run over
// the copied values, the display is redrawn once, and the bill counts as changed afterwards.
class CopyingRows {
public:
    explicit CopyingRows(BillSession& s);
    ~CopyingRows();
    CopyingRows(const CopyingRows&) = delete;
    CopyingRows& operator=(const CopyingRows&) = delete;

private:
    BillSession& m_s;
};

// Every row of a query, read before anything else runs on the connection (PostgreSQL's driver
// drops the rest of a result when another statement runs while it is being read).
QList<QVariantList> readAll(QSqlQuery& q);
QList<QVariantList> readAll(sql::Statement& q);

// ---- units ----
// How many of the unit make one base unit of the drug (1 for the drug's own unit); nullopt when
// the unit is not one of the drug's.
std::optional<double> unitRate(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName);

// ---- price history from a bill ----
struct PriceHistoryRequest {
    QString party;   // supplier or customer
    QString pdtNo;
    QDate from, to;  // the last 365 days
};
// The price history needs its right (25 purchase, 35 sales) from a bill as from the menu: without
// it the refusal is shown and nothing opens. Then it needs the bill's party and the current row's
// drug (and, for returns, a store); without them nothing happens.
std::optional<PriceHistoryRequest> priceHistory(BillSession& s, int right, const QString& partyColumn, bool needsStore,
                                                const QDate& today = QDate::currentDate());

} // namespace billfamily

namespace billfamily {
// A price-history window that a bill's "查历史进价" command fills with its party and drug.
class PriceHistoryView {
public:
    virtual ~PriceHistoryView() = default;
    virtual void showHistory(const PriceHistoryRequest& request) = 0;
};
} // namespace billfamily
