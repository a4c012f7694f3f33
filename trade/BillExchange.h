#pragma once
// Bill exchange files: one purchase receipt or sales delivery carried between installations
// as a small SQLite file. Every file is a copy of an empty template this program makes, with
// the exchanged tables in the columns of the business database.
//
// Reading trusts nothing in the file: it is opened read-only, only the exchanged tables are
// read (anything else in it is ignored), only known columns are taken, and every value goes
// into the bill through the bill's own typed fields, never into SQL text.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace exchange {

// The tables of an exchange file, emptied before a bill is written into it.
const QStringList& tables();

// Makes the empty template at path when there is none (or the file there is no template);
// throws DbError when it cannot.
void ensureTemplate(const QString& path);

// Writes one stored bill (its header row and item rows, every column but ID) into a new
// exchange file at path, copied from the template (made first when missing; with an empty
// template path the file is made directly). An existing file at path is replaced. Throws DbError.
void writeBill(const QSqlDatabase& db, const QString& headerTable, const QString& itemTable, const QString& billNo,
               const QString& templatePath, const QString& path);

struct Bill {
    enum class Kind { None, BuyPick, SaleDelivery };
    Kind kind = Kind::None;
    QVariantMap header;        // canonical column -> value, only the columns an import takes
    QList<QVariantMap> items;  // likewise, in the file's order
};

// The bill a file carries: a purchase receipt when its receipt table has a row, else a sales
// delivery when its delivery table has one, else none. Throws DbError when the file cannot be
// opened or is no exchange file.
Bill readBill(const QString& path);

// The header and item columns taken from each kind of file.
const QStringList& buyPickHeaderColumns();
const QStringList& buyPickItemColumns();
const QStringList& saleDeliveryHeaderColumns();
const QStringList& saleDeliveryItemColumns();

} // namespace exchange
