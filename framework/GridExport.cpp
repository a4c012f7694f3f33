/*
 * Exports a grid in four steps. It copies the model's display text into an ExportTable, picks a
 * new file name under the temporary folder, and writes that table with libxlsxwriter as a single
 * sheet. Finally it builds the message the user sees.
 */
#include "framework/GridExport.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QUuid>

#include <xlsxwriter.h>

// Titles come from the horizontal header. Every top-level row is taken, with columns in the order
// given, and a repeated column index is exported twice.
ExportTable tableFromModel(const QAbstractItemModel& model, const QList<int>& columns)
{
    ExportTable t;
    for (int c : columns)
        t.titles << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c : columns)
            row << model.data(model.index(r, c), Qt::DisplayRole).toString();
        t.rows << row;
    }
    return t;
}

bool writeXlsx(const QString& path, const ExportTable& table, QString* error)
{
    // Converts the path to the local file-name encoding that the C library opens with.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("cannot create ") + path;
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    // When no sheet could be added, all writing is skipped, but the workbook is still closed
    // below.
    bool ok = ws != nullptr;
    // Titles go in bold on sheet row 0, so table row r lands on sheet row r + 1.
    for (int c = 0; ok && c < table.titles.size(); ++c)
        ok = worksheet_write_string(ws, 0, lxw_col_t(c), table.titles[c].toUtf8().constData(), bold) == LXW_NO_ERROR;
    for (int r = 0; ok && r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        for (int c = 0; ok && c < row.size(); ++c) {
            // Empty text leaves the cell blank instead of writing an empty string.
            if (row[c].isEmpty())
                continue;
            ok = worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), row[c].toUtf8().constData(), nullptr) == LXW_NO_ERROR;
        }
    }
    // Close is called even after a failed write, because closing is what writes the file out and
    // releases the workbook.
    const lxw_error closed = workbook_close(wb);
    if (!ok || closed != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(closed));
        return false;
    }
    return true;
}

QString exportedMessage(const QString& path, bool opened)
{
    const QString where = QStringLiteral("数据已导出到: ") + QDir::toNativeSeparators(path);
    // When nothing could open the file, a note is appended so the user still knows where it is.
    return opened ? where : where + QStringLiteral(",但本机没有能打开它的程序!");
}

QString exportFilePath()
{
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("medi-export"));
    QDir().mkpath(dir);
    // A timestamp to the second plus six characters of a random UUID, so two exports in the same
    // second get different names.
    return QDir(dir).filePath(QStringLiteral("grid-%1-%2.xlsx")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                       QUuid::createUuid().toString(QUuid::Id128).left(6)));
}
