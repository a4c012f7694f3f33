/*
 * Draws a receipt layout on any QPainter as three bands: a header, one line band per data line,
 * and a footer. paintReceipt scales the painter from the device's dpi down to the layout's 96-dpi
 * pixels, so item positions, sizes and font pixel sizes are all in layout units. receiptImage and
 * writeReceiptPdf size their surface from the page width and from the length pageLengthMm gives
 * for the line count, then both call paintReceipt. itemRect gives the designer the same rectangles
 * for a single line band.
 */
#include "pos/urptPosBill.h"

#include "core/NumberFormat.h"
#include "core/uPublic_Var.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace pos {

// Item sizes are points, turned into pixels at kLayoutDpi. For example, 9 pt gives 9 × 96 / 72 =
// 12 px. A blank or all-space family falls back to "Sans Serif". Sizes below 1 count as 1, and the
// result is at least 1 px.
QFont fontOf(const BillItem& item)
{
    QFont f(item.fontName.trimmed().isEmpty() ? QStringLiteral("Sans Serif") : item.fontName);
    // Pixels at 96 dpi: the painter's scale turns them into the device's dots.
    f.setPixelSize(std::max(1, int(std::lround(std::max(item.fontSize, 1) * kLayoutDpi / 72.0))));
    f.setBold(item.bold);
    f.setItalic(item.italic);
    f.setUnderline(item.underline);
    f.setStrikeOut(item.strikeOut);
    return f;
}

// The stored colour is converted through rgbFromWindowsColor before it becomes a QColor.
QColor colorOf(const BillItem& item) { return QColor::fromRgba(rgbFromWindowsColor(item.color)); }

// Same code mapping as the item dialog: 0 is left, 1 is right, and any other value is centred.
// Text is always centred vertically in its rectangle.
Qt::Alignment alignmentOf(const BillItem& item)
{
    const Qt::Alignment h = item.align == 0 ? Qt::AlignLeft : item.align == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    return h | Qt::AlignVCenter;
}

// The page width is at least 1 mm. The return value reflects only whether the page size was
// accepted, not the margin call after it.
bool setupReceiptPage(QPagedPaintDevice* device, const BillLayout& layout, int lines)
{
    const QSizeF size(std::max(layout.pageWidth, 1), layout.pageLengthMm(lines));
    const QPageSize page(size, QPageSize::Millimeter, QStringLiteral("POS"), QPageSize::ExactMatch);
    const bool ok = device->setPageSize(page);
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return ok;
}

namespace {

// The header starts at the top margin. Line i starts at top + headerHeight + i × lineHeight, and
// the footer starts after all lines. For example, with headerHeight 40, lineHeight 20 and 3 lines,
// the footer starts at top + 100. Only the margin is in millimetres; the heights are already
// layout pixels.
double bandTop(const BillLayout& l, Band b, int lineIndex, int lines)
{
    const double top = mmToPx(l.topMargin);
    switch (b) {
    case Band::Header: return top;
    case Band::Line: return top + l.headerHeight + double(l.lineHeight) * lineIndex;
    case Band::Footer: return top + l.headerHeight + double(l.lineHeight) * lines;
    default: return top;
    }
}

// Font, colour and alignment come from the item on every call, since items of one layout can
// differ.
void drawItem(QPainter& p, const QRectF& r, const BillItem& item, const QString& text)
{
    p.setFont(fontOf(item));
    p.setPen(colorOf(item));
    p.drawText(r, int(alignmentOf(item)) | Qt::TextSingleLine, text);
}

} // namespace

// Uses one line, so a footer item sits right below a single line band. lineIndex moves only line
// items.
QRectF itemRect(const BillLayout& layout, const BillItem& item, int lineIndex)
{
    const Band b = BillLayout::bandOf(item.name);
    const double x = mmToPx(layout.leftMargin) + item.left;
    const double y = bandTop(layout, b, lineIndex, 1) + item.top;
    return QRectF(x, y, item.width, item.height);
}

void paintReceipt(QPainter& p, double dpi, const BillLayout& layout, const ReceiptData& data)
{
    p.save();
    // A 600-dpi PDF gives a factor of 600 / 96 = 6.25. An image at scale 2 gets 2.
    p.scale(dpi / kLayoutDpi, dpi / kLayoutDpi);
    const int n = int(data.lines.size());
    const double left = mmToPx(layout.leftMargin);
    for (const BillItem& it : layout.items) {
        const Band b = BillLayout::bandOf(it.name);
        // The first pass draws only header and footer items, at the same band tops whatever the
        // item order.
        if (b == Band::Header || b == Band::Footer) {
            const QRectF r(left + it.left, bandTop(layout, b, 0, n) + it.top, it.width, it.height);
            drawItem(p, r, it, receiptCaption(it, data));
        }
    }
    for (int i = 0; i < n; ++i) {
        const PosLine& line = data.lines[i];
        const double top = bandTop(layout, Band::Line, i, n);
        for (const BillItem& it : layout.items) {
            if (BillLayout::bandOf(it.name) != Band::Line)
                continue;
            QString text;
            // Line items are filled by their name. A line item with any other name is still drawn,
            // with empty text.
            if (it.name == QStringLiteral("商品名称"))
                text = goodsText(line);
            else if (it.name == QStringLiteral("单价"))
                text = formatNumber(line.price.toDouble(), AmtFormat);
            else if (it.name == QStringLiteral("数量"))
                text = formatNumber(line.quantity, QtyFormat);
            else if (it.name == QStringLiteral("金额"))
                text = formatNumber(line.amt.toDouble(), AmtFormat);
            drawItem(p, QRectF(left + it.left, top + it.top, it.width, it.height), it, text);
        }
    }
    p.restore();
}

QImage receiptImage(const BillLayout& layout, const ReceiptData& data, double scale)
{
    // Both sides are rounded up and kept at least 1 px, so a zero-length page still gives a valid
    // image.
    const int w = int(std::ceil(mmToPx(std::max(layout.pageWidth, 1)) * scale));
    const int h = int(std::ceil(mmToPx(layout.pageLengthMm(int(data.lines.size()))) * scale));
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Passing kLayoutDpi × scale makes the painter's factor exactly scale.
    paintReceipt(p, kLayoutDpi * scale, layout, data);
    return img;
}

bool writeReceiptPdf(const QString& file, const BillLayout& layout, const ReceiptData& data)
{
    QPdfWriter pdf(file);
    // Gives 600 dots per inch. paintReceipt reads the resolution back rather than assuming it.
    pdf.setResolution(600);
    pdf.setCreator(QStringLiteral("medicounter"));
    // The page size must be set before begin, or the first page would not have the receipt's size.
    if (!setupReceiptPage(&pdf, layout, int(data.lines.size())))
        return false;
    QPainter p;
    if (!p.begin(&pdf))
        return false;
    paintReceipt(p, pdf.resolution(), layout, data);
    // A file that cannot be opened shows up as begin failing. The result of end is returned as the
    // result of the whole write.
    return p.end();
}

} // namespace pos
