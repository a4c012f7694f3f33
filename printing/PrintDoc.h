#pragma once
// The print engine's document: pages of texts, lines and boxes placed in millimetres on paper of
// an exact size. Layouts (bills, grids) build a document from data; painting it on a printer, a
// PDF or a preview is one routine, so every output shows the same pages.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QImage;
class QPagedPaintDevice;
class QPainter;

namespace printing {

// The faces the layouts ask for, mapped to installed CJK fonts when painted.
enum class Face { Song, Kai, Times };

struct Font {
    Face face = Face::Song;
    double px = 15;      // height in pixels at 96 dpi, as the layouts are drawn
    bool bold = false;
    bool operator==(const Font&) const = default;
};

struct Item {
    enum class Shape { Text, Line, Box };
    Shape shape = Shape::Text;
    QRectF mm;           // on the paper; a line runs from topLeft to bottomRight
    QString text;
    Font font;
    int align = 0;       // Qt::Alignment flags
};

struct Page {
    QList<Item> items;
    int itemRows = 0;    // data rows printed on the page
    int blankRows = 0;   // ruled empty rows after them

    // The texts in order of placement; one text when joined.
    QStringList texts() const;
    bool hasText(const QString& text) const;
};

struct Document {
    QString name;
    QSizeF paperMm;      // portrait
    QList<Page> pages;
};

// Paints the pages; the device's page size should be paperMm (set by writePdf and the print
// routines). Coordinates are device pixels made from millimetres, fonts sized in millimetres.
void paint(const Document& doc, QPagedPaintDevice* device, QPainter& painter);
// One page painted on white at the resolution (the designer's preview, screenshots).
QImage pageImage(const Document& doc, int page, double dpi);
// Writes the document as a PDF of its paper size. False when the file cannot be written.
bool writePdf(const Document& doc, const QString& file);

// The installed family that stands in for a face ("楷体_GB2312" -> a Kai face, "宋体" -> a Song face).
QString family(Face face);

// Places items on a page relative to an origin (the band's top-left corner), in millimetres.
class PagePen {
public:
    explicit PagePen(Page& page) : m_page(page) {}
    void setOrigin(double x, double y) { m_x = x; m_y = y; }
    void text(double x, double y, double w, double h, const QString& text, Font font = {}, int align = 0);
    void line(double x1, double y1, double x2, double y2);
    void box(double x, double y, double w, double h);
    Page& page() { return m_page; }

private:
    Page& m_page;
    double m_x = 0, m_y = 0;
};

} // namespace printing
