#include "sales/SaleBillKinds.h"

#include "core/BillKinds.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "sales/udmSale.h"
#include "sales/udmSaleHis.h"
#include "trade/PayBill.h"
#include "trade/TradeKinds.h"

#include <QJsonArray>

namespace sales {

namespace {

const QString kNoSuchDelivery = QStringLiteral("销售单不存在或未审核，或不是该客户的、没有该药品: ");

billjson::Options common()
{
    // The cost comes from the approval (or from the delivery a row was copied from).
    billjson::Options o = trade::jsonOptions(trade::saleSide());
    o.ignoredHeader << QStringLiteral("Sel");
    o.ignoredItem << QStringLiteral("Cost");
    return o;
}

QJsonValue member(const QJsonObject& o, const QString& column)
{
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return QJsonValue(QJsonValue::Undefined);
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
    const Dialect dialect = Dialect::of(db);
    const QString delivered = QStringLiteral("SELECT A.ID FROM T_Sale_Pick A INNER JOIN T_Sale_PickItem B ON B.BillNo=A.BillNo "
                                             "WHERE A.BillNo=? AND A.IsAudit<>0 AND %1 AND %2 AND B.Cost IS NOT NULL")
                                  .arg(dialect.codeEquals(QStringLiteral("A.ClientNo")), dialect.codeEquals(QStringLiteral("B.PdtNo")));
    for (const QJsonValue& row : items.toArray()) {
        const QJsonObject r = row.toObject();
        const QString pick = member(r, QStringLiteral("PickBillNo")).toVariant().toString().trimmed();
        if (pick.isEmpty())
            continue;
        const QString pdt = member(r, QStringLiteral("PdtNo")).toVariant().toString().trimmed();
        if (!sql::hasRows(db, delivered,
                          {pick, client, pdt})) {
            ShowMsg(kNoSuchDelivery + pick, bills::kKindErrorCaption, MsgIcon::Error);
            return false;
        }
    }
    return true;
}

} // namespace

billjson::Options saleOrderJsonOptions()
{
    billjson::Options o = common();
    o.references << trade::payModeReference();
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName")};
    return o;
}

billjson::Options salePickJsonOptions()
{
    billjson::Options o = common();
    o.references << trade::payModeReference();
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

billjson::Options saleHisJsonOptions()
{
    // No customer and no clerk: nothing to look up beyond the store the checks look for.
    billjson::Options o = trade::jsonOptions(trade::clinicSide());
    o.references.clear();
    o.ignoredItem << QStringLiteral("Cost");
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("BatchNo")};
    return o;
}

void registerBillKinds()
{
    billkinds::add(bills::kind({kSaleOrderKind, kSaleOrderRight, &saleOrderJsonOptions,
                                QStringLiteral("IsStop"), &billfamily::stopChoices()},
                               &TdmSale::saleOrder));
    billkinds::add(bills::kind({kSalePickKind, kSalePickRight, &salePickJsonOptions}, &TdmSale::salePick));
    billkinds::add(bills::kind({kSaleBackKind, kSaleBackRight, &saleBackJsonOptions,
                                QStringLiteral("RefundMode"), &billfamily::saleRefundChoices(),
                                &deliveriesOk},
                               &TdmSale::saleBack));
    // The clinic sale needs no right of its own (approval still needs right 3).
    billkinds::add(bills::kind({kSaleHisKind, 0, &saleHisJsonOptions}, &TdmSaleHis::saleHis));
    paybill::registerKinds(trade::saleSide());
}

} // namespace sales
