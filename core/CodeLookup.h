#pragma once
// Reads of the master data by code: a supplier or client, an employee, a store, a pay mode, a
// drug by its code or its help code, and one unit of a drug. Each is written once here, in the
// form the code indexes serve: Dialect::codeEquals compares ignoring letter case the way the
// unique code indexes key their rows (COLLATE NOCASE on SQLite, UPPER() on PostgreSQL), so every
// read is one index seek on both engines instead of a pass over the whole table.
//
// A code is bound as a value: quotes, % and _ in it are taken literally. Blanks around the given
// code do not count (codes are stored trimmed); an empty code finds nothing.

#include "core/Money.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

#include <optional>

namespace lookup {

// The master tables read by their code.
enum class Coded {
    Provider,   // TF_Provider by ProviderNo, named by FullName
    Client,     // TF_Client by ClientNo, named by FullName
    Emp,        // TF_Emp by EmpNo, named by EmpName
    Store,      // TF_Store by StoreNo, named by StoreName
    PayMode,    // TD_PayMode by PayModeNo, named by PayModeName
    Drug,       // TF_Pdt by PdtNo, named by PdtName
};

// The code as the row stores it ("a01" finds "A01"); empty when no row has the code.
QString storedCode(const QSqlDatabase& db, Coded kind, const QString& code);
// The row's name column (see Coded), trimmed; empty when no row has the code.
QString nameOf(const QSqlDatabase& db, Coded kind, const QString& code);
// The whole row; empty when no row has the code. Read the values with sql::value (PostgreSQL
// gives the column names in lower case).
QVariantMap rowOf(const QSqlDatabase& db, Coded kind, const QString& code);

// The codes of the drugs whose help code is the given one, ignoring letter case, in code order
// (several drugs may share a help code).
QStringList drugsByHelpCode(const QSqlDatabase& db, const QString& helpCode);

// One unit of a drug as v_Pdt_Unit lists it: the drug's own unit (rate 1 and the drug's prices)
// or one of its further units.
struct DrugUnit {
    QString unitName;   // as stored
    double rate = 1.0;  // how many of this unit make one base unit
    Money salePrice1;
    Money salePrice2;
    Money salePrice3;
    Money salePrice4;
    Money buyPrice;
    // A price by its column name (SalePrice1 … SalePrice4, BuyPrice, any letter case); zero for
    // any other name.
    Money price(QStringView column) const;
};
// The unit of the drug (its stored code, compared exactly) named unitName, compared ignoring
// letter case and blanks around it; none when the drug has no such unit.
std::optional<DrugUnit> drugUnit(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName);

} // namespace lookup
