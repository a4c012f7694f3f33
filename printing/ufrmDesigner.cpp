/*
 * A report layout designer: a canvas that draws every band of a layout at scale and lets the user
 * select, drag, resize, nudge and delete cells, inside a dialog with a field list, cell, band and
 * paper editors and a first-page preview. The canvas edits the dialog's own copy of the layout
 * through a pointer and emits selectionChanged or layoutChanged. The dialog then refills its
 * editors in showSelection and redraws in changed. Editor changes flow back through applyCell and
 * applyPage, which m_loading keeps quiet while the editors are being filled. designReport loads
 * the stored layout and optional bill data, runs the dialog modally and stores the layout only if
 * it would load again.
 */
#include "printing/ufrmDesigner.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "printing/urptPrint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace printing {

namespace {

constexpr double kStrip = 16;    // the band's caption strip, pixels
// Blank border in pixels left of the bands, above the first strip and below the last band.
constexpr double kMargin = 8;

// Item fields that hold numbers, offered as sums and capital figures.
const QStringList kSummable{QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("盈亏数量"), QStringLiteral("盈亏金额"),
                            QStringLiteral("帐面库存"), QStringLiteral("实际库存"), QStringLiteral("本次付款"), QStringLiteral("本次收款")};

} // namespace

// ---- canvas ------------------------------------------------------------------------------------

DesignCanvas::DesignCanvas(CustomLayout* layout, QWidget* parent) : QWidget(parent), m_layout(layout)
{
    setObjectName(QStringLiteral("DesignCanvas"));
    // Strong focus lets arrow, Tab and PageUp/PageDown keys reach keyPressEvent after a click.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    // Without tracking, move events arrive only while a button is held, which is the only time
    // mouseMoveEvent acts.
    setMouseTracking(false);
}

QSize DesignCanvas::sizeHint() const
{
    // Bands with no height are drawn at least 4 mm tall here as in bandTop, so they stay visible
    // and clickable.
    return QSize(int((m_layout->width - m_layout->left - m_layout->right) * kScale + 2 * kMargin),
                 int(bandTop(BandKind(kBandCount - 1)) + kStrip + qMax(4.0, m_layout->band(BandKind::Summary).height) * kScale + kMargin));
}

double DesignCanvas::bandTop(BandKind band) const
{
    // Each band before this one takes its caption strip plus its height at scale (at least 4 mm).
    // The final strip skips this band's own caption, so the result is the top of its cell area.
    // Example: with a first band of 20 mm, the second band's area starts at 8 + 16 + 20 × kScale +
    // 16 pixels.
    double y = kMargin;
    for (int b = 0; b < int(band); ++b)
        y += kStrip + qMax(4.0, m_layout->bands[b].height) * kScale;
    return y + kStrip;
}

QRectF DesignCanvas::cellRect(BandKind band, const Cell& c) const
{
    // Cell coordinates are millimetres from the band's top-left corner: x from the left margin, y
    // from the band's top.
    return QRectF(kMargin + c.x * kScale, bandTop(band) + c.y * kScale, c.w * kScale, c.h * kScale);
}

void DesignCanvas::clampCell(BandKind band, Cell& c) const
{
    // Keeps the cell at least 0.5 mm each way and no wider than the band. Its height is capped at
    // the printable page height, not the band height.
    const double bw = m_layout->width - m_layout->left - m_layout->right;
    const double bh = m_layout->band(band).height;
    c.w = qBound(0.5, c.w, bw);
    c.h = qBound(0.5, c.h, qMax(0.5, m_layout->height - m_layout->top - m_layout->bottom));
    // Example: band width 190 mm, cell width 200 → 190, and then x can only be 0.
    c.x = qBound(0.0, c.x, qMax(0.0, bw - c.w));
    // Only the top must lie in the band. With a band 10 mm high and a 6 mm cell, y is held to 0–4;
    // a cell taller than the band gets y 0.
    c.y = qBound(0.0, c.y, qMax(0.0, bh - qMin(c.h, bh)));
}

Cell* DesignCanvas::current()
{
    QList<Cell>& cells = m_layout->band(m_band).cells;
    // Null when no cell is selected or the stored index no longer fits the band.
    return m_cell >= 0 && m_cell < cells.size() ? &cells[m_cell] : nullptr;
}

void DesignCanvas::select(BandKind band, int cell)
{
    m_band = band;
    // Any out-of-range index becomes -1, no cell selected.
    m_cell = cell >= 0 && cell < m_layout->band(band).cells.size() ? cell : -1;
    // The canvas resizes here because applyPage calls select after band heights or the paper width
    // change.
    updateGeometry();
    resize(sizeHint());
    update();
    // Emitted even when the same cell is selected again, so the dialog always refills its editors.
    emit selectionChanged();
}

void DesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xe8, 0xe8, 0xe8));
    const double bw = (m_layout->width - m_layout->left - m_layout->right) * kScale;
    for (int b = 0; b < kBandCount; ++b) {
        const BandKind kind = BandKind(b);
        const Band& band = m_layout->bands[b];
        const double top = bandTop(kind);
        const QRectF strip(kMargin, top - kStrip, bw, kStrip);
        // The current band's caption strip is blue, the others grey.
        p.fillRect(strip, kind == m_band ? QColor(0x9c, 0xc3, 0xe6) : QColor(0xc8, 0xc8, 0xc8));
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(strip.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("%1  %2 毫米").arg(bandCaption(kind)).arg(band.height, 0, 'f', 1));
        const QRectF area(kMargin, top, bw, qMax(4.0, band.height) * kScale);
        // A band with no height is tinted grey at its 4 mm minimum.
        p.fillRect(area, band.height > 0 ? Qt::white : QColor(0xf4, 0xf4, 0xf4));
        for (int i = 0; i < band.cells.size(); ++i) {
            const Cell& c = band.cells[i];
            const QRectF r = cellRect(kind, c);
            QFont f(family(c.font.face));
            // Same pixel-to-millimetre conversion as the print engine, but at least 6 pixels so
            // small text stays legible on screen.
            f.setPixelSize(qMax(6, qRound(c.font.px * 25.4 / 96.0 * kScale)));
            f.setBold(c.font.bold);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(r, c.align | Qt::TextSingleLine, c.text);
            // A dotted outline shows every cell's extent; the solid lines after it mark only the
            // frame sides that print.
            QPen frame(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine);
            p.setPen(frame);
            p.drawRect(r);
            p.setPen(QPen(Qt::black, 1));
            if (c.frameLeft)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (c.frameTop)
                p.drawLine(r.topLeft(), r.topRight());
            if (c.frameRight)
                p.drawLine(r.topRight(), r.bottomRight());
            if (c.frameBottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
            if (kind == m_band && i == m_cell) {
                p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 2));
                p.drawRect(r);
                // The filled square at the bottom-right corner is the resize handle;
                // mousePressEvent treats a 10-pixel square around that corner as the grip.
                p.fillRect(QRectF(r.right() - 4, r.bottom() - 4, 8, 8), QColor(0x20, 0x60, 0xd0));
            }
        }
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    const QPointF at = e->position();
    for (int b = 0; b < kBandCount; ++b) {
        const BandKind kind = BandKind(b);
        const double top = bandTop(kind);
        // A band is hit from the top of its caption strip to the bottom of its drawn area; the
        // first band in order that holds the point takes the click.
        if (at.y() < top - kStrip || at.y() > top + qMax(4.0, m_layout->bands[b].height) * kScale)
            continue;
        const QList<Cell>& cells = m_layout->bands[b].cells;
        // Cells are tried from last to first, so where cells overlap the one painted on top is
        // picked.
        for (int i = int(cells.size()) - 1; i >= 0; --i) {
            const QRectF r = cellRect(kind, cells[i]);
            // A 4-pixel allowance around each cell makes thin cells and the handle easier to hit.
            if (r.adjusted(-4, -4, 4, 4).contains(at)) {
                select(kind, i);
                m_drag = QRectF(r.right() - 5, r.bottom() - 5, 10, 10).contains(at) ? Drag::Size : Drag::Move;
                m_dragFrom = at;
                // The cell as it was at the press is kept, so each move is computed from the start
                // point and rounding does not build up.
                m_dragStart = cells[i];
                return;
            }
        }
        // A click in the band outside every cell selects the band with no cell; a click outside
        // all bands changes nothing.
        select(kind, -1);
        return;
    }
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e)
{
    Cell* c = current();
    if (m_drag == Drag::None || !c)
        return;
    // Half-millimetre steps.
    auto snap = [](double v) { return qRound(v * 2) / 2.0; };
    // Pointer travel in pixels becomes millimetres.
    const QPointF d = (e->position() - m_dragFrom) / kScale;
    if (m_drag == Drag::Move) {
        // Example: start x 10 mm, pointer moved 1.3 mm → 11.3, snapped as qRound(22.6) / 2 = 11.5.
        c->x = snap(m_dragStart.x + d.x());
        c->y = snap(m_dragStart.y + d.y());
    } else {
        c->w = snap(m_dragStart.w + d.x());
        c->h = snap(m_dragStart.h + d.y());
    }
    // Clamping comes after snapping, so at a band edge a value can land off the half-millimetre
    // grid.
    clampCell(m_band, *c);
    update();
    emit layoutChanged();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent*)
{
    m_drag = Drag::None;
}

void DesignCanvas::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        // PageUp and PageDown go to the previous or next band and select its first cell; beyond
        // the first or last band nothing happens.
        const int b = int(m_band) + (key == Qt::Key_PageUp ? -1 : 1);
        if (b >= 0 && b < kBandCount)
            select(BandKind(b), m_layout->bands[b].cells.isEmpty() ? -1 : 0);
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const int n = int(m_layout->band(m_band).cells.size());
        if (n > 0)
            select(m_band, ((m_cell < 0 ? -1 : m_cell) + (key == Qt::Key_Tab ? 1 : n - 1)) % n);
        return;
    }
    Cell* c = current();
    if (!c) {
        // With no cell selected, other keys get the default handling.
        QWidget::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Delete) {
        m_layout->band(m_band).cells.removeAt(m_cell);
        // The same index stays selected, or the new last cell; a band emptied by the delete ends
        // with -1.
        select(m_band, qMin(m_cell, int(m_layout->band(m_band).cells.size()) - 1));
        emit layoutChanged();
        return;
    }
    // Ctrl gives 0.1 mm steps, otherwise 1 mm.
    const double step = (e->modifiers() & Qt::ControlModifier) ? 0.1 : 1.0;
    double dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default: QWidget::keyPressEvent(e); return;
    }
    // Shift resizes the cell instead of moving it.
    if (e->modifiers() & Qt::ShiftModifier) {
        c->w += dx;
        c->h += dy;
    } else {
        c->x += dx;
        c->y += dy;
    }
    // Nudges are clamped like drags, so a cell cannot be pushed out of its band.
    clampCell(m_band, *c);
    update();
    emit layoutChanged();
}

// ---- the window --------------------------------------------------------------------------------

TfrmDesigner::TfrmDesigner(int classNo, const CustomLayout& layout, CustomData data, QWidget* parent)
    : QDialog(parent), m_layout(layout), m_data(std::move(data))
{
    setObjectName(QStringLiteral("frmDesigner"));
    // classSources may give null; then only the variables and page numbers are listed, and the
    // title has no bill kind.
    const ClassSources* src = classSources(classNo);
    setWindowTitle(QStringLiteral("设计报表") + (src ? QStringLiteral(" - ") + src->billKind : QString()));

    // Fields of the class, its variables, sums and the page numbers.
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("lstFields"));
    auto section = [this](const QString& title) {
        auto* it = new QListWidgetItem(title, m_fields);
        // Headings have no item flags, so they cannot be selected or activated and never reach
        // placeField.
        it->setFlags(Qt::NoItemFlags);
        QFont f = it->font();
        f.setBold(true);
        it->setFont(f);
    };
    auto add = [this](const QString& name) { new QListWidgetItem(name, m_fields); };
    if (src) {
        section(src->headName);
        for (const QString& f : src->headFields)
            add(f);
        if (!src->itemName.isEmpty()) {
            section(src->itemName);
            for (const QString& f : src->itemFields)
                add(f);
            section(QStringLiteral("合计"));
            // Only item fields listed in kSummable get a sum entry and a capital-figure entry.
            for (const QString& f : src->itemFields)
                if (kSummable.contains(f)) {
                    add(QStringLiteral("合计(%1)").arg(f));
                    add(QStringLiteral("大写(%1)").arg(f));
                }
        }
    }
    section(QStringLiteral("变量"));
    for (const QString& v : variableNames())
        add(v);
    add(QStringLiteral("页号"));
    add(QStringLiteral("总页数"));
    // Activating an entry (Enter or double-click) places it as a new cell in the current band.
    connect(m_fields, &QListWidget::itemActivated, this, [this](QListWidgetItem* it) { placeField(it->text()); });

    // The canvas holds a pointer to m_layout, the dialog's copy, so canvas and editors change the
    // same layout.
    m_canvas = new DesignCanvas(&m_layout, this);
    m_canvas->resize(m_canvas->sizeHint());
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_canvas);
    scroll->setMinimumWidth(520);

    // Cell settings.
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtText"));
    m_font = new QComboBox(this);
    // The entries follow the Face enum's order; showSelection and applyCell convert by index.
    m_font->addItems({QStringLiteral("宋体"), QStringLiteral("楷体_GB2312"), QStringLiteral("Times New Roman")});
    m_px = new QSpinBox(this);
    m_px->setRange(4, 200);
    m_bold = new QCheckBox(QStringLiteral("粗体"), this);
    m_align = new QComboBox(this);
    // Indexes 0–2 map to left, centre and right in applyCell.
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_decimals = new QSpinBox(this);
    m_decimals->setRange(-1, 6);
    // The minimum, -1, is shown with this special text instead of a number.
    m_decimals->setSpecialValueText(QStringLiteral("原样"));
    m_frameL = new QCheckBox(QStringLiteral("左"), this);
    m_frameT = new QCheckBox(QStringLiteral("上"), this);
    m_frameR = new QCheckBox(QStringLiteral("右"), this);
    m_frameB = new QCheckBox(QStringLiteral("下"), this);
    // Makes a spin box with one decimal from 0 to the given limit, in millimetres.
    auto mm = [this](double hi) {
        auto* s = new QDoubleSpinBox(this);
        s->setRange(0, hi);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" 毫米"));
        return s;
    };
    m_x = mm(1000), m_y = mm(2000), m_w = mm(1000), m_h = mm(2000);
    m_bandHeight = mm(2000);
    m_pageW = mm(1000), m_pageH = mm(2000), m_marginL = mm(200), m_marginT = mm(200), m_marginR = mm(200), m_marginB = mm(200);
    // Paper is at least 20 mm each way.
    m_pageW->setMinimum(20);
    m_pageH->setMinimum(20);

    auto* cellBox = new QGroupBox(QStringLiteral("格子"), this);
    auto* cf = new QFormLayout(cellBox);
    cf->addRow(QStringLiteral("内容："), m_text);
    cf->addRow(QStringLiteral("字体："), m_font);
    cf->addRow(QStringLiteral("字号(像素)："), m_px);
    cf->addRow(QString(), m_bold);
    cf->addRow(QStringLiteral("对齐："), m_align);
    cf->addRow(QStringLiteral("小数位："), m_decimals);
    auto* frames = new QHBoxLayout;
    for (QCheckBox* b : {m_frameL, m_frameT, m_frameR, m_frameB})
        frames->addWidget(b);
    cf->addRow(QStringLiteral("边框："), frames);
    cf->addRow(QStringLiteral("左："), m_x);
    cf->addRow(QStringLiteral("上："), m_y);
    cf->addRow(QStringLiteral("宽："), m_w);
    cf->addRow(QStringLiteral("高："), m_h);
    auto* bandBox = new QGroupBox(QStringLiteral("区域"), this);
    auto* bf = new QFormLayout(bandBox);
    bf->addRow(QStringLiteral("高度："), m_bandHeight);
    auto* pageBox = new QGroupBox(QStringLiteral("纸张"), this);
    auto* pf = new QFormLayout(pageBox);
    pf->addRow(QStringLiteral("宽："), m_pageW);
    pf->addRow(QStringLiteral("高："), m_pageH);
    pf->addRow(QStringLiteral("左边距："), m_marginL);
    pf->addRow(QStringLiteral("上边距："), m_marginT);
    pf->addRow(QStringLiteral("右边距："), m_marginR);
    pf->addRow(QStringLiteral("下边距："), m_marginB);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("lblPreview"));
    m_preview->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_preview->setMinimumWidth(260);
    auto* btnPreview = new QPushButton(QStringLiteral("预览"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPreview->setFocusPolicy(Qt::NoFocus);
    // Builds the full document from the current layout and data and passes it to output, while
    // m_preview shows only page 0.
    connect(btnPreview, &QPushButton::clicked, this, [this] { output(customDocument(m_layout, m_data), false, this); });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setFocusPolicy(Qt::NoFocus);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("字段(回车放到当前区域)："), this));
    left->addWidget(m_fields);
    auto* right = new QVBoxLayout;
    right->addWidget(cellBox);
    right->addWidget(bandBox);
    right->addWidget(pageBox);
    right->addStretch(1);
    auto* previewCol = new QVBoxLayout;
    previewCol->addWidget(new QLabel(QStringLiteral("预览(第一页)："), this));
    previewCol->addWidget(m_preview, 1);
    previewCol->addWidget(btnPreview);
    auto* main = new QHBoxLayout;
    main->addLayout(left, 2);
    main->addWidget(scroll, 5);
    main->addLayout(right, 3);
    main->addLayout(previewCol, 3);
    auto* v = new QVBoxLayout(this);
    v->addLayout(main, 1);
    v->addWidget(buttons);
    resize(1280, 720);

    connect(m_canvas, &DesignCanvas::selectionChanged, this, &TfrmDesigner::showSelection);
    // A change on the canvas refills the editors and redraws the preview.
    connect(m_canvas, &DesignCanvas::layoutChanged, this, [this] {
        showSelection();
        changed();
    });
    // textEdited is used because setText in showSelection does not emit it, so filling the editor
    // does not write back.
    connect(m_text, &QLineEdit::textEdited, this, &TfrmDesigner::applyCell);
    for (QComboBox* c : {m_font, m_align})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmDesigner::applyCell);
    for (QSpinBox* s : {m_px, m_decimals})
        connect(s, &QSpinBox::valueChanged, this, &TfrmDesigner::applyCell);
    for (QCheckBox* b : {m_bold, m_frameL, m_frameT, m_frameR, m_frameB})
        connect(b, &QCheckBox::toggled, this, &TfrmDesigner::applyCell);
    for (QDoubleSpinBox* s : {m_x, m_y, m_w, m_h})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TfrmDesigner::applyCell);
    // Band height, paper size and margins go to applyPage; the cell editors go to applyCell.
    for (QDoubleSpinBox* s : {m_bandHeight, m_pageW, m_pageH, m_marginL, m_marginT, m_marginR, m_marginB})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TfrmDesigner::applyPage);

    // Starts on the Title band's first cell, or on no cell if the band is empty; select's signal
    // fills the editors.
    m_canvas->select(BandKind::Title, m_layout.band(BandKind::Title).cells.isEmpty() ? -1 : 0);
    // Draws the first preview, since select does not.
    changed();
    m_fields->setFocus();
}

void TfrmDesigner::placeField(const QString& name)
{
    if (name.isEmpty())
        return;
    BandKind band = m_canvas->band();
    Band& b = m_layout.band(band);
    const double bw = m_layout.width - m_layout.left - m_layout.right;
    Cell c;
    c.text = QLatin1Char('[') + name + QLatin1Char(']');
    // The new cell is 30 mm wide and 6 mm high, narrower when the band is narrower.
    c.w = qMin(30.0, bw);
    c.h = 6;
    // A lower band grows to 6 mm, but never beyond the printable page height.
    if (b.height < c.h)
        b.height = qMin(c.h, m_layout.height - m_layout.top - m_layout.bottom);
    // After the last cell of the band: to its right, else on a new line.
    if (!b.cells.isEmpty()) {
        const Cell& last = b.cells.last();
        c.x = last.x + last.w;
        c.y = last.y;
        // Example: band width 190 mm, last cell at x 150 and 30 wide → x 180, and 180 + 30 > 190,
        // so the cell goes to x 0 on the line below, and the band grows to hold it.
        if (c.x + c.w > bw) {
            c.x = 0;
            c.y = last.y + last.h;
            if (c.y + c.h > b.height)
                b.height = c.y + c.h;
        }
    }
    b.cells << c;
    // Selecting the new cell makes the canvas emit selectionChanged, which refills the editors.
    m_canvas->select(band, int(b.cells.size()) - 1);
    changed();
}

void TfrmDesigner::showSelection()
{
    // While m_loading is set, the editors' change signals reach applyCell and applyPage but return
    // at once, so filling them writes nothing back.
    m_loading = true;
    const Cell* c = m_canvas->current();
    for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_font, m_px, m_bold, m_align, m_decimals, m_frameL, m_frameT, m_frameR, m_frameB,
                                                      m_x, m_y, m_w, m_h})
        w->setEnabled(c != nullptr);
    if (c) {
        m_text->setText(c->text);
        m_font->setCurrentIndex(int(c->font.face));
        m_px->setValue(qRound(c->font.px));
        m_bold->setChecked(c->font.bold);
        // Any horizontal-centre bit shows centre; else a right bit shows right; anything else
        // shows left.
        m_align->setCurrentIndex((c->align & Qt::AlignHCenter) ? 1 : (c->align & Qt::AlignRight) ? 2 : 0);
        m_decimals->setValue(c->decimals);
        m_frameL->setChecked(c->frameLeft);
        m_frameT->setChecked(c->frameTop);
        m_frameR->setChecked(c->frameRight);
        m_frameB->setChecked(c->frameBottom);
        m_x->setValue(c->x);
        m_y->setValue(c->y);
        m_w->setValue(c->w);
        m_h->setValue(c->h);
    }
    // The band height shows the canvas's current band even when no cell is selected.
    m_bandHeight->setValue(m_layout.band(m_canvas->band()).height);
    m_pageW->setValue(m_layout.width);
    m_pageH->setValue(m_layout.height);
    m_marginL->setValue(m_layout.left);
    m_marginT->setValue(m_layout.top);
    m_marginR->setValue(m_layout.right);
    m_marginB->setValue(m_layout.bottom);
    m_loading = false;
}

void TfrmDesigner::applyCell()
{
    Cell* c = m_canvas->current();
    if (m_loading || !c)
        return;
    // The text is capped at 500 characters.
    c->text = m_text->text().left(500);
    // The face comes from the combo index, so the combo's order must match the enum.
    c->font.face = Face(m_font->currentIndex());
    c->font.px = m_px->value();
    c->font.bold = m_bold->isChecked();
    static const int aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // qMax guards the -1 index a combo has while empty; vertical centring is always added.
    c->align = aligns[qMax(0, m_align->currentIndex())] | Qt::AlignVCenter;
    c->decimals = m_decimals->value();
    c->frameLeft = m_frameL->isChecked();
    c->frameTop = m_frameT->isChecked();
    c->frameRight = m_frameR->isChecked();
    c->frameBottom = m_frameB->isChecked();
    c->x = m_x->value();
    c->y = m_y->value();
    // Width and height stay at least 0.5 mm, the same floor clampCell keeps.
    c->w = qMax(0.5, m_w->value());
    c->h = qMax(0.5, m_h->value());
    changed();
}

void TfrmDesigner::applyPage()
{
    if (m_loading)
        return;
    m_layout.width = m_pageW->value();
    m_layout.height = m_pageH->value();
    m_layout.left = m_marginL->value();
    m_layout.top = m_marginT->value();
    m_layout.right = m_marginR->value();
    m_layout.bottom = m_marginB->value();
    // The height goes to the band currently selected on the canvas.
    m_layout.band(m_canvas->band()).height = m_bandHeight->value();
    // Selecting the same cell again resizes the canvas for the new heights and width, and refills
    // the editors under m_loading.
    m_canvas->select(m_canvas->band(), m_canvas->cell());
    changed();
}

void TfrmDesigner::changed()
{
    m_canvas->update();
    // The first page as it prints; a layout that would not load again shows why instead.
    QString why;
    // A round trip through toBytes and fromBytes checks the layout; if it would be rejected, the
    // reason replaces the preview.
    if (!fromBytes(toBytes(m_layout), &why)) {
        m_preview->setPixmap(QPixmap());
        m_preview->setText(why);
        return;
    }
    // Page 0 is painted at 48 dpi, then smoothly scaled to the label's width, at least 200 pixels.
    const QImage page = pageImage(customDocument(m_layout, m_data), 0, 48);
    m_preview->setPixmap(QPixmap::fromImage(page.scaledToWidth(qMax(200, m_preview->width() - 8), Qt::SmoothTransformation)));
}

// ---- 设计报表 ----------------------------------------------------------------------------------

void designReport(const QSqlDatabase& db, int classNo, const QString& billNo, QWidget* parent)
{
    try {
        CustomLayout layout;
        // Without a stored layout, a default CustomLayout is edited.
        if (const auto stored = storedLayout(db, classNo))
            layout = *stored;
        // A blank bill number skips loading; whenever no data comes back, the designer uses
        // emptyCustomData.
        std::optional<CustomData> data = billNo.trimmed().isEmpty() ? std::nullopt : loadCustomData(db, classNo, billNo);
        TfrmDesigner w(classNo, layout, data ? *data : emptyCustomData(), parent);
        // exec blocks until the dialog closes; its result is not used.
        w.exec();
        // Stored however the window was closed, as it was left; a layout that would not load
        // again (sizes out of range) is not stored.
        QString why;
        // The same round-trip check as the preview decides whether to store the layout.
        if (!fromBytes(toBytes(w.layout()), &why)) {
            ShowMsg(QStringLiteral("报表格式不正确，没有保存：") + why, QStringLiteral("错误"), MsgIcon::Error);
            return;
        }
        saveCustomRpt(db, classNo, w.layout());
    } catch (const DbError& e) {
        // Database errors from loading or saving end in an error message.
        ShowMsg(failure::describe(e, QStringLiteral("ufrmDesigner")), QStringLiteral("错误"), MsgIcon::Error);
    }
}

} // namespace printing
