// The item columns every trade bill's grid shows, bill by bill: name, caption, width, format,
// whether typed into and whether shown. Both sides build them from one declaration; this table
// holds them as the windows have always shown them.

#include "tests/sales/SaleFixture.h"

namespace medi::test {
namespace {

// Gives one line per field: name, label, width, then Q, A or the mask text, then ro, hidden and
// calc in that order. For example, Amt gives "Amt 金额 90 A ro calc", and a Plain field adds nothing
// after its width.
QString formatted(const FieldDef& f)
{
    QStringList parts{f.name, f.label, QString::number(f.width)};
    switch (f.format) {
    case FieldFormat::Plain: break;
    case FieldFormat::Quantity: parts << QStringLiteral("Q"); break;
    case FieldFormat::Amount: parts << QStringLiteral("A"); break;
    case FieldFormat::Mask: parts << f.mask; break;
    }
    if (f.readOnly)
        parts << QStringLiteral("ro");
    if (!f.visible)
        parts << QStringLiteral("hidden");
    if (f.isCalculated())
        parts << QStringLiteral("calc");
    return parts.join(QLatin1Char(' '));
}

// Keeps the fields' declaration order, so the comparisons check the column order as well as the
// contents.
QStringList formatted(const QList<FieldDef>& fields)
{
    QStringList out;
    for (const FieldDef& f : fields)
        out << formatted(f);
    return out;
}

// Splits UTF-8 text into lines and drops empty parts, so a trailing newline adds no entry.
QStringList lines(const char* text) { return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

class ItemFieldTest : public SaleTest {};

TEST_P(ItemFieldTest, EveryBillShowsItsColumnsInTheirOrder)
{
    // Shared by both orders; drug holds the calculated columns every bill shows, and buyMargins
    // holds the two margins of the buying bills.
    static const char* orderRows = "PdtNo 药品编号 90\nUnitName 单位 50 ro\nQuantity 数量 70 Q\nPrice 单价 80 A\nAgio 折扣(%) 60";
    static const char* drug = "PdtName 药品名称 140 ro calc\nPdtSpec 规格 80 ro calc\nManufacturer 生产厂家 140 ro calc\n"
                              "Amt 金额 90 A ro calc";
    static const char* buyMargins = "SaleRate1 零售利润率 70 #0.00 ro calc\nSaleRate2 批发利润率 70 #0.00 ro calc";
    struct Case {
        const char* name;
        Kind kind;
        QStringList items;
        QStringList calculated;
    };
    // Each kind's calculated list is the drug columns plus its side's margin columns; returns and
    // the clinic sale have the drug columns only.
    const QList<Case> cases = {
        {"purchase order", Kind::BuyOrder, lines(orderRows), lines(drug) + lines(buyMargins)},
        {"sales order", Kind::SaleOrder, lines(orderRows), lines(drug) + lines("SaleRate 利润率 70 #0.00 ro calc")},
        {"receipt", Kind::Receipt,
         lines("PdtNo 药品编号 90\nUnitName 单位 50 ro\nBatchNo 批号 90\nManuDate 生产日期 80\nAbateDate 有效期 80\n"
               "Barcode 条码 110\nEligibility 合格证 60\nQuantity 数量 70 Q\nPrice 单价 80 A\nAgio 折扣(%) 60\n"
               "OrderBillNo 订购单编号 120 ro\nTraceCodes 追溯码 160 ro"),
         lines(drug) + lines(buyMargins)},
        {"delivery", Kind::Delivery,
         lines("PdtNo 药品编号 90\nUnitName 单位 50 ro\nBatchNo 批号 90\nManuDate 生产日期 80 ro\nAbateDate 有效期 80 ro\n"
               "Eligibility 合格证 60\nQuantity 数量 70 Q\nPrice 单价 80 A\nAgio 折扣(%) 60\n"
               "OrderBillNo 订销单编号 120 ro\nTraceCodes 追溯码 160 ro\nCost 成本价 80 A ro hidden"),
         lines(drug) + lines("SaleRate 预计利润率 70 #0.00 ro calc")},
        {"purchase return", Kind::BuyBack,
         lines("PdtNo 药品编号 90\nUnitName 单位 50 ro\nBatchNo 批号 90\nManuDate 生产日期 80 ro\nAbateDate 有效期 80 ro\n"
               "Eligibility 合格证 60\nQuantity 数量 70 Q\nPrice 单价 80 A\nAgio 折扣(%) 60\n"
               "PickBillNo 进货单编号 120 ro\nTraceCodes 追溯码 160 ro"),
         lines(drug)},
        {"sales return", Kind::SaleBack,
         lines("PdtNo 药品编号 90\nUnitName 单位 50 ro\nBatchNo 批号 90\nManuDate 生产日期 80\nAbateDate 有效期 80\n"
               "Barcode 条码 110\nEligibility 合格证 60\nQuantity 数量 70 Q\nPrice 单价 80 A\nAgio 折扣(%) 60\n"
               "PickBillNo 销售单编号 120 ro\nTraceCodes 追溯码 160 ro\nCost 成本价 80 A ro hidden"),
         lines(drug)},
        {"clinic sale", Kind::Clinic,
         lines("PdtNo 药品编号 90\nUnitName 单位 50 ro\nBatchNo 批号 90\nManuDate 生产日期 80 ro\nAbateDate 有效期 80 ro\n"
               "Quantity 数量 70 Q\nPrice 单价 80 A\nAgio 折扣(%) 60\nCost 成本价 80 A ro hidden"),
         lines(drug)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bill of each kind is made over the database, and its definition's item and
        // calculated fields are compared line by line.
        Bill b = make(c.kind, db());
        EXPECT_EQ(formatted(b.s->def().itemFields), c.items);
        EXPECT_EQ(formatted(b.s->def().calculatedFields), c.calculated);
    }
}

// The headers of the receipt, the delivery and the returns: one builder for each pair, in the
// side's words, as the windows have always shown them (column, caption, editor, what a lookup
// box offers, read-only).
TEST_P(ItemFieldTest, BillsShowTheirHeaderInTheSidesWords)
{
    // Builds each header line as column, label and editor name; a lookup kind is appended for
    // Lookup editors and for read-only fields. For example, the read-only OperAcc becomes "OperAcc
    // 操作员： Text Store ro".
    auto header = [](const QList<HeaderField>& fields) {
        // Both arrays are indexed by the enum's integer value, so their order must follow the
        // order of Editor and of the lookup kinds.
        static const char* editors[] = {"Text", "Date", "Lookup", "Check", "Number"};
        static const char* kinds[] = {"Emp", "Client", "Provider", "Pdt", "Store", "PayMode", "Dept", "Area", "PdtCls"};
        QStringList out;
        for (const HeaderField& f : fields) {
            QString line = f.column + QLatin1Char(' ') + f.label + QLatin1Char(' ') + QLatin1String(editors[int(f.editor)]);
            if (f.editor == HeaderField::Editor::Lookup || f.readOnly)
                line += QLatin1Char(' ') + QLatin1String(kinds[int(f.lookup)]);
            if (f.readOnly)
                line += QStringLiteral(" ro");
            out << line;
        }
        return out;
    };
    const struct {
        const char* name;
        Kind kind;
        const char* lines;
    } cases[] = {
        {"receipt", Kind::Receipt,
         "BillDate 进货日期： Date\nProviderNo 供商名称： Lookup Provider\nEmpNo 业 务 员： Lookup Emp\n"
         "PayModeNo 结算方式： Lookup PayMode\nGatheringTerm 付款期限： Number\nStoreNo 进货仓库： Lookup Store\n"
         "EmpNo_Check 验 收 人： Lookup Emp\nIsPaid 现款进货 Check\nOperAcc 操作员： Text Store ro"},
        {"delivery", Kind::Delivery,
         "BillDate 销售日期： Date\nClientNo 客户名称： Lookup Client\nEmpNo 业 务 员： Lookup Emp\n"
         "PayModeNo 结算方式： Lookup PayMode\nGatheringTerm 收款期限： Number\nStoreNo 销售仓库： Lookup Store\n"
         "IsPaid 现款销售 Check\nBuyerName 购 药 人： Text\nBuyerIdNo 身份证号： Text\nOperAcc 操作员： Text Store ro"},
        {"purchase return", Kind::BuyBack,
         "BillDate 退货日期： Date\nProviderNo 供商名称： Lookup Provider\nEmpNo 业 务 员： Lookup Emp\n"
         "StoreNo 退货仓库： Lookup Store\nOperAcc 操作员： Text Store ro"},
        {"sales return", Kind::SaleBack,
         "BillDate 退货日期： Date\nClientNo 客户名称： Lookup Client\nEmpNo 业 务 员： Lookup Emp\n"
         "StoreNo 退货仓库： Lookup Store\nOperAcc 操作员： Text Store ro"},
    };
    // Compares only headerFields of each kind's definition, against the expected text split into
    // lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header(make(c.kind, db()).s->def().headerFields), lines(c.lines));
    }
}

// Runs both tests once per database engine.
MEDI_INSTANTIATE_DB_TEST(ItemFieldTest);

} // namespace
} // namespace medi::test
