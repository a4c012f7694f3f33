#pragma once
// The bills as kinds of the command line (core/BillKinds): each kind is a row (name, right, the
// module's session, the JSON options, a header column chosen from a fixed list, an extra check of
// the input), turned into save/audit/show by one template.

#include "bills/BillFamily.h"
#include "bills/BillJson.h"
#include "core/BillKinds.h"
#include "core/MessageSink.h"

#include <QJsonObject>
#include <functional>

namespace bills {

// What every bill's input starts from: the number, operator and approval are not typed; a row's
// unit must be one of its drug's; bills are opened through the family. The caller adds its
// references (party, clerk, stores) and its own ignored columns.
billjson::Options baseJsonOptions();

// A header value that the window picks from a fixed list must be one of the list's (shown
// otherwise). No list: anything passes.
bool choiceOk(const QJsonObject& bill, const QString& column, const billfamily::Choices* list);

struct KindRow {
    using Check = std::function<bool(const QSqlDatabase&, const QJsonObject&)>;
    KindRow(QString name, int right, billjson::Options (*options)(), QString choiceColumn = QString(),
            const billfamily::Choices* choices = nullptr, Check check = Check())
        : name(std::move(name)), right(right), options(options), choiceColumn(std::move(choiceColumn)), choices(choices),
          check(std::move(check))
    {
    }
    QString name;
    int right = 0;
    billjson::Options (*options)() = nullptr;
    QString choiceColumn;
    const billfamily::Choices* choices = nullptr;
    // A further check of the input before anything is filled; shows its own refusal.
    Check check;
};

inline const QString kKindErrorCaption = QStringLiteral("错误");

// The kind of a row, run on a fresh data module of the bill for every call.
template <class Module>
billkinds::Kind kind(const KindRow& row, BillSession& (Module::*session)())
{
    billkinds::Kind k;
    k.name = row.name;
    k.right = row.right;
    k.save = [row, session](const QSqlDatabase& db, const QJsonObject& bill) -> std::optional<QString> {
        if (!choiceOk(bill, row.choiceColumn, row.choices))
            return std::nullopt;
        if (row.check && !row.check(db, bill))
            return std::nullopt;
        Module dm(db);
        return billjson::save((dm.*session)(), bill, row.options());
    };
    k.audit = [session](const QSqlDatabase& db, const QString& billNo, bool approve) {
        Module dm(db);
        BillSession& s = (dm.*session)();
        if (!billfamily::openBill(s, billNo)) {
            ShowMsg(billkinds::kNoSuchBill + billNo, kKindErrorCaption, MsgIcon::Error);
            return false;
        }
        return dm.audit(s, approve) == BillAudit::Result::Done;
    };
    k.show = [session](const QSqlDatabase& db, const QString& billNo) -> std::optional<QJsonObject> {
        Module dm(db);
        BillSession& s = (dm.*session)();
        if (!billfamily::openBill(s, billNo))
            return std::nullopt;
        return billjson::show(s);
    };
    return k;
}

} // namespace bills
