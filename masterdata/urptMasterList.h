#pragma once
// The print of a list window: its grid's visible columns in display order under a title and a
// subtitle, as a table. One document serves the preview and the printer.

#include <QString>

class QTableView;
class QWidget;

QString gridListHtml(const QTableView* grid, const QString& title, const QString& subtitle);
// print: to a printer chosen in the print dialog; otherwise the preview.
void printGridList(QTableView* grid, const QString& title, const QString& subtitle, bool print, QWidget* parent);
