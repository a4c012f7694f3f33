#include "purchase/udmBuyOrder.h"

#include "purchase/uPublic_FuncBuy.h"

using billfamily::text;

namespace {
const QString kPdtNo = QStringLiteral("PdtNo");
const QString kUnitName = QStringLiteral("UnitName");
} // namespace

TdmBuyOrder::TdmBuyOrder(const QSqlDatabase& db, QObject* parent)
    : QObject(parent), m_db(db), m_buy(std::make_unique<TdmBuy>(db))
{
}

TdmBuyOrder::~TdmBuyOrder() = default;

BillDef TdmBuyOrder::buyOrderDef()
{
    using namespace billfamily;
    BillDef d;
    d.noItemsMessage = kMsgNoItems;
    d.billKind = kBuyOrderKind;
    d.title = kBuyOrderKind;
    d.headerTable = QStringLiteral("T_Buy_Order");
    d.itemTable = QStringLiteral("T_Buy_OrderItem");
    d.classNo = kBuyOrderClass;
    d.duplicateMessage = kMsgBillNoDuplicate;
    d.defaultLayout = QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]Quantity[70]Price[80]"
                                     "Amt[90]Agio[60]SaleRate1[70]SaleRate2[70]");

    using E = HeaderField::Editor;
    // The stop flag is chosen from its two-entry list; the window adds that box.
    d.headerFields = {{QStringLiteral("BillDate"), QStringLiteral("订货日期："), E::Date},
                      {QStringLiteral("ProviderNo"), QStringLiteral("供商名称："), E::Lookup, MasterKind::Provider},
                      {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp},
                      {QStringLiteral("PayModeNo"), QStringLiteral("结算方式："), E::Lookup, MasterKind::PayMode},
                      {QStringLiteral("GatheringTerm"), QStringLiteral("付款期限："), E::Number},
                      {QStringLiteral("DeliveryDate"), QStringLiteral("交货日期："), E::Date},
                      {QStringLiteral("DeliveryAddr"), QStringLiteral("交货地点："), E::Text},
                      {QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true}};

    d.itemFields = {itemField("PdtNo", "药品编号", 90), itemField("UnitName", "单位", 50, FieldFormat::Plain, true),
                    itemField("Quantity", "数量", 70, FieldFormat::Quantity), itemField("Price", "单价", 80, FieldFormat::Amount),
                    itemField("Agio", "折扣(%)", 60)};

    auto pdtField = [this](const char* name, const char* label, int width, QString BuyPdt::*member) {
        return calcField(name, label, width,
                         [this, member](const RowSet& s, int row) -> QVariant { return m_buy->pdt(text(s.value(row, kPdtNo))).*member; });
    };
    auto marginField = [this](const char* name, const char* label, Money BuyPdt::*member) {
        return calcField(
            name, label, 70,
            [this, member](const RowSet& s, int row) -> QVariant {
                return buyMargin(m_buy->pdt(text(s.value(row, kPdtNo))).*member, Money::fromVariant(s.value(row, QStringLiteral("Price"))),
                                 s.value(row, QStringLiteral("Agio")).toDouble());
            },
            FieldFormat::Mask, QStringLiteral("#0.00"));
    };
    d.calculatedFields = {pdtField("PdtName", "药品名称", 140, &BuyPdt::pdtName), pdtField("PdtSpec", "规格", 80, &BuyPdt::pdtSpec),
                          pdtField("Manufacturer", "生产厂家", 140, &BuyPdt::manufacturer), amountField(),
                          marginField("SaleRate1", "零售利润率", &BuyPdt::salePrice1),
                          marginField("SaleRate2", "批发利润率", &BuyPdt::salePrice2)};

    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("GatheringTerm"), 0);
        h.setValue(QStringLiteral("DeliveryDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        h.setValue(QStringLiteral("IsStop"), 0);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { itemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db, {QStringLiteral("T_Buy_Order"), kMsgOrderDateEmpty, QStringLiteral("ProviderNo"), kMsgProviderEmpty, {}});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };
    // Approval only sets the flag: no posting step.
    d.findCatalogue = [] { return FindBuyOrder(); };
    return d;
}

BillSession& TdmBuyOrder::buyOrder()
{
    if (!m_session)
        m_session = std::make_unique<BillSession>(buyOrderDef(), m_db);
    return *m_session;
}

void TdmBuyOrder::itemChanged(RowSet& s, int row, const QString& column)
{
    const RowSet* h = s.master();
    auto applyPrice = [&] {
        const QString provider = h ? text(h->value(QStringLiteral("ProviderNo"))) : QString();
        s.setValue(QStringLiteral("Price"), m_buy->defaultPrice(text(s.value(row, kPdtNo)), text(s.value(row, kUnitName)), provider).toDouble());
    };
    if (column == kPdtNo) {
        const QString typed = text(s.value(row, kPdtNo));
        const BuyPdt p = m_buy->findPdt(typed);
        if (p.found && p.pdtNo != typed)
            s.assign(row, s.indexOf(kPdtNo), p.pdtNo);
        const QString unit = p.found ? p.unitName : QString();
        if (text(s.value(row, kUnitName)) == unit)
            applyPrice();
        else
            s.setValue(kUnitName, unit);
    } else if (column == kUnitName) {
        applyPrice();
    }
}

BillAudit::Result TdmBuyOrder::audit(BillSession& s, std::optional<bool> wanted)
{
    // Nothing is posted, so the rows' units need no check.
    return billfamily::audit(s, wanted, false);
}

std::optional<billfamily::PriceHistoryRequest> TdmBuyOrder::priceHistory(BillSession& s)
{
    return billfamily::priceHistory(s, kBuyPriceRight, QStringLiteral("ProviderNo"), false);
}
