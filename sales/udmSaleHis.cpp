#include "sales/udmSaleHis.h"

#include "bills/Approval.h"
#include "bills/Postings.h"
#include "core/Sql.h"
#include "stock/SaleRule.h"
#include "stock/uPublic_Stock.h"
#include "trade/TradeFields.h"
#include "trade/TradeData.h"
#include "trade/TradeSearch.h"

using namespace billfamily;

namespace {

const QString kPdtNo = QStringLiteral("PdtNo");
const QString kUnitName = QStringLiteral("UnitName");
const QString kBatchNo = QStringLiteral("BatchNo");
const QString kHeader = kSaleHisBill.header;
const QString kItems = kSaleHisBill.items;

stock::RowSource hisRows(const QString& billNo)
{
    return stock::RowSource::bill(kItems, kHeader, billNo, stock::AmountKind::Cost);
}

} // namespace

TdmSaleHis::TdmSaleHis(const QSqlDatabase& db, QObject* parent) : QObject(parent), m_sale(db) {}

TdmSaleHis::~TdmSaleHis() = default;

const QStringList& TdmSaleHis::sexChoices()
{
    static const QStringList c{QStringLiteral("男"), QStringLiteral("女")};
    return c;
}

BillDef TdmSaleHis::saleHisDef()
{
    BillDef d = trade::billDef(kSaleHisKind, kHeader, kItems, kSaleHisClass,
                               QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]BatchNo[90]ManuDate[80]"
                                              "AbateDate[80]Quantity[70]Price[80]Amt[90]Agio[60]"));

    using E = HeaderField::Editor;
    // The sex is chosen from its two-entry list, symptoms and diagnosis are several lines: the
    // window adds those boxes.
    d.headerFields = {{QStringLiteral("BillDate"), QStringLiteral("销售日期："), E::Date},
                      {QStringLiteral("IllName"), QStringLiteral("病人姓名："), E::Text},
                      {QStringLiteral("Doctor"), QStringLiteral("医生姓名："), E::Text},
                      {QStringLiteral("Old"), QStringLiteral("年    龄："), E::Number},
                      {QStringLiteral("Phone"), QStringLiteral("电话："), E::Text},
                      {QStringLiteral("Addr"), QStringLiteral("地    址："), E::Text},
                      {QStringLiteral("CopyQty"), QStringLiteral("剂量："), E::Number},
                      {QStringLiteral("StoreNo"), QStringLiteral("销售仓库："), E::Lookup, MasterKind::Store},
                      {QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true}};

    d.itemFields = trade::itemFields(trade::clinicSide(), trade::Rows::Clinic);
    d.calculatedFields = trade::calculatedFields(trade::clinicSide(), trade::Rows::Clinic, m_sale.pdtCache());

    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("Old"), 0);
        h.setValue(QStringLiteral("CopyQty"), 1);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { itemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        HeaderRules r{kHeader, kMsgSaleDateEmpty, QStringLiteral("Doctor"), kMsgDoctorEmpty, kMsgSaleStoreEmpty};
        r.required = {{QStringLiteral("IllName"), kMsgIllNameEmpty}};
        r.withClerk = false;
        // The sex is one of the box's two texts or none; the command line cannot type a third.
        r.more = [](ValidationMessages& mm, const RowSet& head) {
            const QString sex = text(head.value(QStringLiteral("Sex"))).trimmed();
            mm.check(!sex.isEmpty() && !sexChoices().contains(sex), kMsgSexChoice);
        };
        checkHeader(m, h, db, r);
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };

    // As the delivery: the cost is stamped before the goods leave, so the sale leaves the average
    // cost where it was; a withdrawal puts back the stamped value and keeps the stamp.
    bills::add(d, bills::sold(&hisRows));
    d.findCatalogue = [] { return FindSaleHis(); };
    return d;
}

BillSession& TdmSaleHis::saleHis() { return bills::lazySession(m_his, database(), [this] { return saleHisDef(); }); }

BillAudit::Result TdmSaleHis::audit(BillSession& s, std::optional<bool> wanted)
{
    // The posting checks the units first, inside its transaction.
    const BillAudit::Result r = bills::approve(s, wanted);
    // The approval stamped costs into the rows: show them.
    if (r == BillAudit::Result::Done && !s.items().hasCachedUpdates())
        s.items().rereadColumn(QStringLiteral("Cost"));
    return r;
}

Money TdmSaleHis::retailPrice(const QString& pdtNo, const QString& unitName)
{
    return trade::defaultPrice(database(), trade::clinicSide(), pdtNo, unitName, QString());
}

void TdmSaleHis::itemChanged(RowSet& s, int row, const QString& column)
{
    // The delivery's follow-up with the retail price: drug -> unit -> price, the drug's
    // first-expiring batch in the header's store, a batch's dates from that store.
    if (column == kPdtNo || column == kUnitName) {
        bills::PdtCache& pdts = m_sale.pdtCache();
        trade::drugAndUnit(s, row, column, pdts, trade::clinicSide());
    }
    if (column == kPdtNo) {
        const RowSet* h = s.master();
        const auto b = m_sale.firstExpiring(h ? text(h->value(QStringLiteral("StoreNo"))) : QString(), text(s.value(row, kPdtNo)));
        s.setValue(kBatchNo, b ? b->batchNo : QString());
        bills::takeBatchDates(s, row, database());
    } else if (column == kBatchNo) {
        bills::takeBatchDates(s, row, database());
    }
}
