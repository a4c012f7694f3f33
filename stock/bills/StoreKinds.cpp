#include "stock/bills/StoreKinds.h"

#include "core/CodeLookup.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "stock/bills/udmStore.h"
#include "trade/TradeKinds.h"

namespace stockbills {

namespace {

// What the windows do not let anyone type is not taken from the input: the number of a new bill,
// the operator, the approval, the dates of a batch that leaves or is counted (read from stock),
// the count's unit, book quantity and price, the transfer's price (the cost price of the unit).
billjson::Options options(StoreBill k)
{
    billjson::Options o;
    o.ignoredHeader = {QStringLiteral("ID"), QStringLiteral("IsAudit"), QStringLiteral("OperAcc")};
    o.ignoredItem = {QStringLiteral("ID"), QStringLiteral("BillNo"), QStringLiteral("Agio")};
    if (k != StoreBill::In)
        o.ignoredItem << QStringLiteral("ManuDate") << QStringLiteral("AbateDate");
    if (k == StoreBill::Check)
        o.ignoredItem << QStringLiteral("UnitName") << QStringLiteral("StockQty") << QStringLiteral("Price");
    if (k == StoreBill::Shift)
        o.ignoredItem << QStringLiteral("Price");
    o.references = {{QStringLiteral("EmpNo"), QStringLiteral("TF_Emp"), QStringLiteral("EmpNo"), QStringLiteral("经办人不存在: ")}};
    const QStringList stores = k == StoreBill::Shift ? QStringList{QStringLiteral("StoreNo_Out"), QStringLiteral("StoreNo_In")}
                                                     : QStringList{QStringLiteral("StoreNo")};
    for (const QString& c : stores)
        o.references << billjson::Reference{c, QStringLiteral("TF_Store"), QStringLiteral("StoreNo"), QStringLiteral("仓库不存在: ")};
    // Drug, unit and batch first: their rules set the unit, the price, the dates and (count) the
    // book and counted quantity, which the given values then override.
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("BatchNo")};
    o.unitOfDrug = [](const QSqlDatabase& db, const QString& pdtNo, const QString& unit) {
        return lookup::drugUnit(db, pdtNo, unit).has_value();
    };
    o.openBill = [](BillSession& s, const QString& no) { return billfamily::openBill(s, no); };
    o.openNew = [](BillSession& s) { billfamily::openNew(s); };
    return o;
}

billjson::Options inOptions() { return options(StoreBill::In); }
billjson::Options outOptions() { return options(StoreBill::Out); }
billjson::Options checkOptions() { return options(StoreBill::Check); }
billjson::Options shiftOptions() { return options(StoreBill::Shift); }

bool autoCount(const QSqlDatabase& db, const QString& billNo, const QString& pdtNo)
{
    TdmStore dm(db);
    BillSession& s = dm.storeCheck();
    if (!billfamily::openBill(s, billNo)) {
        ShowMsg(billkinds::kNoSuchBill + billNo, trade::kKindErrorCaption, MsgIcon::Error);
        return false;
    }
    if (s.isAudited()) {
        ShowMsg(billjson::kBillLocked, trade::kKindErrorCaption, MsgIcon::Error);
        return false;
    }
    QString pdt;
    if (!pdtNo.trimmed().isEmpty()) {
        pdt = billjson::storedCode(db, QStringLiteral("TF_Pdt"), QStringLiteral("PdtNo"), pdtNo);
        if (pdt.isEmpty()) {
            ShowMsg(billjson::kNoSuchDrug + pdtNo.trimmed(), trade::kKindErrorCaption, MsgIcon::Error);
            return false;
        }
    }
    return dm.autoCount(s, pdt) == TdmStore::AutoCount::Done;
}

} // namespace

void registerBillKinds()
{
    billkinds::add(trade::kind({kStoreInKind, kStoreInRight, &inOptions}, &TdmStore::storeIn));
    billkinds::add(trade::kind({kStoreOutKind, kStoreOutRight, &outOptions}, &TdmStore::storeOut));
    billkinds::Kind check = trade::kind({kStoreCheckKind, kStoreCheckRight, &checkOptions}, &TdmStore::storeCheck);
    check.autoCount = &autoCount;
    billkinds::add(check);
    billkinds::add(trade::kind({kStoreShiftKind, kStoreShiftRight, &shiftOptions}, &TdmStore::storeShift));
}

} // namespace stockbills
