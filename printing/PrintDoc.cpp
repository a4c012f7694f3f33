/*
 * Implements the page queries, the pen that places items, the lookup from face to installed font
 * family, and the one painting routine. paint, pageImage and writePdf all hand each page to
 * paintPage. paintPage scales every item's millimetre rectangle by k device pixels per millimetre,
 * so a printer, a preview image and a PDF get the same geometry at their own resolution. writePdf
 * sets the exact paper size and zero margins before painting, so millimetre coordinates count from
 * the paper's corner.
 */
#include "printing/PrintDoc.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

namespace printing {

QStringList Page::texts() const
{
    QStringList out;
    // Empty texts are skipped, so the list holds only texts that show on the page.
    for (const Item& i : items)
        if (i.kind == Item::Kind::Text && !i.text.isEmpty())
            out << i.text;
    return out;
}

bool Page::hasText(const QString& text) const
{
    // Matches whole text items exactly; a text that a layout split over several items is not
    // found.
    for (const Item& i : items)
        if (i.kind == Item::Kind::Text && i.text == text)
            return true;
    return false;
}

void PagePen::text(double x, double y, double w, double h, const QString& text, Font font, int align)
{
    Item i;
    i.kind = Item::Kind::Text;
    // The pen's origin is added now, so items are stored in absolute paper millimetres and a later
    // setOrigin does not move items already placed.
    i.mm = QRectF(m_x + x, m_y + y, w, h);
    i.text = text;
    i.font = font;
    // Zero alignment means left and vertically centred.
    i.align = align ? align : int(Qt::AlignLeft | Qt::AlignVCenter);
    m_page.items << i;
}

void PagePen::line(double x1, double y1, double x2, double y2)
{
    Item i;
    i.kind = Item::Kind::Line;
    // Built from two points, so the rectangle keeps the direction of the line, with possibly
    // negative width or height; paintPage draws from topLeft to bottomRight.
    i.mm = QRectF(QPointF(m_x + x1, m_y + y1), QPointF(m_x + x2, m_y + y2));
    m_page.items << i;
}

void PagePen::box(double x, double y, double w, double h)
{
    Item i;
    i.kind = Item::Kind::Box;
    i.mm = QRectF(m_x + x, m_y + y, w, h);
    m_page.items << i;
}

QString family(Face face)
{
    // First installed wins; the Noto faces come with the product's own fonts.
    static const QStringList kai{QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC"),
                                 QStringLiteral("Noto Sans CJK SC")};
    static const QStringList song{QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                                  QStringLiteral("Noto Sans CJK SC")};
    static const QStringList times{QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"),
                                   QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")};
    // Any face other than Kai or Times, that is Song, uses the song list.
    const QStringList& wanted = face == Face::Kai ? kai : face == Face::Times ? times : song;
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : wanted)
        if (installed.contains(f))
            return f;
    // When none is installed the first name is still returned, and Qt's font matching substitutes
    // a family.
    return wanted.first();
}

static void paintPage(const Page& page, QPainter& painter, double k)
{
    QHash<int, QString> families;
    // Families are resolved once per page, not once per text item.
    for (Face f : {Face::Song, Face::Kai, Face::Times})
        families.insert(int(f), family(f));
    QPen pen(Qt::black);
    // Lines are 0.2 mm wide at any resolution.
    pen.setWidthF(0.2 * k);
    for (const Item& i : page.items) {
        const QRectF r(i.mm.x() * k, i.mm.y() * k, i.mm.width() * k, i.mm.height() * k);
        switch (i.kind) {
        case Item::Kind::Line:
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case Item::Kind::Box:
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        case Item::Kind::Text: {
            QFont f(families.value(int(i.font.face)));
            // Pixels at 96 dpi to millimetres to device pixels.
            f.setPixelSize(qMax(1, qRound(i.font.px * 25.4 / 96.0 * k)));
            f.setBold(i.font.bold);
            painter.setFont(f);
            painter.setPen(Qt::black);
            painter.drawText(r, i.align | Qt::TextSingleLine, i.text);
            break;
        }
        }
    }
}

void paint(const Document& doc, QPagedPaintDevice* device, QPainter& painter)
{
    // The horizontal logical DPI serves for both axes.
    const double k = device->logicalDpiX() / 25.4;   // device pixels per millimetre
    for (int p = 0; p < doc.pages.size(); ++p) {
        // A new page is started only between pages, since the painter already stands on the first.
        if (p > 0)
            device->newPage();
        paintPage(doc.pages[p], painter, k);
    }
}

QImage pageImage(const Document& doc, int page, double dpi)
{
    const double k = dpi / 25.4;
    // Example: 210 × 297 mm at 48 dpi gives k ≈ 1.89 and an image of 397 × 561 pixels; each side
    // is at least 1.
    QImage img(qMax(1, qRound(doc.paperMm.width() * k)), qMax(1, qRound(doc.paperMm.height() * k)), QImage::Format_RGB32);
    img.fill(Qt::white);
    // An out-of-range page number gives a plain white image rather than an error.
    if (page >= 0 && page < doc.pages.size()) {
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPage(doc.pages[page], painter, k);
    }
    return img;
}

bool writePdf(const Document& doc, const QString& file)
{
    QPdfWriter writer(file);
    // ExactMatch keeps a custom paper size instead of snapping it to a nearby standard size; if
    // the size is refused, nothing is painted.
    if (!writer.setPageSize(QPageSize(doc.paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch)))
        return false;
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // paint takes its millimetre scale from the device's logical DPI, which follows this
    // resolution.
    writer.setResolution(600);
    writer.setTitle(doc.name);
    writer.setCreator(QStringLiteral("mediledger"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    paint(doc, &writer, painter);
    // end reports whether the output was finished.
    return painter.end();
}

} // namespace printing
