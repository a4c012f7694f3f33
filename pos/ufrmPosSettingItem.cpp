/*
 * Edits one receipt item in a modal dialog. The constructor copies the item into m_item, builds
 * widgets seeded from it, and connects the font button and the size spin box. Edits stay in the
 * widgets until item() is called, which lays the widget values over the copy. The bold, italic,
 * underline and strike-out flags exist only in m_item and change only through chooseFont. The font
 * picker is one process-wide chooser that setFontChooser can replace, so every dialog instance
 * uses the same one.
 */
#include "pos/ufrmPosSettingItem.h"

#include "pos/urptPosBill.h"

#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>

namespace {
// A function-local static, so the default lambda is built on first use. setFontChooser assigns
// into this same object, so a replacement applies to every later "..." click in any dialog.
TfrmPosSettingItem::FontChooser& fontChooser()
{
    // The default opens QFontDialog at the start font. A cancelled dialog (ok false) becomes
    // nullopt, which chooseFont treats as "change nothing".
    static TfrmPosSettingItem::FontChooser c = [](const QFont& start, QWidget* parent) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, start, parent);
        return ok ? std::optional<QFont>(f) : std::nullopt;
    };
    return c;
}

// The range of ±100000 admits negative offsets and large sizes from the layout. QSpinBox clamps
// any stored value outside it, and item() then returns the clamped value.
QSpinBox* spin(QWidget* parent, const char* name, int value)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(-100000, 100000);
    s->setValue(value);
    return s;
}
} // namespace

// Moves the new chooser into the shared static rather than into an instance, so dialogs that
// already exist use it too.
void TfrmPosSettingItem::setFontChooser(FontChooser chooser) { fontChooser() = std::move(chooser); }

TfrmPosSettingItem::TfrmPosSettingItem(const pos::BillItem& item, QWidget* parent) : QDialog(parent), m_item(item)
{
    setObjectName(QStringLiteral("TfrmPosSettingItem"));
    setWindowTitle(QStringLiteral("格式"));

    m_caption = new QLineEdit(item.caption, this);
    m_caption->setObjectName(QStringLiteral("edtCaption"));
    // Typed captions stop at 100 characters. A longer item caption is shown as passed, since the
    // limit applies to the edit from here on.
    m_caption->setMaxLength(100);
    auto* captionRow = new QFormLayout;
    captionRow->addRow(QStringLiteral("标题"), m_caption);

    auto* place = new QGroupBox(QStringLiteral("位置及大小"), this);
    m_left = spin(place, "spnLeft", item.left);
    m_top = spin(place, "spnTop", item.top);
    m_width = spin(place, "spnWidth", item.width);
    m_height = spin(place, "spnHeight", item.height);
    auto* placeForm = new QFormLayout(place);
    placeForm->addRow(QStringLiteral("左边位置"), m_left);
    placeForm->addRow(QStringLiteral("顶端位置"), m_top);
    placeForm->addRow(QStringLiteral("长    度"), m_width);
    placeForm->addRow(QStringLiteral("高    度"), m_height);

    auto* align = new QGroupBox(QStringLiteral("对齐方式"), this);
    m_alignLeft = new QRadioButton(QStringLiteral("左对齐"), align);
    m_alignLeft->setObjectName(QStringLiteral("rbLeft"));
    m_alignRight = new QRadioButton(QStringLiteral("右对齐"), align);
    m_alignRight->setObjectName(QStringLiteral("rbRight"));
    m_alignCenter = new QRadioButton(QStringLiteral("居中"), align);
    m_alignCenter->setObjectName(QStringLiteral("rbCenter"));
    (item.align == 0 ? m_alignLeft : item.align == 1 ? m_alignRight : m_alignCenter)->setChecked(true);
    auto* alignLayout = new QVBoxLayout(align);
    alignLayout->addWidget(m_alignLeft);
    alignLayout->addWidget(m_alignRight);
    alignLayout->addWidget(m_alignCenter);

    auto* fontBox = new QGroupBox(QStringLiteral("字体"), this);
    m_fontName = new QLineEdit(item.fontName, fontBox);
    m_fontName->setObjectName(QStringLiteral("edtFont"));
    // Read-only, so the family changes only through chooseFont and stays a name the font dialog
    // returned.
    m_fontName->setReadOnly(true);
    m_fontSize = new QSpinBox(fontBox);
    m_fontSize->setObjectName(QStringLiteral("spnSize"));
    m_fontSize->setRange(1, 200);
    // Item sizes below 1 (for example 0) are shown as 1, the spin box's minimum, and item() then
    // returns 1.
    m_fontSize->setValue(std::max(item.fontSize, 1));
    auto* pick = new QPushButton(QStringLiteral("..."), fontBox);
    pick->setObjectName(QStringLiteral("btnFont"));
    // Without autoDefault the "..." button never becomes the default when it has focus, so Enter
    // still goes to the OK button.
    pick->setAutoDefault(false);
    auto* fontForm = new QFormLayout(fontBox);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_fontName, 1);
    nameRow->addWidget(pick);
    fontForm->addRow(QStringLiteral("字体"), nameRow);
    fontForm->addRow(QStringLiteral("大小"), m_fontSize);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* middle = new QHBoxLayout;
    middle->addWidget(place);
    middle->addWidget(align);
    auto* v = new QVBoxLayout(this);
    v->addLayout(captionRow);
    v->addLayout(middle);
    v->addWidget(fontBox);
    v->addLayout(buttons);

    connect(pick, &QPushButton::clicked, this, [this] { chooseFont(); });
    // Keeps m_item.fontSize equal to the spin box, including when chooseFont sets a new size
    // through setValue.
    connect(m_fontSize, &QSpinBox::valueChanged, this, [this](int v) { m_item.fontSize = v; });
    // OK and Cancel only close the dialog. Nothing is written back, and the caller reads item()
    // after an accepted exec.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Seeds the chooser with the font the item would render with now. item() picks up unsaved widget
// edits such as a typed size. fontOf sets a pixel size, so setPointSize replaces it with the spin
// box's points before the dialog opens. On acceptance it copies the family and the four style
// flags into m_item and shows the family.
void TfrmPosSettingItem::chooseFont()
{
    pos::BillItem now = item();
    QFont start = pos::fontOf(now);
    start.setPointSize(std::max(now.fontSize, 1));
    const std::optional<QFont> f = fontChooser()(start, this);
    if (!f)
        return;
    m_item.fontName = f->family();
    m_item.bold = f->bold();
    m_item.italic = f->italic();
    m_item.underline = f->underline();
    m_item.strikeOut = f->strikeOut();
    m_fontName->setText(f->family());
    // QFont::pointSize is -1 for pixel-sized fonts, and such a result keeps the current size.
    if (f->pointSize() > 0)
        m_fontSize->setValue(f->pointSize());
}

// Starts from m_item, so fields without a widget (such as colour and name) and the style flags
// pass through unchanged. It then overlays each widget's current value. A checked left button
// gives 0, a checked right button gives 1, and anything else gives 2.
pos::BillItem TfrmPosSettingItem::item() const
{
    pos::BillItem it = m_item;
    it.caption = m_caption->text();
    it.left = m_left->value();
    it.top = m_top->value();
    it.width = m_width->value();
    it.height = m_height->value();
    it.align = m_alignLeft->isChecked() ? 0 : m_alignRight->isChecked() ? 1 : 2;
    it.fontName = m_fontName->text();
    it.fontSize = m_fontSize->value();
    return it;
}
