#pragma once
// The approval command of a bill ("审核" / "反审"), one path for every kind:
//
//   1. BillAudit::ready   the operator's right 3 (the refusal shown), a bill shown, its unsaved
//                         changes saved; nothing more happens when any of these fails
//   2. the direction      from the bill's IsAudit as shown; with `wanted`, a bill already in that
//                         state is refused with a notice
//   3. the units          (UnitCheck::First) rows whose unit is not one of their drug's are named
//                         and refused before anything is posted
//   4. BillAudit::post    the guarded state change and the kind's steps (bills/Postings) in one
//                         transaction, the side steps under savepoints, the warnings after commit
//
// Anything but Done means nothing was posted.

#include "framework/BillDef.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace bills {

// When the rows' units are checked: by the posting, inside its transaction (the bills whose
// stock posting refuses them itself), or first, naming every such row before the transaction.
enum class UnitCheck { InPosting, First };

BillAudit::Result approve(BillSession& s, std::optional<bool> wanted = std::nullopt, UnitCheck units = UnitCheck::InPosting);

// Rows of the stored bill whose unit is not a unit of their drug: shown with their drugs and the
// refusal, true. The posting refuses them too, inside its transaction; asking first names them.
bool refuseUnknownUnits(const QSqlDatabase& db, const QString& itemTable, const QString& billNo);

} // namespace bills
