/*
 * Lays out a printed grid report. gridFromModel copies chosen model columns (header text, header
 * and first-row alignment, display text of each row) into a GridPrint. gridDocument then places
 * the columns with gridSlots and draws A4 pages: one title band, a framed heading row, the data
 * rows breaking onto new pages, and a closing rule with the print date.
 */
#include "printing/GridPrint.h"

#include <QAbstractItemModel>
#include <cmath>

namespace printing {

namespace {

int roundEven(double v) { return int(std::nearbyint(v)); }   // the default rounding mode: half to even

constexpr double kMargin = 10, kBandMm = 190, kPageH = 297;
// Grid units divide the 190 mm band evenly; mm() turns a unit count into millimetres.
constexpr double kUnit = kBandMm / kGridBandUnits;   // millimetres per unit
double mm(double units) { return units * kUnit; }

} // namespace

QList<GridSlot> gridSlots(const QList<int>& widths)
{
    double total = 0;
    for (int w : widths)
        total += w;
    QList<GridSlot> out;
    double before = 0;
    for (int k = 0; k < widths.size() && k < kGridMaxColumns; ++k) {
        // The slot starts where the earlier widths end, in proportion to the total. Text sits 4
        // units in and is 6 units narrower than the share, and the separator lands at the share's
        // right edge. A zero total gives width -6, which gridDocument skips.
        const int c = total > 0 ? roundEven(before / total * kGridBandUnits) : 0;
        const int pw = (total > 0 ? roundEven(kGridBandUnits * (widths[k] / total)) : 0) - 6;
        out << GridSlot{c + 4, pw, c + pw + 6};
        before += widths[k];
    }
    return out;
}

GridPrint gridFromModel(const QAbstractItemModel& model, const QList<ModelColumn>& columns, const QString& title,
                        const QString& info0, const QString& info1, const QString& info2)
{
    GridPrint g;
    g.title = title;
    g.info0 = info0;
    g.info1 = info1;
    g.info2 = info2;
    for (const ModelColumn& c : columns) {
        GridColumn col;
        col.title = model.headerData(c.logical, Qt::Horizontal, Qt::DisplayRole).toString();
        col.width = c.width;
        const QVariant ta = model.headerData(c.logical, Qt::Horizontal, Qt::TextAlignmentRole);
        if (ta.isValid())
            col.titleAlign = ta.toInt();
        // Cell alignment comes from the first row only; an empty model keeps the column's default.
        if (model.rowCount() > 0) {
            const QVariant a = model.index(0, c.logical).data(Qt::TextAlignmentRole);
            if (a.isValid())
                col.align = a.toInt();
        }
        g.columns << col;
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList texts;
        for (const ModelColumn& c : columns)
            texts << model.index(r, c.logical).data(Qt::DisplayRole).toString();
        g.rows << texts;
    }
    return g;
}

Document gridDocument(const GridPrint& g)
{
    Document doc{g.title, QSizeF(210, 297), {}};
    QList<int> widths;
    for (const GridColumn& c : g.columns)
        widths << c.width;
    const QList<GridSlot> placed = gridSlots(widths);
    const Font song{Face::Song, 15, false};
    const double rowH = mm(26), bottom = kPageH - kMargin;

    doc.pages.append(Page());
    // Each new page gets a fresh PagePen bound to that page, replacing the previous one.
    auto pen = std::make_unique<PagePen>(doc.pages.last());
    pen->setOrigin(kMargin, kMargin);
    // Title band, once: title, three lines, the page number, the header row.
    pen->text(0, 0, kBandMm, mm(26), g.title, {Face::Kai, 21, true}, Qt::AlignCenter);
    pen->text(0, mm(28), kBandMm, mm(15), g.info0, song);
    pen->text(0, mm(44), kBandMm / 2, mm(15), g.info1, song);
    pen->text(kBandMm / 2, mm(44), kBandMm / 2 - mm(40), mm(15), g.info2, song);
    // The page number is written only here, so continuation pages carry none.
    pen->text(kBandMm - mm(40), mm(44), mm(40), mm(15), QStringLiteral("第1页"), song, Qt::AlignRight | Qt::AlignVCenter);
    const double headY = mm(59);
    const auto band = [&](double y, bool heading, const QStringList& texts) {
        pen->box(0, y, kBandMm, rowH);
        for (int k = 0; k < placed.size(); ++k) {
            const GridSlot& s = placed[k];
            const int align = heading ? g.columns[k].titleAlign : g.columns[k].align;
            if (s.width > 0)
                pen->text(mm(s.left), y, mm(s.width), rowH, k < texts.size() ? texts[k] : QString(), song, align);
            pen->line(mm(s.separator), y, mm(s.separator), y + rowH);
        }
    };
    QStringList heads;
    for (const GridColumn& c : g.columns)
        heads << c.title;
    band(headY, true, heads);
    double y = headY + rowH;
    for (const QStringList& r : g.rows) {
        // y is relative to the page origin, so the margin is added back before comparing with the
        // 287 mm limit. Continuation pages start at the top with no title or heading row.
        if (kMargin + y + rowH > bottom) {
            doc.pages.append(Page());
            pen = std::make_unique<PagePen>(doc.pages.last());
            pen->setOrigin(kMargin, kMargin);
            y = 0;
        }
        band(y, false, r);
        // Counts the data rows placed on each page.
        doc.pages.last().itemRows++;
        y += rowH;
    }
    // Summary: a rule and the print date.
    if (kMargin + y + rowH > bottom) {
        doc.pages.append(Page());
        pen = std::make_unique<PagePen>(doc.pages.last());
        pen->setOrigin(kMargin, kMargin);
        y = 0;
    }
    pen->line(0, y + 1, kBandMm, y + 1);
    pen->text(kBandMm - 70, y + 2, 70, 5, QStringLiteral("打印日期：") + g.printDate.toString(QStringLiteral("yyyy-MM-dd")), song,
              Qt::AlignRight | Qt::AlignVCenter);
    return doc;
}

} // namespace printing
