/*
 * Runs the quality controls that apply to one bill kind and collects all their findings. The
 * licence check reads the party and the bill date from the bill's header. The first-business and
 * ephedrine checks work from the bill number. check turns any findings into a single
 * BusinessError, one finding per line.
 */
#include "stock/QualityRule.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Settings.h"
#include "core/Sql.h"
#include "stock/EphedrineRule.h"
#include "stock/FirstBusiness.h"
#include "stock/LicenseRule.h"

namespace quality {

namespace {
bool licensed(const bills::BillKind& k)
{
    using bills::Role;
    // Any bill with a side that is an order, a delivery or a return.
    return k.side != bills::Side::None && (k.role == Role::Order || k.role == Role::Pick || k.role == Role::Back);
}
bool firstBusiness(const bills::BillKind& k)
{
    return k.side == bills::Side::Buy && (k.role == bills::Role::Order || k.role == bills::Role::Pick);
}
bool ephedrineLimited(const bills::BillKind& k) { return k.side == bills::Side::Sell && k.role == bills::Role::Pick; }
} // namespace

QStringList findings(const QSqlDatabase& db, const bills::BillKind& kind, const QString& billNo)
{
    // Kinds that no control covers return here without reading the settings.
    if (!licensed(kind) && !firstBusiness(kind) && !ephedrineLimited(kind))
        return {};
    const settings::Controls c = settings::controls(db);
    QStringList out;
    // A kind with no party column, or a bill with no header row, adds no licence findings.
    if (c.licenseCheck && licensed(kind) && !kind.party.isEmpty()) {
        const QList<QVariantMap> head =
            sql::rows(db, QStringLiteral("SELECT %1, BillDate FROM %2 WHERE BillNo=?").arg(kind.party, kind.header), {billNo});
        if (!head.isEmpty())
            out << license::findings(db, c, kind.side == bills::Side::Buy, sql::value(head.first(), kind.party).toString(),
                                     Dialect::readDate(sql::value(head.first(), QStringLiteral("BillDate"))).date());
    }
    if (c.firstCheck && firstBusiness(kind))
        out << firstbusiness::findings(db, kind.header, kind.items, billNo);
    // No setting is checked here; deliveryFindings decides whether the limit applies.
    if (ephedrineLimited(kind))
        out << ephedrine::deliveryFindings(db, c, billNo);
    return out;
}

void check(const QSqlDatabase& db, const bills::BillKind& kind, const QString& billNo)
{
    const QStringList f = findings(db, kind, billNo);
    if (!f.isEmpty())
        throw BusinessError(f.join(QLatin1Char('\n')));
}

} // namespace quality
