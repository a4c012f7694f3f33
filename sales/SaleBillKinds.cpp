#include "sales/SaleBillKinds.h"

#include "core/BillKinds.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "sales/udmSale.h"

#include <QJsonArray>

namespace sales {

namespace {

const QString kErrorCaption = QStringLiteral("错误");
const QString kNoSuchDelivery = QStringLiteral("销售单不存在或未审核，或不是该客户的、没有该药品: ");

billjson::Options common()
{
    billjson::Options o;
    // What the window does not let anyone type: the number comes from the rule, the operator
    // from the login, the approval from the approval command, the cost from the approval (or
    // from the delivery a row was copied from).
    o.ignoredHeader = {QStringLiteral("ID"), QStringLiteral("IsAudit"), QStringLiteral("OperAcc"), QStringLiteral("Sel")};
    o.ignoredItem = {QStringLiteral("ID"), QStringLiteral("BillNo"), QStringLiteral("Cost")};
    o.references = {{QStringLiteral("ClientNo"), QStringLiteral("TF_Client"), QStringLiteral("ClientNo"), QStringLiteral("客户不存在: ")},
                    {QStringLiteral("EmpNo"), QStringLiteral("TF_Emp"), QStringLiteral("EmpNo"), QStringLiteral("业务员不存在: ")}};
    o.unitOfDrug = [](const QSqlDatabase& db, const QString& pdtNo, const QString& unit) {
        return sql::hasRows(db,
                            QStringLiteral("SELECT PdtNo FROM v_Pdt_Unit WHERE PdtNo=? AND UPPER(TRIM(UnitName))=UPPER(TRIM(?))"),
                            {pdtNo, unit});
    };
    o.openBill = [](BillSession& s, const QString& no) { return billfamily::openBill(s, no); };
    o.openNew = [](BillSession& s) { billfamily::openNew(s); };
    return o;
}

billjson::Reference payMode()
{
    return {QStringLiteral("PayModeNo"), QStringLiteral("TD_PayMode"), QStringLiteral("PayModeNo"), QStringLiteral("结算方式不存在: ")};
}

QJsonValue member(const QJsonObject& o, const QString& column)
{
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return QJsonValue(QJsonValue::Undefined);
}

// A header value that the window picks from a fixed list must be one of the list's.
bool choiceOk(const QJsonObject& bill, const QString& column, const billfamily::Choices* list)
{
    if (!list)
        return true;
    const QJsonValue v = member(bill.value(QLatin1String("header")).toObject(), column);
    if (v.isUndefined() || billfamily::isChoice(*list, v.toVariant()))
        return true;
    ShowMsg(billjson::kBadValue + column, kErrorCaption, MsgIcon::Error);
    return false;
}

// A return row that names a delivery is a copy of that delivery's row: the window only makes
// such rows from an approved delivery of the bill's customer, and takes the row's cost from it.
// The same holds here, so a delivery number cannot bring in a cost from anywhere else.
bool deliveriesOk(const QSqlDatabase& db, const QJsonObject& bill)
{
    const QJsonValue items = bill.value(QLatin1String("items"));
    if (!items.isArray())
        return true;
    const QJsonObject header = bill.value(QLatin1String("header")).toObject();
    QString client = member(header, QStringLiteral("ClientNo")).toVariant().toString().trimmed();
    if (client.isEmpty()) {
        const QString billNo = member(header, QStringLiteral("BillNo")).toVariant().toString().trimmed();
        if (!billNo.isEmpty())
            client = sql::scalar(db, QStringLiteral("SELECT ClientNo FROM T_Sale_Back WHERE BillNo=?"), {billNo}).toString();
    }
    for (const QJsonValue& row : items.toArray()) {
        const QJsonObject r = row.toObject();
        const QString pick = member(r, QStringLiteral("PickBillNo")).toVariant().toString().trimmed();
        if (pick.isEmpty())
            continue;
        const QString pdt = member(r, QStringLiteral("PdtNo")).toVariant().toString().trimmed();
        if (!sql::hasRows(db,
                          QStringLiteral("SELECT A.ID FROM T_Sale_Pick A INNER JOIN T_Sale_PickItem B ON B.BillNo=A.BillNo "
                                         "WHERE A.BillNo=? AND A.IsAudit<>0 AND UPPER(A.ClientNo)=UPPER(?) "
                                         "AND UPPER(B.PdtNo)=UPPER(?) AND B.Cost IS NOT NULL"),
                          {pick, client, pdt})) {
            ShowMsg(kNoSuchDelivery + pick, kErrorCaption, MsgIcon::Error);
            return false;
        }
    }
    return true;
}

billkinds::Kind kind(const QString& name, int right, BillSession& (TdmSale::*session)(), billjson::Options (*options)(),
                     const QString& choiceColumn, const billfamily::Choices* choices)
{
    billkinds::Kind k;
    k.name = name;
    k.right = right;
    k.save = [=](const QSqlDatabase& db, const QJsonObject& bill) -> std::optional<QString> {
        if (!choiceOk(bill, choiceColumn, choices))
            return std::nullopt;
        if (name == kSaleBackKind && !deliveriesOk(db, bill))
            return std::nullopt;
        TdmSale dm(db);
        return billjson::save((dm.*session)(), bill, options());
    };
    k.audit = [=](const QSqlDatabase& db, const QString& billNo, bool approve) {
        TdmSale dm(db);
        BillSession& s = (dm.*session)();
        if (!billfamily::openBill(s, billNo)) {
            ShowMsg(billkinds::kNoSuchBill + billNo, kErrorCaption, MsgIcon::Error);
            return false;
        }
        return dm.audit(s, approve) == BillAudit::Result::Done;
    };
    k.show = [=](const QSqlDatabase& db, const QString& billNo) -> std::optional<QJsonObject> {
        TdmSale dm(db);
        BillSession& s = (dm.*session)();
        if (!billfamily::openBill(s, billNo))
            return std::nullopt;
        return billjson::show(s);
    };
    return k;
}

} // namespace

billjson::Options saleOrderJsonOptions()
{
    billjson::Options o = common();
    o.references << payMode();
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName")};
    return o;
}

billjson::Options salePickJsonOptions()
{
    billjson::Options o = common();
    o.references << payMode();
    // The drug proposes its first-expiring batch; a given batch replaces it.
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("BatchNo")};
    return o;
}

billjson::Options saleBackJsonOptions()
{
    billjson::Options o = common();
    // The delivery number after drug and unit: it brings the delivery's cost for that unit.
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("BatchNo"), QStringLiteral("PickBillNo")};
    return o;
}

void registerBillKinds()
{
    billkinds::add(kind(kSaleOrderKind, kSaleOrderRight, &TdmSale::saleOrder, &saleOrderJsonOptions, QStringLiteral("IsStop"),
                        &billfamily::stopChoices()));
    billkinds::add(kind(kSalePickKind, kSalePickRight, &TdmSale::salePick, &salePickJsonOptions, QString(), nullptr));
    billkinds::add(kind(kSaleBackKind, kSaleBackRight, &TdmSale::saleBack, &saleBackJsonOptions, QStringLiteral("RefundMode"),
                        &billfamily::saleRefundChoices()));
}

} // namespace sales
