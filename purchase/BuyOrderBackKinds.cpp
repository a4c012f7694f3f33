#include "purchase/BuyOrderBackKinds.h"

#include "core/BillKinds.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "purchase/udmBuyBack.h"
#include "purchase/udmBuyOrder.h"

#include <QJsonArray>

namespace purchase {

namespace {

const QString kErrorCaption = QStringLiteral("错误");

bool unitOfDrug(const QSqlDatabase& db, const QString& pdtNo, const QString& unit)
{
    return sql::hasRows(db, QStringLiteral("SELECT PdtNo FROM v_Pdt_Unit WHERE PdtNo=? AND UPPER(TRIM(UnitName))=UPPER(TRIM(?))"),
                        {pdtNo, unit});
}

billjson::Options common()
{
    billjson::Options o;
    // What the window does not let anyone type: the number comes from the rule, the operator
    // from the login, the approval from the approval command.
    o.ignoredHeader = {QStringLiteral("ID"), QStringLiteral("IsAudit"), QStringLiteral("OperAcc")};
    o.ignoredItem = {QStringLiteral("ID"), QStringLiteral("BillNo")};
    o.references = {{QStringLiteral("ProviderNo"), QStringLiteral("TF_Provider"), QStringLiteral("ProviderNo"),
                     QStringLiteral("供应商不存在: ")},
                    {QStringLiteral("EmpNo"), QStringLiteral("TF_Emp"), QStringLiteral("EmpNo"), QStringLiteral("业务员不存在: ")}};
    o.unitOfDrug = unitOfDrug;
    o.openBill = [](BillSession& s, const QString& no) { return billfamily::openBill(s, no); };
    o.openNew = [](BillSession& s) { billfamily::openNew(s); };
    return o;
}

// A header value that the window picks from a fixed list must be one of the list's.
bool choiceOk(const QJsonObject& bill, const QString& column, const billfamily::Choices& list)
{
    const QJsonObject h = bill.value(QLatin1String("header")).toObject();
    for (auto it = h.constBegin(); it != h.constEnd(); ++it) {
        if (it.key().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (!billfamily::isChoice(list, it.value().toVariant())) {
            ShowMsg(billjson::kBadValue + it.key(), kErrorCaption, MsgIcon::Error);
            return false;
        }
    }
    return true;
}

template <class Module>
billkinds::Kind kind(const QString& name, int right, BillSession& (Module::*session)(), billjson::Options (*options)(),
                     const QString& choiceColumn, const billfamily::Choices& choices)
{
    billkinds::Kind k;
    k.name = name;
    k.right = right;
    k.save = [=](const QSqlDatabase& db, const QJsonObject& bill) -> std::optional<QString> {
        if (!choiceOk(bill, choiceColumn, choices))
            return std::nullopt;
        Module dm(db);
        return billjson::save((dm.*session)(), bill, options());
    };
    k.audit = [=](const QSqlDatabase& db, const QString& billNo, bool approve) {
        Module dm(db);
        BillSession& s = (dm.*session)();
        if (!billfamily::openBill(s, billNo)) {
            ShowMsg(billkinds::kNoSuchBill + billNo, kErrorCaption, MsgIcon::Error);
            return false;
        }
        return dm.audit(s, approve) == BillAudit::Result::Done;
    };
    k.show = [=](const QSqlDatabase& db, const QString& billNo) -> std::optional<QJsonObject> {
        Module dm(db);
        BillSession& s = (dm.*session)();
        if (!billfamily::openBill(s, billNo))
            return std::nullopt;
        return billjson::show(s);
    };
    return k;
}

} // namespace

billjson::Options buyOrderJsonOptions()
{
    billjson::Options o = common();
    o.references << billjson::Reference{QStringLiteral("PayModeNo"), QStringLiteral("TD_PayMode"), QStringLiteral("PayModeNo"),
                                        QStringLiteral("结算方式不存在: ")};
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName")};
    return o;
}

billjson::Options buyBackJsonOptions()
{
    billjson::Options o = common();
    o.itemOrder = {QStringLiteral("PdtNo"), QStringLiteral("UnitName"), QStringLiteral("BatchNo")};
    return o;
}

void registerOrderBackKinds()
{
    billkinds::add(kind<TdmBuyOrder>(kBuyOrderKind, kBuyOrderRight, &TdmBuyOrder::buyOrder, &buyOrderJsonOptions,
                                     QStringLiteral("IsStop"), billfamily::stopChoices()));
    billkinds::add(kind<TdmBuyBack>(kBuyBackKind, kBuyBackRight, &TdmBuyBack::buyBack, &buyBackJsonOptions,
                                    QStringLiteral("RefundMode"), billfamily::buyRefundChoices()));
}

} // namespace purchase
