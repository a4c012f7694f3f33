/*
 * Sends a print-engine Document either straight to the default printer or into a preview dialog,
 * and turns a table view into such a document. Both paths first give the printer the document's
 * own paper size with no margins and then let paint() draw through a QPainter. printGrid gathers
 * the view's visible columns in display order and passes them to gridFromModel and gridDocument
 * before calling output.
 */
#include "printing/urptPrint.h"

#include "core/MessageSink.h"
#include "printing/GridPrint.h"

#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableView>

namespace printing {

namespace {

void setPaper(QPrinter& printer, const Document& doc)
{
    printer.setFullPage(true);
    // ExactMatch keeps the document's own millimetre size instead of snapping it to a nearby
    // standard paper.
    printer.setPageSize(QPageSize(doc.paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setDocName(doc.name);
}

void paintOn(const Document& doc, QPrinter* printer)
{
    QPainter painter;
    // When the painter cannot start on the device, nothing is painted and the caller is not told.
    if (!painter.begin(printer))
        return;
    paint(doc, printer, painter);
    painter.end();
}

} // namespace

void output(const Document& doc, bool print, QWidget* parent)
{
    if (print) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            ShowMsg(kNoPrinterMsg, QStringLiteral("提示"), MsgIcon::Warning);
            return;
        }
        QPrinter printer(info, QPrinter::HighResolution);
        setPaper(printer, doc);
        paintOn(doc, &printer);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    setPaper(printer, doc);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("frmPrintPreview"));
    preview.setWindowTitle(doc.name);
    // doc is captured by reference, which holds because exec() blocks until the dialog closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&doc](QPrinter* p) { paintOn(doc, p); });
    preview.exec();
}

void printGrid(const QTableView* grid, const QString& title, const QString& info0, const QString& info1, const QString& info2,
               bool print, QWidget* parent)
{
    QList<ModelColumn> cols;
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (model) {
        const QHeaderView* h = grid->horizontalHeader();
        // v walks the header's visual positions, so moved columns print in their shown order. For
        // example, logical columns shown as 2, 0, 1 with column 1 hidden give cols = {2, 0}.
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!grid->isColumnHidden(logical) && h->sectionSize(logical) > 0)
                cols << ModelColumn{logical, h->sectionSize(logical)};
        }
    }
    GridPrint g;
    if (model)
        g = gridFromModel(*model, cols, title, info0, info1, info2);
    else
        g.title = title;
    output(gridDocument(g), print, parent);
}

} // namespace printing
