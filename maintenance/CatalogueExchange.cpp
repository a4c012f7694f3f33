/*
 * Exports the drug catalogue (the class, drug and unit tables) from the books into a new .dbb
 * file, and merges such a file back into the books. Export copies every non-Auto column, with
 * stock and price columns zeroed and dates and money normalised for SQLite. Import opens the file
 * read-only, checks its integrity and that each table has the expected columns, then merges
 * classes, drugs and units in that order inside one writing transaction on the books. Units are
 * only added for drugs the drug merge recorded, so the drug merge must run before the unit pass.
 * Both operations need right 2 and report failures as BusinessError.
 */
#include "maintenance/CatalogueExchange.h"

#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/FieldRules.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "maintenance/DbbFile.h"

#include <QFileInfo>

namespace exchange {

namespace {

// The order matters: Import takes units only for drugs already merged from TF_Pdt, and Export
// reports progress by each table's index in this list.
const QStringList kTables{QStringLiteral("TDT_PdtCls"), QStringLiteral("TF_Pdt"), QStringLiteral("TF_PdtUnit")};

// Matches every column whose name contains Price plus the three stock columns; Export zeroes these
// and Import never overwrites them on an existing drug.
bool isStockOrPrice(const QString& column)
{
    return column.contains(QLatin1String("Price")) || column == QLatin1String("Quantity") || column == QLatin1String("Cost")
        || column == QLatin1String("Amount");
}

// Auto columns are left out so that inserts let the target assign them; the schema order returned
// here is the column order both SELECT and INSERT use.
QStringList columnsOf(const QString& table)
{
    QStringList out;
    for (const auto& c : schema::findTable(table)->columns)
        if (c.type != schema::ColType::Auto)
            out << c.name;
    return out;
}

// Appends the DbError detail after the message when there is one; only the log gets it, while the
// user sees the fixed BusinessError text.
void log(const char* where, const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    failure::log(QString::fromLatin1(where), QString::fromUtf8(e.what()) + (db ? QStringLiteral(": ") + db->detail() : QString()));
}

// A file row's values checked against the column rules, converted for the books' engine.
QVariantMap checkedRow(const QSqlQuery& q, const QString& table, schema::Engine engine)
{
    QVariantMap row;
    for (const auto& c : schema::findTable(table)->columns) {
        if (c.type == schema::ColType::Auto)
            continue;
        QVariant v = q.value(c.name);
        // Text is trimmed and null text becomes an empty string, dates are rewritten in the books'
        // engine form, and any other null non-date value becomes 0.
        if (c.type == schema::ColType::Text || c.type == schema::ColType::Memo)
            v = v.isNull() ? QString() : v.toString().trimmed();
        else if (c.type == schema::ColType::DateTime)
            v = Dialect(engine).dateValue(Dialect::readDate(v));
        else if (v.isNull())
            v = 0;
        // A value a column rule refuses aborts the whole import with the rule's own message, since
        // Import rethrows BusinessError unchanged.
        if (const auto refusal = fieldrules::checkColumn(c, v))
            throw BusinessError(*refusal);
        row[c.name] = v;
    }
    return row;
}

QVariantList valuesOf(const QVariantMap& row, const QStringList& columns)
{
    QVariantList out;
    for (const QString& c : columns)
        out << row.value(c);
    return out;
}

// The stored key of a code typed in any case; empty when there is none.
QString storedKey(const QSqlDatabase& db, const QString& table, const QString& key, const QString& code)
{
    // The books' spelling of the key is returned, so callers update and link by the stored key
    // rather than the file's.
    return sql::scalar(db, QStringLiteral("SELECT %2 FROM %1 WHERE %3").arg(table, key, Dialect::of(db).codeEquals(key)), {code}).toString();
}

// Whether the drug has stock or rows on any bill: its base unit then stays.
bool drugInUse(const QSqlDatabase& db, const QString& pdtNo)
{
    // Non-zero stock on the drug itself or in TF_PdtStockItem counts as use.
    if (sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Pdt WHERE PdtNo=? AND Quantity<>0"), {pdtNo})
        || sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_PdtStockItem WHERE PdtNo=? AND Quantity<>0"), {pdtNo}))
        return true;
    // Then every Dat table named T_…Item that has a PdtNo column is searched for any row of the
    // drug, whatever its quantity.
    for (const auto& t : schema::tables())
        if (t.store == schema::Store::Dat && t.name.startsWith(QLatin1String("T_")) && t.name.endsWith(QLatin1String("Item"))
            && !schema::canonicalColumn(t.name, QStringLiteral("PdtNo")).isEmpty()
            && sql::hasRows(db, QStringLiteral("SELECT BillNo FROM %1 WHERE PdtNo=?").arg(t.name), {pdtNo}))
            return true;
    return false;
}

// Merges one keyed table: existing rows get the given columns, new rows every column.
void merge(const QSqlDatabase& db, schema::Engine engine, const QSqlDatabase& file, const QString& table, const QString& key,
           const std::function<QStringList(const QString& storedCode)>& updatable, const std::function<void(QVariantMap&)>& fresh,
           QStringList* codes)
{
    const QStringList all = columnsOf(table);
    QSqlQuery q = sql::exec(file, QStringLiteral("SELECT ") + all.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + table);
    while (q.next()) {
        QVariantMap row = checkedRow(q, table, engine);
        const QString code = row.value(key).toString();
        // Rows without a code are skipped silently and are not recorded in codes.
        if (code.isEmpty())
            continue;
        const QString stored = storedKey(db, table, key, code);
        // No match: fresh adjusts the row, every column is inserted with the file's code, and that
        // code is recorded.
        if (stored.isEmpty()) {
            fresh(row);
            sql::exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, all.join(QLatin1Char(',')), sql::placeholders(int(all.size()))),
                      valuesOf(row, all));
            *codes << code;
            continue;
        }
        // A match: only the columns updatable names for the stored key are set. An empty list
        // leaves the row untouched, but the stored key is still recorded, so codes lists every row
        // the file matched or added, in the books' spelling.
        const QStringList cols = updatable(stored);
        QStringList sets;
        for (const QString& c : cols)
            sets << c + QStringLiteral("=?");
        if (!sets.isEmpty())
            sql::exec(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(table, sets.join(QLatin1Char(',')), key),
                      valuesOf(row, cols) << stored);
        *codes << stored;
    }
}

} // namespace

QString Export(const backup::Books& books, const QString& path, const backup::Progress& progress)
{
    // Right 2 is checked before anything touches the file system.
    if (!TYqString::HasRight(CurrentRights, 2))
        throw BusinessError(kNoRightMsg, kNoRightCaption);
    if (path.trimmed().isEmpty())
        throw BusinessError(kCreateFailed);
    if (backup::isOwnFile(books, path))
        throw BusinessError(backup::kOwnFile);
    std::unique_ptr<dbb::PendingFile> file;
    try {
        // Only a failure to create the pending file maps to kCreateFailed; later failures give
        // kExportFailed.
        file = std::make_unique<dbb::PendingFile>(dbb::PendingFile::create(path));
    } catch (const std::exception& e) {
        log("export", e);
        throw BusinessError(kCreateFailed);
    }
    try {
        {
            WriteTransaction wt(file->db());
            for (const QString& t : kTables) {
                // Reports 0, 1 and 2 of 3 before each table, and 3 of 3 once the file is
                // committed.
                if (progress)
                    progress(kTables.indexOf(t), kTables.size());
                const QStringList cols = columnsOf(t);
                sql::Prepared insert(file->db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                     .arg(t, cols.join(QLatin1Char(',')), sql::placeholders(int(cols.size()))));
                QSqlQuery q = sql::exec(books.cnn, QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + t);
                const auto& defs = schema::findTable(t)->columns;
                while (q.next()) {
                    QVariantList row;
                    for (int i = 0; i < cols.size(); ++i) {
                        // Value i is paired with definition i + 1, which takes the first
                        // definition of each table to be the one Auto column that columnsOf leaves
                        // out.
                        const auto& c = defs[size_t(i + 1)];
                        QVariant v = q.value(i);
                        // Stock and price are never exported, dates are written in SQLite form
                        // whatever engine the books use, and money and double values are passed as
                        // doubles; other values pass through unchanged.
                        if (isStockOrPrice(c.name))
                            v = 0;
                        else if (c.type == schema::ColType::DateTime)
                            v = Dialect(schema::Engine::SQLite).dateValue(Dialect::readDate(v));
                        else if ((c.type == schema::ColType::Money || c.type == schema::ColType::Double) && !v.isNull())
                            v = v.toDouble();
                        row << v;
                    }
                    insert.exec(row);
                }
            }
            wt.commit();
        }
        // This line is reached only after the file's transaction committed, so file->commit()
        // never runs when any table fails.
        file->commit();
        if (progress)
            progress(kTables.size(), kTables.size());
    } catch (const std::exception& e) {
        log("export", e);
        throw BusinessError(kExportFailed);
    }
    return kExported.arg(path);
}

QString Import(const backup::Books& books, const QString& path, const backup::Progress& progress)
{
    if (!TYqString::HasRight(CurrentRights, 2))
        throw BusinessError(kNoRightMsg, kNoRightCaption);
    if (!QFileInfo(path).isFile())
        throw BusinessError(kOpenFailed);
    std::unique_ptr<dbb::ReadOnlyFile> file;
    try {
        file = std::make_unique<dbb::ReadOnlyFile>(path);
        // Corruption, or a table lacking any expected column (the WHERE 1=0 query reads no rows
        // but fails on a missing column), ends as kOpenFailed before the books are touched.
        if (sql::scalar(file->db(), QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok"))
            throw DbError(QStringLiteral("integrity"), path);
        for (const QString& t : kTables)
            sql::exec(file->db(), QStringLiteral("SELECT ") + columnsOf(t).join(QLatin1Char(',')) + QStringLiteral(" FROM ") + t
                                      + QStringLiteral(" WHERE 1=0"));
    } catch (const std::exception& e) {
        log("import", e);
        throw BusinessError(kOpenFailed);
    }
    try {
        const QSqlDatabase db = books.cnn;
        // One transaction covers classes, drugs, units and the change-log entry; an exception
        // before commit leaves it uncommitted.
        WriteTransaction wt(db);
        QStringList classes, drugs;
        if (progress)
            progress(0, 3);
        const QStringList clsCols = columnsOf(QStringLiteral("TDT_PdtCls"));
        // Existing classes take every column but their key from the file.
        merge(db, books.engine, file->db(), QStringLiteral("TDT_PdtCls"), QStringLiteral("PdtClsNo"),
              [&](const QString&) {
                  QStringList c = clsCols;
                  c.removeAll(QStringLiteral("PdtClsNo"));
                  return c;
              },
              [](QVariantMap&) {}, &classes);
        if (progress)
            progress(1, 3);
        // Existing drugs keep their code, stock and prices; only these catalogue columns are
        // overwritten.
        QStringList catalogue;
        for (const QString& c : columnsOf(QStringLiteral("TF_Pdt")))
            if (!isStockOrPrice(c) && c != QLatin1String("PdtNo"))
                catalogue << c;
        merge(db, books.engine, file->db(), QStringLiteral("TF_Pdt"), QStringLiteral("PdtNo"),
              [&](const QString& stored) {
                  QStringList c = catalogue;
                  // A drug with stock or bill rows keeps its UnitName, so the base unit its
                  // quantities were recorded in does not change.
                  if (drugInUse(db, stored))
                      c.removeAll(QStringLiteral("UnitName"));
                  return c;
              },
              [](QVariantMap& row) {
                  for (const char* f : {"Quantity", "Cost", "Amount"})
                      row[QString::fromLatin1(f)] = 0;
              },
              &drugs);
        if (progress)
            progress(2, 3);
        // Units of the file's drugs that the books lack; the books' own units stay as they are.
        const QStringList unitCols = columnsOf(QStringLiteral("TF_PdtUnit"));
        QSqlQuery q = sql::exec(file->db(), QStringLiteral("SELECT ") + unitCols.join(QLatin1Char(',')) + QStringLiteral(" FROM TF_PdtUnit"));
        while (q.next()) {
            QVariantMap row = checkedRow(q, QStringLiteral("TF_PdtUnit"), books.engine);
            // A unit row for ab01, whose drug the books store as AB01, is rewritten to AB01. Units
            // of drugs absent from the file's TF_Pdt, or of drugs skipped for an empty code, are
            // dropped.
            const QString stored = storedKey(db, QStringLiteral("TF_Pdt"), QStringLiteral("PdtNo"), row.value(QStringLiteral("PdtNo")).toString());
            if (stored.isEmpty() || !drugs.contains(stored))
                continue;
            row[QStringLiteral("PdtNo")] = stored;
            // The unit row's own key (drug, unit name whatever its case), as its unique index has it.
            if (sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_PdtUnit WHERE PdtNo=? AND ") + Dialect::of(db).codeEquals(QStringLiteral("UnitName")),
                             {stored, row.value(QStringLiteral("UnitName"))}))
                continue;
            sql::exec(db, QStringLiteral("INSERT INTO TF_PdtUnit (%1) VALUES (%2)").arg(unitCols.join(QLatin1Char(',')), sql::placeholders(int(unitCols.size()))),
                      valuesOf(row, unitCols));
        }
        // Classes and Drugs count the rows merged, inserted or updated, not the units.
        changelog::append(db, {changelog::kImport, QStringLiteral("TF_Pdt"), QString(),
                               {{QStringLiteral("File"), QFileInfo(path).fileName()},
                                {QStringLiteral("Classes"), int(classes.size())},
                                {QStringLiteral("Drugs"), int(drugs.size())}}});
        wt.commit();
        if (progress)
            progress(3, 3);
    } catch (const BusinessError&) {
        throw;
    } catch (const std::exception& e) {
        log("import", e);
        throw BusinessError(kImportFailed);
    }
    return kImported.arg(path);
}

} // namespace exchange
