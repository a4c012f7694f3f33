#include "bills/Postings.h"

#include "core/MessageSink.h"
#include "stock/QualityRule.h"
#include "stock/SaleRule.h"
#include "trace/TraceCodes.h"

namespace bills {

namespace {

stock::Sign out(const AuditContext& c) { return c.approving ? stock::Sign::Minus : stock::Sign::Plus; }

// Approving, rows of an unknown unit and then rows of a batch expired before the bill's date are
// refused (stock/SaleRule), nothing posted; the bill's barcodes and batch dates registered, then
// the stock moved with the approval's sign.
void postGoodsIn(const AuditContext& c, const stock::RowSource& rows)
{
    if (c.approving) {
        // A unit nobody can convert is named before an expired batch, as on the way out.
        stock::RefuseUnknownUnits(c.db, rows);
        salerule::refuseExpiredIn(c.db, rows);
    }
    stock::UpdateBarcode(c.db, rows);
    stock::UpdateBatchDate(c.db, rows);
    stock::UpdateStock(c.db, rows, c.approving ? stock::Sign::Plus : stock::Sign::Minus,
                       c.approving ? stock::Units::Checked : stock::Units::Check);
}

// The warnings after an approval (nothing after a withdrawal). Goods out: short stock in the
// bill's store (the rows' header store column), then stock below the lower limit. Goods in: stock
// above the upper limit, then batches expiring within their drug's CYC days of the bill's date.
void warnGoodsOut(const AuditContext& c, const stock::RowSource& rows)
{
    if (!c.approving)
        return;
    stock::ShowStockWarning(stock::CheckStockShort(c.db, rows));
    stock::ShowStockWarning(stock::CheckStockLower(c.db, rows));
}

void warnGoodsIn(const AuditContext& c, const stock::RowSource& rows)
{
    if (!c.approving)
        return;
    stock::ShowStockWarning(stock::CheckStockUpper(c.db, rows));
    const QStringList near = salerule::judgeGoodsIn(c.db, rows).nearExpiry;
    if (!near.isEmpty())
        ShowMsg(near.join(QStringLiteral("\r\n")), salerule::kCounterCaption, MsgIcon::Warning);
}

} // namespace

Steps operator+(Steps a, const Steps& b)
{
    a.posting << b.posting;
    a.sidePosting << b.sidePosting;
    a.afterCommit << b.afterCommit;
    return a;
}

void add(BillDef& d, const Steps& s)
{
    d.posting << s.posting;
    d.sidePosting << s.sidePosting;
    d.afterCommit << s.afterCommit;
}

Steps goodsIn(RowsOf rows)
{
    Steps s;
    s.posting << [rows](const AuditContext& c) { postGoodsIn(c, rows(c.billNo)); };
    s.afterCommit << [rows](const AuditContext& c) { warnGoodsIn(c, rows(c.billNo)); };
    return s;
}

Steps storeIn(RowsOf rows)
{
    Steps s;
    s.posting << [rows](const AuditContext& c) { postGoodsIn(c, rows(c.billNo)); };
    s.afterCommit << [rows](const AuditContext& c) {
        if (c.approving)
            stock::ShowStockWarning(stock::CheckStockUpper(c.db, rows(c.billNo)));
    };
    return s;
}

Steps goodsOut(RowsOf rows)
{
    Steps s;
    s.posting << [rows](const AuditContext& c) { stock::UpdateStock(c.db, rows(c.billNo), out(c)); };
    s.afterCommit << [rows](const AuditContext& c) { warnGoodsOut(c, rows(c.billNo)); };
    return s;
}

Steps sold(RowsOf rows)
{
    Steps s;
    s.posting << [rows](const AuditContext& c) { salerule::postSale(c.db, rows(c.billNo), c.approving); };
    s.afterCommit << [rows](const AuditContext& c) { warnGoodsOut(c, rows(c.billNo)); };
    return s;
}

Steps costStamped(RowsOf rows)
{
    Steps s;
    s.posting << [rows](const AuditContext& c) {
        if (c.approving)
            stock::UpdateCost(c.db, rows(c.billNo));
    };
    return s;
}

Steps controlled()
{
    Steps s;
    s.posting << [](const AuditContext& c) {
        if (!c.approving)
            return;
        const QList<const BillKind*> kinds = byHeader(c.headerTable);
        if (kinds.size() == 1)
            quality::check(c.db, *kinds.first(), c.billNo);
    };
    return s;
}

Steps traced(const QString& billKind, bool in, int outState)
{
    Steps s;
    s.posting << [billKind, in, outState](const AuditContext& c) {
        trace::postBill(c.db, {c.headerTable, c.itemTable, c.billNo, billKind, in, outState}, c.approving);
    };
    return s;
}

} // namespace bills
