/*
 * Loads a party's licences and judges them against the licence groups the settings require.
 * ofOwner reads the TF_License rows of one owner kind and code. findings gets the required groups
 * from settings::licenseNeed and the held licences from ofOwner, and builds a display name for the
 * party. For each group that no held licence satisfies on the bill's day, it writes either a
 * missing-licence line or a line for each held licence saying why it fails. validOn is the date
 * test used for that judgement.
 */
#include "stock/LicenseRule.h"

#include "core/CodeLookup.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/Text.h"

namespace license {

bool validOn(const Licence& l, const QDate& day)
{
    // A null bound is open and both ends count, so a licence whose ValidTo is the bill's own day
    // is still valid.
    return (!l.validFrom.isValid() || l.validFrom <= day) && (!l.validTo.isValid() || day <= l.validTo);
}

QList<Licence> ofOwner(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo)
{
    QList<Licence> out;
    const QString code = ownerNo.trimmed();
    // An empty code returns nothing and runs no query.
    if (code.isEmpty())
        return out;
    // The LEFT JOIN orders by the kind catalogue's number. Kinds missing from the catalogue are
    // still returned and are sorted by name.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT L.OwnerKind, L.OwnerNo, L.LicenseKind, L.LicenseNo, L.Issuer, L.ValidFrom, L.ValidTo,"
                                           " L.FilePath, L.Memo FROM TF_License L LEFT JOIN TD_LicenseKind K"
                                           " ON K.LicenseKindName = L.LicenseKind WHERE L.OwnerKind = ? AND %1"
                                           " ORDER BY K.LicenseKindNo, L.LicenseKind")
                                .arg(Dialect::of(db).codeEquals(QStringLiteral("L.OwnerNo"))),
                            {ownerKind, code});
    while (q.next()) {
        Licence l;
        l.ownerKind = text(q, 0);
        l.ownerNo = text(q, 1);
        l.kind = text(q, 2);
        l.number = text(q, 3);
        l.issuer = text(q, 4);
        // A null column leaves the date null, and validOn treats a null date as an open bound.
        if (!q.value(5).isNull())
            l.validFrom = Dialect::readDate(q.value(5)).date();
        if (!q.value(6).isNull())
            l.validTo = Dialect::readDate(q.value(6)).date();
        l.filePath = text(q, 7);
        l.memo = text(q, 8);
        out << l;
    }
    return out;
}

QStringList findings(const QSqlDatabase& db, const settings::Controls& c, bool provider, const QString& partyNo,
                     const QDate& billDate)
{
    QString code = partyNo.trimmed();
    if (code.isEmpty())
        return {};
    // need is a list of groups, each holding alternative kinds. When nothing is required, there
    // are no findings and no further reads.
    const QList<QStringList> need = settings::licenseNeed(provider ? c.needProvider : c.needClient, settings::licenseKinds(db));
    if (need.isEmpty())
        return {};
    const QDate day = billDate.isValid() ? billDate : QDate::currentDate();
    const QString ownerKind = provider ? kProvider : kClient;
    const QList<Licence> held = ofOwner(db, ownerKind, code);
    // The full name, else the short one.
    const QVariantMap row = lookup::rowOf(db, provider ? lookup::Coded::Provider : lookup::Coded::Client, code);
    // The typed code is replaced by the stored spelling when the party is found; otherwise the
    // trimmed typed code is kept.
    if (const QString stored = sql::value(row, provider ? QStringLiteral("ProviderNo") : QStringLiteral("ClientNo")).toString();
        !stored.isEmpty())
        code = stored;
    QString name = sql::value(row, QStringLiteral("FullName")).toString().trimmed();
    if (name.isEmpty())
        name = sql::value(row, QStringLiteral("ShortName")).toString().trimmed();
    // Example: customer C01 with no name on record gives "客户C01".
    const QString party = ownerKind + code + (name.isEmpty() ? QString() : QLatin1Char('(') + name + QLatin1Char(')'));
    auto named = [&](const Licence& l) {
        return party + QStringLiteral("的") + l.kind
            + (l.number.trimmed().isEmpty() ? QString() : QStringLiteral("(编号") + l.number.trimmed() + QLatin1Char(')'));
    };
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");

    QStringList out;
    for (const QStringList& kinds : need) {
        QList<Licence> found;
        bool fulfilled = false;
        // The loop collects every held licence of any kind in the group. The group is fulfilled as
        // soon as any one of them is valid on the day.
        for (const QString& kind : kinds)
            for (const Licence& l : held)
                if (l.kind.trimmed() == kind) {
                    found << l;
                    fulfilled = fulfilled || validOn(l, day);
                }
        if (fulfilled)
            continue;
        // When none of the group's kinds is held, one line lists the alternatives joined by "或".
        if (found.isEmpty()) {
            out << party + QStringLiteral("缺少证照: ") + kinds.join(QStringLiteral("或")) + QLatin1Char('!');
            continue;
        }
        // Every licence that could have fulfilled the group, with why it does not.
        for (const Licence& l : found) {
            // A licence that failed validOn without having expired must start after the day, so
            // the else branch gives the start date.
            if (l.validTo.isValid() && l.validTo < day)
                out << named(l) + QStringLiteral("已于") + l.validTo.toString(dateFormat) + QStringLiteral("过期!");
            else
                out << named(l) + QStringLiteral("自") + l.validFrom.toString(dateFormat) + QStringLiteral("起才生效!");
        }
    }
    return out;
}

} // namespace license
