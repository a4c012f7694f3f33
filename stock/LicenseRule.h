#pragma once
// Licences of suppliers, customers and drugs (TF_License) and the rule that a party's bills need
// the licence kinds the settings require, valid on the bill's date.
//
// A requirement is written as the settings keep it (settings::licenseNeed): groups separated by
// commas, each group one or more kinds separated by slashes, any one of which will do
// ("药品经营许可证/药品生产许可证,营业执照": a trading or a manufacturing licence, and a business licence). A licence counts
// from ValidFrom (none: always) through ValidTo, that day included (none: without end).

#include "core/Settings.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace license {

// The owner kinds as TF_License.OwnerKind stores them.
inline const QString kProvider = QStringLiteral("供应商");
inline const QString kClient = QStringLiteral("客户");
inline const QString kDrug = QStringLiteral("药品");

struct Licence {
    QString ownerKind, ownerNo, kind, number, issuer;
    QDate validFrom, validTo;   // null: not given
    QString filePath, memo;
    bool operator==(const Licence&) const = default;
};

// Whether the licence is valid on the day.
bool validOn(const Licence& l, const QDate& day);

// The owner's licences by kind (the owner's code compared regardless of letter case).
QList<Licence> ofOwner(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo);

// The findings for a party of the bill's side on the bill's date: each required kind missing or
// expired, named with the party and the licence. provider: a supplier, else a customer. An
// empty party or an empty requirement has none.
QStringList findings(const QSqlDatabase& db, const settings::Controls& c, bool provider, const QString& partyNo,
                     const QDate& billDate);

} // namespace license
