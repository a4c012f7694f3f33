/*
 * Builds the start-up cover window and the program icon, which share one hand-drawn leaf shape.
 * ApplicationIcon paints the leaf into transparent pixmaps of five sizes and gathers them in one
 * QIcon. The cover is a frameless 520 by 320 widget with a large product label at the top and
 * three smaller maker labels below a stretch. It fills those labels from the global product and
 * maker strings each time it is shown, then centres itself on its screen. Its paint handler draws
 * a gradient field, stalks, a faded leaf and a border behind the labels.
 */
#include "core/ufrmCover.h"

#include "core/uPublic_Var.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Draws in a 100-unit design space scaled to the box width and centred on the box; for a 16-pixel
// icon s = 0.16, so the tip at (44, -46) lands about 7 pixels right of and above the centre. The
// box height is not used, so the leaf keeps its proportions in a box that is not square.
void drawLeaf(QPainter& p, const QRectF& box)
{
    const qreal s = box.width() / 100.0;
    const QPointF c = box.center();
    QPainterPath leaf;
    leaf.moveTo(c + QPointF(-40, 40) * s);
    leaf.cubicTo(c + QPointF(-40, -20) * s, c + QPointF(10, -50) * s, c + QPointF(44, -46) * s);
    leaf.cubicTo(c + QPointF(44, 10) * s, c + QPointF(0, 46) * s, c + QPointF(-40, 40) * s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 140, 60));
    p.drawPath(leaf);
    // The vein pen is held to at least 1 pixel, because at 16 pixels 3 * s would be only 0.48.
    p.setPen(QPen(QColor(250, 250, 240), qMax(1.0, 3 * s)));
    p.drawLine(c + QPointF(-36, 36) * s, c + QPointF(36, -40) * s);
}
} // namespace

QIcon ApplicationIcon()
{
    QIcon icon;
    // Each size is painted on its own rather than scaled from one large pixmap, so the small sizes
    // stay sharp.
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pm(size, size);
        // A new QPixmap has undefined contents, so it is cleared to transparent before the leaf is
        // painted.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        drawLeaf(p, QRectF(0, 0, size, size));
        // The painter must finish with the pixmap before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

TfrmCover::TfrmCover(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmCover"));
    setFixedSize(520, 320);
    setCursor(Qt::BusyCursor);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 48, 20, 18);
    m_product = new QLabel(this);
    m_product->setObjectName(QStringLiteral("lblProduct"));
    m_product->setAlignment(Qt::AlignCenter);
    QFont big = m_product->font();
    big.setPointSize(22);
    big.setBold(true);
    m_product->setFont(big);
    m_product->setStyleSheet(QStringLiteral("color: #d00000;"));
    layout->addWidget(m_product);
    layout->addStretch(1);
    auto makeSmall = [this, layout](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: #0000c0;"));
        layout->addWidget(l);
        return l;
    };
    m_maker = makeSmall("lblMaker");
    m_web = makeSmall("lblWebSite");
    m_phone = makeSmall("lblPhone");
}

TfrmCover::~TfrmCover() = default;

void TfrmCover::showEvent(QShowEvent* e)
{
    // The texts are set on every show rather than in the constructor, so values given to the
    // globals after construction still appear.
    m_product->setText(ProductName);
    m_maker->setText(MakerName);
    m_web->setText(MakerWebSite);
    m_phone->setText(MakerPhone);
    // Uses the widget's own screen, or the primary screen when it has none yet; if neither exists,
    // the window stays where it was placed.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QWidget::showEvent(e);
}

void TfrmCover::paintEvent(QPaintEvent*)
{
    // The picture: a pale field with a green leaf and a few rising grain stalks.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(248, 252, 244));
    g.setColorAt(1, QColor(214, 236, 206));
    p.fillRect(rect(), g);

    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const qreal x = 40 + i * 70;
        QPainterPath stalk;
        stalk.moveTo(x, height());
        // The stalks stand 70 pixels apart from x = 40 to x = 460. Their tops vary with i % 3 at
        // 150, 162 and 174 pixels above the bottom edge.
        stalk.cubicTo(x + 10, height() - 60, x - 12, height() - 110, x + 6, height() - 150 - (i % 3) * 12);
        // An alpha of 110 keeps the stalks faint behind the labels.
        p.setPen(QPen(QColor(120, 170, 100, 110), 3));
        p.drawPath(stalk);
    }
    p.setOpacity(0.6);
    // The leaf box is 100 by 100, so s = 1, and it sits 36 pixels in from the right edge.
    drawLeaf(p, QRectF(width() - 136, 70, 100, 100));
    p.setOpacity(1.0);

    p.setPen(QPen(QColor(90, 140, 80), 2));
    p.setBrush(Qt::NoBrush);
    // Adjusting the rectangle keeps the whole 2-pixel border inside the widget.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
