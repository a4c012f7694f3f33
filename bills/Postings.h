#pragma once
// The posting steps of the approval (bills/Approval), as named lists a bill's declaration adds:
//
//   goodsIn      receipt, sales return   unknown units and expired batches refused, barcodes and
//                                        batch dates registered, stock "+"; after: above the upper
//                                        limit, batches near expiry
//   storeIn      stock-in                the same posting; after: above the upper limit only
//   goodsOut     purchase return,        stock "-" at the bill's amounts; after: short stock in
//                stock-out               the bill's store, below the lower limit
//   sold         delivery, clinic sale   the day's cost stamped into the rows, stock "-" at it
//                                        (stock/SaleRule); after: as goodsOut
//   costStamped  sales return            the typed rows take the day's average cost (approving)
//   traced       bills with trace codes  the rows' codes posted into the register (trace/)
//   controlled   every trade bill        approving only: the quality controls (stock/QualityRule)
//                                        refuse what they forbid, before anything moves
//
// Each list runs with the approval's sign: withdrawing moves the same rows back. Lists are joined
// with +, which keeps the order of each part: the postings of the first list, then the second's.

#include "framework/BillDef.h"
#include "stock/uPublic_Stock.h"

#include <QString>
#include <functional>

namespace bills {

// The rows a step moves, read from the stored bill by its number.
using RowsOf = std::function<stock::RowSource(const QString& billNo)>;

struct Steps {
    QList<BillAudit::Step> posting;       // inside the approval's transaction, in order
    QList<BillAudit::Step> sidePosting;   // inside it too, each undone alone when it fails
    QList<BillAudit::Step> afterCommit;   // after it
};
Steps operator+(Steps a, const Steps& b);
// Appends the lists to the declaration's.
void add(BillDef& d, const Steps& s);

Steps goodsIn(RowsOf rows);
Steps storeIn(RowsOf rows);
Steps goodsOut(RowsOf rows);
Steps sold(RowsOf rows);
Steps costStamped(RowsOf rows);
// in: codes come into stock; outState: what a code that leaves becomes (trace::Sold, Returned).
Steps traced(const QString& billKind, bool in, int outState);
Steps controlled();

} // namespace bills
