#pragma once
// Starts the system data module on a scratch database of either engine, as a workstation would.

#include "core/udmSys.h"
#include "tests/support/DbTest.h"

#include <memory>

namespace medi::test {
// For PostgreSQL the workstation settings in folder/inf.db are pointed at the scratch database
// first. Each call gets its own connection names, so two "workstations" can run side by side.
std::unique_ptr<TdmSys> startSys(const ScratchDatabase& db, const QString& folder, Program program = Program::Ledger,
                                 const QString& workstationFolder = QString());
}
