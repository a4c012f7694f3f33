#pragma once
// Master data to and from CSV files (medictl import / list).
//
// An import goes through the same record sets, rules and editing buffer as the windows: every
// row is checked as if typed into its dialog, and the whole file is one writing transaction, so
// a file with any bad row leaves the database as it was and every bad row is reported by its
// line number. Values are bound, never spliced: a cell holding SQL is stored as text.
//
// File: a header row naming the columns (column names such as PdtNo, or the labels the windows
// show such as "药品编号"), then one record per row; fields separated by commas, a field in
// double quotes may hold commas, quotes (doubled) and line breaks. UTF-8 (with or without a
// byte-order mark) or GB18030.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace mdimport {

// The tables that can be imported and listed, by the names medictl accepts.
struct Target {
    QString table;                // "TF_Pdt"
    QStringList names;            // "drugs", "pdt", "药品资料", ...
};
const QList<Target>& targets();
// The table a name given on the command line means (names, table names or captions; letter case
// ignored); empty when none.
QString tableOf(const QString& name);

// The right an operator needs to list or import the table (its kind's; the drug units the drugs';
// 0 for the dictionaries, which every operator may read).
int rightOf(const QString& table);

// The columns an import may fill and a list shows, in dialog order, the key first.
QStringList columnsOf(const QString& table);

struct Result {
    bool ok = false;
    int inserted = 0;
    int updated = 0;
    int unchanged = 0;   // rows naming an existing record with nothing to change
    QStringList errors;   // "第3行: 药品名称不能为空!"
};

// Imports a whole file. With update, a row whose code exists changes that record (only in the
// columns the file has); otherwise an existing code is refused as a duplicate.
Result importCsv(const QSqlDatabase& db, const QString& table, const QByteArray& content, bool update = false);

// Every record of the table as CSV, with a header of column names (importable as it is).
QString exportCsv(const QSqlDatabase& db, const QString& table);

// ---- CSV ----
// UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped), else GB18030.
QString decode(const QByteArray& bytes);
// The same, refusing a file that is neither: empty text and *badLine the first line (1-based) that
// does not read; 0 when the whole file reads.
QString decode(const QByteArray& bytes, int* badLine);
// Rows of fields; the line number (1-based) where each row starts is put in lines.
QList<QStringList> parseCsv(const QString& text, QList<int>* lines = nullptr);
QString csvField(const QString& value);

} // namespace mdimport
