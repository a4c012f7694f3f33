#pragma once
// The item columns of the trade bills, declared once for both sides. A bill's rows are of one of
// four kinds; the side decides which way its goods move (a receipt and a sales return bring
// goods in, a delivery, a purchase return and the clinic's sale take them out) and its words.

#include "framework/FieldDef.h"
#include "trade/TradeData.h"
#include "trade/TradeSide.h"

#include <QList>

namespace trade {

enum class Rows {
    Order,    // drug, unit, quantity, price, discount
    Pick,     // a receipt's or a delivery's: the order a row was copied from
    Back,     // a return's: the receipt or delivery a row was copied from
    Clinic    // the clinic's sale: no certificate, no source bill, no trace codes
};

// The stored columns in the order the grid shows them: drug and unit; on bills that move stock
// the batch with its dates (typed where goods come in, which also take a barcode; taken from the
// batch's stock row where they go out) and the certificate; quantity, price, discount; the
// source bill's number and the trace codes; on the sales side's stock bills the cost the
// approval stamps, hidden.
QList<FieldDef> itemFields(const Side& side, Rows rows);

// The calculated columns: the drug's name, strength and maker (read through the module's
// cache), the line amount, and the margins. Buying (orders and receipts): retail and wholesale
// margin of the discounted price. Selling: the order's against the purchase price, the
// delivery's expected one against the stamped cost, the purchase price until there is one.
QList<FieldDef> calculatedFields(const Side& side, Rows rows, bills::PdtCache& pdts);

// The delivery's margin: against the cost once the approval stamped one, else against the
// drug's purchase price.
double pickMargin(const Money& price, double agio, const Money& cost, const Money& buyPrice);

} // namespace trade
