#include "purchase/BuyBillKinds.h"

#include "core/BillKinds.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "purchase/BuyOrderBackKinds.h"
#include "purchase/udmBuy.h"

namespace purchase {

namespace {
const QString kErrorCaption = QStringLiteral("错误");
}

billjson::Options buyPickJsonOptions()
{
    billjson::Options o;
    // What the window does not let anyone type: the number comes from the rule, the operator
    // from the login, the approval from the approval command.
    o.ignoredHeader = {QStringLiteral("ID"), QStringLiteral("IsAudit"), QStringLiteral("OperAcc"), QStringLiteral("Sel")};
    o.ignoredItem = {QStringLiteral("ID"), QStringLiteral("BillNo")};
    o.references = {{QStringLiteral("ProviderNo"), QStringLiteral("TF_Provider"), QStringLiteral("ProviderNo"),
                     QStringLiteral("供应商不存在: ")},
                    {QStringLiteral("EmpNo"), QStringLiteral("TF_Emp"), QStringLiteral("EmpNo"), QStringLiteral("业务员不存在: ")},
                    {QStringLiteral("EmpNo_Check"), QStringLiteral("TF_Emp"), QStringLiteral("EmpNo"),
                     QStringLiteral("验收人不存在: ")},
                    {QStringLiteral("PayModeNo"), QStringLiteral("TD_PayMode"), QStringLiteral("PayModeNo"),
                     QStringLiteral("结算方式不存在: ")}};
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("BatchNo")};
    o.unitOfDrug = [](const QSqlDatabase& db, const QString& pdtNo, const QString& unit) {
        return sql::hasRows(db,
                            QStringLiteral("SELECT PdtNo FROM v_Pdt_Unit WHERE PdtNo=? AND UPPER(TRIM(UnitName))=UPPER(TRIM(?))"),
                            {pdtNo, unit});
    };
    o.openBill = [](BillSession& s, const QString& no) { return TdmBuy::openBill(s, no); };
    o.openNew = [](BillSession& s) { TdmBuy::openNew(s); };
    return o;
}

void registerBillKinds()
{
    billkinds::Kind k;
    k.name = kBuyPickKind;
    k.right = kBuyPickRight;
    k.save = [](const QSqlDatabase& db, const QJsonObject& bill) -> std::optional<QString> {
        TdmBuy dm(db);
        return billjson::save(dm.buyPick(), bill, buyPickJsonOptions());
    };
    k.audit = [](const QSqlDatabase& db, const QString& billNo, bool approve) {
        TdmBuy dm(db);
        BillSession& s = dm.buyPick();
        if (!TdmBuy::openBill(s, billNo)) {
            ShowMsg(billkinds::kNoSuchBill + billNo, kErrorCaption, MsgIcon::Error);
            return false;
        }
        return dm.audit(s, approve) == BillAudit::Result::Done;
    };
    k.show = [](const QSqlDatabase& db, const QString& billNo) -> std::optional<QJsonObject> {
        TdmBuy dm(db);
        BillSession& s = dm.buyPick();
        if (!TdmBuy::openBill(s, billNo))
            return std::nullopt;
        return billjson::show(s);
    };
    billkinds::add(k);
    registerOrderBackKinds();
}

} // namespace purchase
