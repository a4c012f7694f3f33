#pragma once
// Output of the print engine's documents: the preview window, or the default printer without a
// dialog. TrptPrintCustom's grid print of any list or report window is printGrid.

#include "printing/PrintDoc.h"

class QTableView;
class QWidget;

namespace printing {

inline const QString kNoPrinterMsg = QStringLiteral("没有找到可用的打印机，无法打印！");

// print: on the default printer (the user is told when there is none); else the preview.
void output(const Document& doc, bool print, QWidget* parent);

// The grid's visible columns in display order, at their widths, every row of its model, under
// the title and the three lines. Prints an empty grid too (title block, header row, date).
void printGrid(const QTableView* grid, const QString& title, const QString& info0, const QString& info1, const QString& info2,
               bool print, QWidget* parent);

} // namespace printing
