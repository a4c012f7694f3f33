#pragma once
// The print of a master list as its window prints it: the list's stored column layout (else the
// built-in one), every record with a code, under the kind's print title and "编制单位：".

#include "masterdata/MasterKinds.h"
#include "printing/GridPrint.h"

namespace md {

// Throws DbError.
printing::GridPrint listPrint(const QSqlDatabase& db, Kind kind);

} // namespace md
