/*
 * Renders a table view's model as an HTML table and sends it either to a print preview or to a
 * printer the user picks. gridListHtml escapes every caption and cell, and printGridList lays that
 * HTML out once in a QTextDocument that both paths print from.
 */
#include "masterdata/urptMasterList.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QTextDocument>

QString gridListHtml(const QTableView* grid, const QString& title, const QString& subtitle)
{
    const QAbstractItemModel* m = grid ? grid->model() : nullptr;
    QString html = QStringLiteral("<html><body><h2 align=\"center\">%1</h2><p>%2</p>")
                       .arg(title.toHtmlEscaped(), subtitle.toHtmlEscaped());
    // With no grid or no model the result is the title and subtitle alone, with no table.
    if (!m)
        return html + QStringLiteral("</body></html>");
    QList<int> cols;
    const QHeaderView* h = grid->horizontalHeader();
    // Visual positions are mapped to logical columns, so a column dragged to the front prints
    // first: logical column 2 moved to position 0 makes cols start with 2.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            cols << logical;
    }
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>");
    for (int c : cols)
        html += QStringLiteral("<th>%1</th>").arg(m->headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (int r = 0; r < m->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : cols)
            html += QStringLiteral("<td>%1</td>").arg(m->index(r, c).data().toString().toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}

void printGridList(QTableView* grid, const QString& title, const QString& subtitle, bool print, QWidget* parent)
{
    QTextDocument doc;
    doc.setHtml(gridListHtml(grid, title, subtitle));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    if (print) {
        QPrintDialog dlg(&printer, parent);
        if (dlg.exec() == QDialog::Accepted)
            doc.print(&printer);
        return;
    }
    QPrintPreviewDialog preview(&printer, parent);
    // The preview may repaint several times, on zoom or page setup, each time from the same
    // document, which outlives the dialog because it is declared first.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&doc](QPrinter* p) { doc.print(p); });
    preview.exec();
}
