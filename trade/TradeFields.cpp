/*
 * Builds the grid columns of the trade bills from two inputs, the side and the row kind, so each
 * pair always yields the same column order. itemFields lists the stored columns, and goodsIn
 * decides whether the batch dates and barcode are typed in. calculatedFields adds computed columns
 * whose lambdas look the drug up in the module's PdtCache by the row's PdtNo each time they are
 * evaluated. pickMargin is the formula behind the delivery's expected-margin column.
 */
#include "trade/TradeFields.h"

#include "bills/BillFamily.h"

namespace trade {

using billfamily::calcField;
using billfamily::itemField;
using billfamily::text;

namespace {

// True only where goods enter stock: a buying side's Pick rows (receipt) or a selling side's Back
// rows (sales return); for example a buying side with Back rows (purchase return) gives false.
bool goodsIn(const Side& side, Rows rows)
{
    return (rows == Rows::Pick && side.buying) || (rows == Rows::Back && !side.buying);
}

// Column names the margin calculators read from each row; they must equal the stored column names
// declared in itemFields.
const QString kPdtNo = QStringLiteral("PdtNo");
const QString kPrice = QStringLiteral("Price");
const QString kAgio = QStringLiteral("Agio");

// Every margin column shares width 70 and the two-decimal mask; only name, label and calculation
// differ.
FieldDef marginField(const char* name, const char* label, std::function<QVariant(const RowSet&, int)> calc)
{
    return calcField(name, label, 70, std::move(calc), FieldFormat::Mask, QStringLiteral("#0.00"));
}

} // namespace

QList<FieldDef> itemFields(const Side& side, Rows rows)
{
    QList<FieldDef> f{itemField("PdtNo", "药品编号", 90), itemField("UnitName", "单位", 50, FieldFormat::Plain, true)};
    // Order rows carry no batch columns; for other kinds the flag passed with ManuDate and
    // AbateDate is the inverse of typedDates.
    if (rows != Rows::Order) {
        const bool typedDates = goodsIn(side, rows);
        f << itemField("BatchNo", "批号", 90) << itemField("ManuDate", "生产日期", 80, FieldFormat::Plain, !typedDates)
          << itemField("AbateDate", "有效期", 80, FieldFormat::Plain, !typedDates);
        if (typedDates)
            f << itemField("Barcode", "条码", 110);
        // Clinic rows are the only stock rows without the certificate column.
        if (rows != Rows::Clinic)
            f << itemField("Eligibility", "合格证", 60);
    }
    f << itemField("Quantity", "数量", 70, FieldFormat::Quantity) << itemField("Price", "单价", 80, FieldFormat::Amount)
      << itemField("Agio", "折扣(%)", 60);
    // Only Pick and Back rows name a source bill; itemField gets an empty label, which is then
    // replaced by the side's wording.
    if (rows == Rows::Pick || rows == Rows::Back) {
        FieldDef source = rows == Rows::Pick ? itemField("OrderBillNo", "", 120, FieldFormat::Plain, true)
                                             : itemField("PickBillNo", "", 120, FieldFormat::Plain, true);
        source.label = rows == Rows::Pick ? side.orderNoLabel : side.pickNoLabel;
        f << source << itemField("TraceCodes", "追溯码", 160, FieldFormat::Plain, true);
    }
    // Cost appears only on the selling side's stock rows (Pick, Back, Clinic) and is created
    // hidden.
    if (!side.buying && rows != Rows::Order) {
        FieldDef cost = itemField("Cost", "成本价", 80, FieldFormat::Amount, true);
        cost.visible = false;
        f << cost;
    }
    return f;
}

QList<FieldDef> calculatedFields(const Side& side, Rows rows, bills::PdtCache& pdts)
{
    // The cache is queried on every evaluation, so the text cells follow an edited PdtNo; drugText
    // takes a pointer to a Pdt member so one lambda serves name, strength and maker.
    auto drug = [&pdts](const RowSet& s, int row) { return pdts.pdt(text(s.value(row, kPdtNo))); };
    auto drugText = [drug](const char* name, const char* label, int width, QString bills::Pdt::*member) {
        return calcField(name, label, width, [drug, member](const RowSet& s, int row) -> QVariant { return drug(s, row).*member; });
    };
    QList<FieldDef> f{drugText("PdtName", "药品名称", 140, &bills::Pdt::pdtName), drugText("PdtSpec", "规格", 80, &bills::Pdt::pdtSpec),
                      drugText("Manufacturer", "生产厂家", 140, &bills::Pdt::manufacturer), billfamily::amountField()};
    // Back and Clinic rows stop here with the drug texts and the amount; margins exist only for
    // Order and Pick.
    if (rows != Rows::Order && rows != Rows::Pick)
        return f;
    // Buying orders and receipts get two margins of the discounted price, against the retail price
    // (salePrice1) and the wholesale price (salePrice2).
    if (side.buying) {
        auto buyMargin = [drug](const char* name, const char* label, Money bills::Pdt::*salePrice) {
            return marginField(name, label, [drug, salePrice](const RowSet& s, int row) -> QVariant {
                return billfamily::buyMargin(drug(s, row).*salePrice, Money::fromVariant(s.value(row, kPrice)),
                                             s.value(row, kAgio).toDouble());
            });
        };
        f << buyMargin("SaleRate1", "零售利润率", &bills::Pdt::salePrice1) << buyMargin("SaleRate2", "批发利润率", &bills::Pdt::salePrice2);
    } else if (rows == Rows::Order) {
        f << marginField("SaleRate", "利润率", [drug](const RowSet& s, int row) -> QVariant {
            return billfamily::saleMargin(Money::fromVariant(s.value(row, kPrice)), s.value(row, kAgio).toDouble(),
                                          drug(s, row).buyPrice);
        });
    } else {
        // A delivery reads its hidden Cost column and passes it to pickMargin.
        f << marginField("SaleRate", "预计利润率", [drug](const RowSet& s, int row) -> QVariant {
            return pickMargin(Money::fromVariant(s.value(row, kPrice)), s.value(row, kAgio).toDouble(),
                              Money::fromVariant(s.value(row, QStringLiteral("Cost"))), drug(s, row).buyPrice);
        });
    }
    return f;
}

double pickMargin(const Money& price, double agio, const Money& cost, const Money& buyPrice)
{
    // A zero cost means the approval has not stamped one yet; with cost 0 and buyPrice 8.00 the
    // margin is taken against 8.00, and once the cost is stamped at, say, 7.50, against 7.50.
    return billfamily::saleMargin(price, agio, cost.isZero() ? buyPrice : cost);
}

} // namespace trade
