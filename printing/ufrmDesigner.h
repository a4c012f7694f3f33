#pragma once
// The print designer ("设计报表"): a page of five bands whose cells are placed and sized with the
// mouse or the keyboard, the class's fields and variables to place, font and frame settings and a
// live preview of the first page through the print engine.

#include "printing/CustomRpt.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace printing {

class DesignCanvas;

class TfrmDesigner : public QDialog {
    Q_OBJECT
public:
    TfrmDesigner(int classNo, const CustomLayout& layout, CustomData data, QWidget* parent = nullptr);

    const CustomLayout& layout() const { return m_layout; }
    DesignCanvas* canvas() const { return m_canvas; }
    QListWidget* fieldList() const { return m_fields; }
    QLabel* preview() const { return m_preview; }

    // Places the field (a field, variable or sum name) as a new cell in the current band.
    void placeField(const QString& name);

private:
    void showSelection();
    void applyCell();
    void applyPage();
    void changed();

    CustomLayout m_layout;
    CustomData m_data;
    DesignCanvas* m_canvas;
    QListWidget* m_fields;
    QLabel* m_preview;
    QLineEdit* m_text;
    QComboBox *m_font, *m_align;
    QSpinBox* m_px;
    QSpinBox* m_decimals;
    QCheckBox *m_bold, *m_frameL, *m_frameT, *m_frameR, *m_frameB;
    QDoubleSpinBox *m_x, *m_y, *m_w, *m_h, *m_bandHeight;
    QDoubleSpinBox *m_pageW, *m_pageH, *m_marginL, *m_marginT, *m_marginR, *m_marginB;
    bool m_loading = false;
};

// The page with its bands. Click selects a cell (or a band), drag moves it, drag its lower right
// corner sizes it. Keys: arrows move the cell by 1 mm (Ctrl: 0.1 mm), Shift+arrows size it,
// Delete removes it, Tab goes to the next cell, PageUp/PageDown choose the band.
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignCanvas(CustomLayout* layout, QWidget* parent = nullptr);

    BandKind band() const { return m_band; }
    int cell() const { return m_cell; }   // -1 when none
    void select(BandKind band, int cell);
    Cell* current();

    static constexpr double kScale = 3.2;   // screen pixels per millimetre
    QSize sizeHint() const override;

signals:
    void selectionChanged();
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }   // Tab goes to the next cell

private:
    double bandTop(BandKind band) const;      // in screen pixels
    QRectF cellRect(BandKind band, const Cell& c) const;
    void clampCell(BandKind band, Cell& c) const;

    CustomLayout* m_layout;
    BandKind m_band = BandKind::Title;
    int m_cell = -1;
    enum class Drag { None, Move, Size } m_drag = Drag::None;
    QPointF m_dragFrom;
    Cell m_dragStart;
};

// "设计报表": opens the designer modally on the class's stored layout (empty when there is none or
// the stored one is not ours) with the bill's data (empty for an unsaved bill), and stores the
// layout when it closes, however it was closed.
void designReport(const QSqlDatabase& db, int classNo, const QString& billNo, QWidget* parent);

} // namespace printing
