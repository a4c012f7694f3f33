#include "stock/bills/StoreKinds.h"

#include "core/MessageSink.h"
#include "core/Sql.h"
#include "stock/bills/udmStore.h"
#include "bills/CommandKinds.h"

namespace stockbills {

namespace {

// What the windows do not let anyone type is not taken from the input: the number of a new bill,
// the operator, the approval, the dates of a batch that leaves or is counted (read from stock),
// the count's unit, book quantity and price, the transfer's price (the cost price of the unit).
billjson::Options options(StoreBill k)
{
    billjson::Options o = bills::baseJsonOptions();
    o.ignoredItem << QStringLiteral("Agio");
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
        ShowMsg(billkinds::kNoSuchBill + billNo, bills::kKindErrorCaption, MsgIcon::Error);
        return false;
    }
    if (s.isAudited()) {
        ShowMsg(billjson::kBillLocked, bills::kKindErrorCaption, MsgIcon::Error);
        return false;
    }
    QString pdt;
    if (!pdtNo.trimmed().isEmpty()) {
        pdt = billjson::storedCode(db, QStringLiteral("TF_Pdt"), QStringLiteral("PdtNo"), pdtNo);
        if (pdt.isEmpty()) {
            ShowMsg(billjson::kNoSuchDrug + pdtNo.trimmed(), bills::kKindErrorCaption, MsgIcon::Error);
            return false;
        }
    }
    return dm.autoCount(s, pdt) == TdmStore::AutoCount::Done;
}

} // namespace

void registerBillKinds()
{
    billkinds::add(bills::kind({kStoreInKind, kStoreInRight, &inOptions}, &TdmStore::storeIn));
    billkinds::add(bills::kind({kStoreOutKind, kStoreOutRight, &outOptions}, &TdmStore::storeOut));
    billkinds::Kind check = bills::kind({kStoreCheckKind, kStoreCheckRight, &checkOptions}, &TdmStore::storeCheck);
    check.autoCount = &autoCount;
    billkinds::add(check);
    billkinds::add(bills::kind({kStoreShiftKind, kStoreShiftRight, &shiftOptions}, &TdmStore::storeShift));
}

} // namespace stockbills
