#pragma once
// The grid print: whatever a list or report grid shows (its visible columns in their order, at
// widths in proportion to their widths on screen, every row) under a title and three lines, on
// A4. The band is 190 mm, measured as 717 units; at most 20 columns are printed, but the shares
// are taken over all visible columns.

#include "printing/PrintDoc.h"

#include <QDate>

class QAbstractItemModel;

namespace printing {

struct GridColumn {
    QString title;
    int width = 0;   // on screen
    int titleAlign = Qt::AlignCenter;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
};

struct GridPrint {
    QString title;
    QString info0, info1, info2;
    QList<GridColumn> columns;    // the visible ones, in display order
    QList<QStringList> rows;      // texts per visible column
    QDate printDate = QDate::currentDate();
};

// Where column k of the band goes, in units of 717 to the band.
struct GridSlot {
    int left = 0;        // of the title and the field
    int width = 0;
    int separator = 0;   // the rule after the column
};
inline constexpr int kGridBandUnits = 717;
inline constexpr int kGridMaxColumns = 20;
// Offsets and printed widths of the first 20 columns, rounded half to even.
QList<GridSlot> gridSlots(const QList<int>& widths);

// The visible model columns (logical indexes in display order, with their widths on screen):
// titles and alignments from the model's header, texts as displayed.
struct ModelColumn {
    int logical;
    int width;
};
GridPrint gridFromModel(const QAbstractItemModel& model, const QList<ModelColumn>& columns, const QString& title,
                        const QString& info0, const QString& info1, const QString& info2);

Document gridDocument(const GridPrint& grid);

} // namespace printing
