#include "bills/CommandKinds.h"

#include "core/CodeLookup.h"

namespace bills {

billjson::Options baseJsonOptions()
{
    billjson::Options o;
    // What the window does not let anyone type: the number comes from the rule, the operator
    // from the login, the approval from the approval command.
    o.ignoredHeader = {QStringLiteral("ID"), QStringLiteral("IsAudit"), QStringLiteral("OperAcc")};
    o.ignoredItem = {QStringLiteral("ID"), QStringLiteral("BillNo")};
    o.unitOfDrug = [](const QSqlDatabase& db, const QString& pdtNo, const QString& unit) {
        return lookup::drugUnit(db, pdtNo, unit).has_value();
    };
    o.openBill = [](BillSession& s, const QString& no) { return billfamily::openBill(s, no); };
    o.openNew = [](BillSession& s) { billfamily::openNew(s); };
    return o;
}

bool choiceOk(const QJsonObject& bill, const QString& column, const billfamily::Choices* list)
{
    if (!list)
        return true;
    const QJsonObject h = bill.value(QLatin1String("header")).toObject();
    for (auto it = h.constBegin(); it != h.constEnd(); ++it) {
        if (it.key().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (!billfamily::isChoice(*list, it.value().toVariant())) {
            ShowMsg(billjson::kBadValue + it.key(), kKindErrorCaption, MsgIcon::Error);
            return false;
        }
    }
    return true;
}

} // namespace bills
