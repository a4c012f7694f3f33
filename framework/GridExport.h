#pragma once
// Export of a grid to a spreadsheet file (.xlsx): the first row holds the visible column titles,
// the following rows the visible values as text, in the grid's order. The window then opens the
// file with the desktop's program for it.

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QStringList>

struct ExportTable {
    QStringList titles;
    QList<QStringList> rows;
};

// The displayed text of the given model columns (in that order) for every row.
ExportTable tableFromModel(const QAbstractItemModel& model, const QList<int>& columns);
// Writes the table as the first sheet of a new workbook; false (and error set) on failure.
bool writeXlsx(const QString& path, const ExportTable& table, QString* error = nullptr);
// A new file name in a temporary folder of this program.
QString exportFilePath();

inline const QString kExportFailedMsg =
    QStringLiteral("Unload the Mircorsoft Excel,Please check your computer whether Mircorsoft Excel is installed.");
inline const QString kExportFailedCaption = QStringLiteral("Tips");
// What the user is told once the file is written: where it is (the temporary folder is not where
// anyone would look), and whether a program could be started to show it.
QString exportedMessage(const QString& path, bool opened);
inline const QString kExportedCaption = QStringLiteral("提示");
