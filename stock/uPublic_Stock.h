#pragma once
// The stock posting engine. Every bill that moves goods posts through these routines when it is
// approved, and withdraws the same rows with the opposite sign when the approval is withdrawn.
//
// Each routine applies a whole bill with a fixed number of set-based statements, whatever the
// number of rows; nothing loops over a bill's rows here. The writing routines run inside the
// caller's WriteTransaction on the business connection (they refuse to run outside one) and
// open, commit or roll back nothing themselves. Scratch rows are derived tables inside those
// statements, private to the statement; no table another workstation can see is used as scratch.
//
// The caller describes its rows by a RowSource: the bill's item table, how the store is found,
// which quantity and amount the rows carry (from a fixed set), and the bill number, which is
// bound. No SQL text is handed in.
//
// Stock kept:
//   TF_PdtStockItem  quantity per store, drug and batch in the drug's base unit; one row per
//                    (StoreNo, PdtNo, BatchNo). Rows stay when their quantity returns to 0: they
//                    still carry the batch's manufacture and expiry dates, which bill entry reads.
//   TF_Pdt           Quantity (base units), Amount (stock value) and Cost = Amount / Quantity,
//                    the perpetual weighted average, 0 while Quantity is 0. Amount is not reset
//                    when Quantity reaches 0: a value taken out at other than average cost leaves
//                    its difference there for the next receipt, and withdrawing the bill must be
//                    able to put it back exactly.
//   TF_PdtBarcode    one row per (PdtNo, Barcode) with the batch it last came with.
// Quantities are rounded to six decimals as they are posted and money to four, on both engines,
// so that approving and withdrawing a bill restores every total exactly and a stock that should
// be empty is 0, not 1e-17.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace stock {

enum class Sign { Plus, Minus };
inline Sign opposite(Sign s) { return s == Sign::Plus ? Sign::Minus : Sign::Plus; }

// The quantity a row moves, in the row's unit.
enum class QtyKind {
    Quantity,         // A.Quantity
    CountDifference,  // A.Quantity - A.StockQty: counted minus book quantity (stock count)
};

// The money value a row moves (rounded to four decimals per row).
enum class AmountKind {
    DiscountedPrice,  // qty * A.Price * A.Agio / 100: purchase receipts and returns
    Price,            // qty * A.Price: stock-in, stock-out, transfer, count
    Cost,             // qty * A.Cost: sales, valued at the cost stamped by UpdateCost
};

// Which rows of the bill take part.
enum class RowFilter {
    All,
    NotFromDelivery,  // rows not copied from a delivery (PickBillNo empty): sales returns
};

struct RowSource {
    // Table and column names are constants of the calling code; they are checked against the
    // schema before use all the same.
    QString itemTable;           // "T_Buy_PickItem"
    QString headerTable;         // "T_Buy_Pick": where the store column is read
    QString storeColumn;         // header column holding the store: "StoreNo", "StoreNo_In", ...
    QString storeNo;             // used instead of a header column when storeColumn is empty (bound)
    QtyKind qty = QtyKind::Quantity;
    AmountKind amount = AmountKind::Price;
    RowFilter filter = RowFilter::All;
    QString billNo;              // bound

    // The rows of one bill of the usual shape: items joined to their header by BillNo, the store
    // in the header's StoreNo.
    static RowSource bill(const QString& itemTable, const QString& headerTable, const QString& billNo,
                          AmountKind amount, const QString& storeColumn = QStringLiteral("StoreNo"));
};

// How many of a row's unit make one base unit, as SQL for a row alias (PdtNo, UnitName) joined to
// its drug's alias (TF_Pdt); NULL when the unit is not one of the drug's (the units v_Pdt_Unit
// lists, looked up through the indexes rather than the view, which makes the engines read the
// whole catalogue when joined to a bill).
QString UnitRateSql(const QString& row, const QString& pdt);

// Registers the bill's (drug, barcode) pairs: a pair not yet known gets one row, a known pair is
// re-dated to today and points to the row's batch when the row has one (the greatest batch
// number when the bill carries the pair with several). Rows without drug or barcode are skipped.
void UpdateBarcode(const QSqlDatabase& db, const RowSource& rows);

// Adds (Plus) or takes off (Minus) the bill's quantities per store, drug and batch and its
// quantities and amounts per drug, and recomputes the average cost of the bill's drugs.
// A row whose unit is not (or no longer) a unit of its drug would post a quantity nobody can
// convert: the posting is refused with BusinessError listing those rows, and nothing is written.
// Units::Checked skips that check for a caller that has just made it with RefuseUnknownUnits in
// the same transaction (to report it before refusals of its own).
enum class Units { Check, Checked };
void UpdateStock(const QSqlDatabase& db, const RowSource& rows, Sign sign, Units units = Units::Check);

// The check UpdateStock starts with: throws BusinessError naming each row (drug, name, unit)
// whose drug is unknown or whose unit is not one of its drug's. One query.
void RefuseUnknownUnits(const QSqlDatabase& db, const RowSource& rows);

// Creates the bill's batch rows in stock (quantity 0) and sets their manufacture and expiry
// dates from the bill. Rows without batch have no dates. Rows of unknown drugs are skipped.
void UpdateBatchDate(const QSqlDatabase& db, const RowSource& rows);

// The batch rows of the source's store (the receiving store of a transfer) that have no
// manufacture or expiry date take the dates of the same drug and batch in the store named by the
// header column fromStoreColumn (the issuing store): a batch moved between stores keeps its dates,
// so the expiry lists see it and the first-expiring choice places it by its date. Dates the
// receiving row already has are kept. One statement.
void CarryBatchDates(const QSqlDatabase& db, const RowSource& rows, const QString& fromStoreColumn);

// Stamps each row of the source with the drug's current average cost per unit of the row
// (Cost of the drug / Rate of the row's unit, four decimals). Only the source's rows change.
void UpdateCost(const QSqlDatabase& db, const RowSource& rows);

// Read-only checks over the source's drugs, made after the commit. Each returns the warning text
// (one line per offending row, each ended by CR LF, then the warning), empty when all is well.
QString CheckStockShort(const QSqlDatabase& db, const RowSource& rows, const QString& storeNo);
// The same in the source's own store (its header's store column, else its store).
QString CheckStockShort(const QSqlDatabase& db, const RowSource& rows);
QString CheckStockLower(const QSqlDatabase& db, const RowSource& rows);
QString CheckStockUpper(const QSqlDatabase& db, const RowSource& rows);

// Shows a warning made by the checks (title "警告"); nothing when it is empty.
void ShowStockWarning(const QString& text);

inline const QString kStockShortMsg = QStringLiteral("库存不足！");
inline const QString kStockLowerMsg = QStringLiteral("库存已低于库存下限！");
inline const QString kStockUpperMsg = QStringLiteral("库存已高于库存上限！");
inline const QString kStockWarningCaption = QStringLiteral("警告");
inline const QString kUnknownUnitMsg = QStringLiteral("以上药品的单位不是该药品的单位，不能审核！");
inline const QString kUnknownUnitCaption = QStringLiteral("错误");

// Statements the engine has run on this thread; a posting's count does not depend on its rows.
quint64 statementCount();

} // namespace stock
