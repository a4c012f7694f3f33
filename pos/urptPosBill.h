#pragma once
// The counter receipt as a banded print: a header band, one line band per keyed-in line and a
// footer band, each carrying the layout's positioned text items. One paint routine serves the
// printer, PDF files and the designer's preview.
//
// Painting works in the layout's own unit, pixels at 96 dpi: the painter is scaled from the
// device's resolution, so positions, band heights and font sizes come out the same in
// millimetres on every device.

#include "pos/PosBillLayout.h"

#include <QColor>
#include <QFont>
#include <QImage>

class QPagedPaintDevice;
class QPainter;

namespace pos {

QFont fontOf(const BillItem& item);
QColor colorOf(const BillItem& item);
Qt::Alignment alignmentOf(const BillItem& item);

// Sets a custom page exactly as long as a receipt of n lines, without margins of its own (the
// layout's margins are painted). False when the device refuses the size.
bool setupReceiptPage(QPagedPaintDevice* device, const BillLayout& layout, int lines);

// Paints the whole receipt on a painter whose device has dpi dots per inch.
void paintReceipt(QPainter& painter, double dpi, const BillLayout& layout, const ReceiptData& data);

// Where each item of the design view lies (pixels at 96 dpi, page origin), line items in the
// single line band the design shows.
QRectF itemRect(const BillLayout& layout, const BillItem& item, int lineIndex = 0);

// The receipt drawn into an image at 96 dpi times scale, on white paper.
QImage receiptImage(const BillLayout& layout, const ReceiptData& data, double scale = 1.0);

// Writes the receipt to a PDF file; false when the file cannot be written.
bool writeReceiptPdf(const QString& file, const BillLayout& layout, const ReceiptData& data);

} // namespace pos
