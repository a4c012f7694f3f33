/*
 * A dialog for the four navigation colours: background, text, line and class. navcolors reads and
 * writes them as integer values in the workstation-settings database. Each field is a label
 * painted through colorOfValue. Double-clicking a field picks a colour through the injectable
 * chooser or QColorDialog, stores it in m_colors and repaints at once. The scheme buttons load
 * stored schemes 1 to 3, Save Scheme writes m_colors as scheme 3, and OK writes it as scheme 0,
 * then runs m_onApplied. Every time the dialog is shown it reloads scheme 0, so edits that were
 * not saved are dropped.
 */
#include "core/ufrmColorSetting.h"

#include "core/DbError.h"
#include "core/MessageSink.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace {
// This function-local static is shared by every dialog. It stays empty until setChooser is called,
// and while it is empty the stock colour dialog is used.
TfrmColorSetting::ChooseFn& chooser()
{
    static TfrmColorSetting::ChooseFn f;
    return f;
}

// The Windows system colour indices, as the palette of this desktop gives them.
QColor systemColor(int index)
{
    // The palette is read on each call, so the result follows any palette change.
    const QPalette p = QApplication::palette();
    // Indices 27, 28, 29 and 30 share the entries of 2, 3, 13 and 4. Index 25 and any unlisted
    // index fall back to the window colour.
    switch (index) {
    case 0: return p.color(QPalette::Button);               // scroll bar
    case 1: return p.color(QPalette::Dark);                 // desktop
    case 2: case 27: return p.color(QPalette::Active, QPalette::Highlight);      // active caption
    case 3: case 28: return p.color(QPalette::Inactive, QPalette::Highlight);    // inactive caption
    case 4: case 30: return p.color(QPalette::Window);      // menu, menu bar
    case 5: return p.color(QPalette::Base);                 // window
    case 6: return p.color(QPalette::Shadow);               // window frame
    case 7: return p.color(QPalette::WindowText);           // menu text
    case 8: return p.color(QPalette::Text);                 // window text
    case 9: return p.color(QPalette::Active, QPalette::HighlightedText);         // caption text
    case 10: case 11: return p.color(QPalette::Window);     // borders
    case 12: return p.color(QPalette::Dark);                // application workspace
    case 13: case 29: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);              // button face
    case 16: return p.color(QPalette::Mid);                 // button shadow
    case 17: return p.color(QPalette::Disabled, QPalette::Text);                 // grey text
    case 18: return p.color(QPalette::ButtonText);
    case 19: return p.color(QPalette::Inactive, QPalette::HighlightedText);      // inactive caption text
    case 20: return p.color(QPalette::Light);               // button highlight
    case 21: return p.color(QPalette::Shadow);              // dark 3D shadow
    case 22: return p.color(QPalette::Midlight);            // 3D light
    case 23: return p.color(QPalette::ToolTipText);
    case 24: return p.color(QPalette::ToolTipBase);
    case 26: return p.color(QPalette::Link);                // hot-tracked item
    default: return p.color(QPalette::Window);
    }
}

// These names follow the order of the captions and of the m_colors members used in paintFields and
// eventFilter.
const char* kFieldNames[] = {"edtBKColor", "edtTextColor", "edtLineColor", "edtClassColor"};
} // namespace

// System-colour values are looked up in the palette. Any other value is converted by
// navcolors::toRgb, and the alpha byte is forced to 0xFF so the colour is opaque.
QColor colorOfValue(qint64 value)
{
    if (navcolors::isSystemColor(value))
        return systemColor(navcolors::systemColorIndex(value));
    return QColor::fromRgb(QRgb(0xFF000000u | navcolors::toRgb(value)));
}

// Only red, green and blue are passed to fromRgb, so the alpha of the picked colour is dropped.
qint64 valueOfColor(const QColor& c) { return navcolors::fromRgb(c.red(), c.green(), c.blue()); }

// Replaces the hook for every dialog, including any that is already open, because all of them read
// the same static.
void TfrmColorSetting::setChooser(ChooseFn f) { chooser() = std::move(f); }

TfrmColorSetting::TfrmColorSetting(const QSqlDatabase& info, QWidget* parent) : QDialog(parent), m_info(info)
{
    setObjectName(QStringLiteral("TfrmColorSetting"));
    setWindowTitle(QStringLiteral("颜色设置"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* grid = new QGridLayout;
    const QStringList captions = {QStringLiteral("背景颜色"), QStringLiteral("文字颜色"), QStringLiteral("线条颜色"),
                                  QStringLiteral("分类颜色")};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(captions[i], this), i, 0);
        auto* field = new QLabel(this);
        field->setObjectName(QString::fromLatin1(kFieldNames[i]));
        field->setFrameShape(QFrame::Box);
        field->setMinimumSize(120, 22);
        // Without this, the label would not paint the Window colour that paintFields puts in its
        // palette.
        field->setAutoFillBackground(true);
        field->setToolTip(QStringLiteral("双击选择颜色"));
        // The dialog filters the field's events to catch double-clicks, because QLabel has no
        // clicked signal.
        field->installEventFilter(this);
        m_fields << field;
        grid->addWidget(field, i, 1);
    }
    auto mk = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // No auto-default on these buttons, so Enter does not trigger a scheme or save button.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* s1 = mk(QStringLiteral("默认方案1"), "btnScheme1");
    QPushButton* s2 = mk(QStringLiteral("默认方案2"), "btnScheme2");
    QPushButton* s3 = mk(QStringLiteral("用户方案"), "btnScheme3");
    QPushButton* save = mk(QStringLiteral("保存方案"), "btnSaveScheme");
    QPushButton* ok = mk(QStringLiteral("确定"), "btnOK");
    QPushButton* cancel = mk(QStringLiteral("取消"), "btnCancel");
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {s1, s2, s3, save})
        side->addWidget(b);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    connect(s1, &QPushButton::clicked, this, [this] { loadScheme(1); });
    connect(s2, &QPushButton::clicked, this, [this] { loadScheme(2); });
    connect(s3, &QPushButton::clicked, this, [this] { loadScheme(3); });
    connect(save, &QPushButton::clicked, this, &TfrmColorSetting::saveUserScheme);
    connect(ok, &QPushButton::clicked, this, &TfrmColorSetting::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the fields with the scheme in use right away; showEvent loads it again on every show.
    loadScheme(0);
}

// Colours edited but not saved before the dialog was hidden are replaced by the stored scheme 0.
void TfrmColorSetting::showEvent(QShowEvent* e)
{
    // On activation the fields show the colours in use.
    loadScheme(0);
    QDialog::showEvent(e);
}

void TfrmColorSetting::setColors(const navcolors::Scheme& s)
{
    // m_colors is the one copy that the fields, the double-click picker and both save paths all
    // use.
    m_colors = s;
    paintFields();
}

void TfrmColorSetting::paintFields()
{
    const qint64 values[] = {m_colors.background, m_colors.text, m_colors.line, m_colors.classColor};
    for (int i = 0; i < 4; ++i) {
        QPalette p = m_fields[i]->palette();
        p.setColor(QPalette::Window, colorOfValue(values[i]));
        m_fields[i]->setPalette(p);
        // The raw integer is also kept as the colorValue property. A system-colour value therefore
        // stays as it was stored, not as its palette RGB.
        m_fields[i]->setProperty("colorValue", values[i]);
    }
}

// On a database error, the fields and m_colors keep their previous colours and only a warning is
// logged.
void TfrmColorSetting::loadScheme(int scheme)
{
    try {
        setColors(navcolors::read(m_info, scheme));
    } catch (const DbError& e) {
        qWarning("colours: %s", qPrintable(e.detail()));
    }
}

bool TfrmColorSetting::eventFilter(QObject* obj, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        // indexOf gives -1 for any object that is not one of the four fields, so double-clicks on
        // such objects pass through to the base class.
        const int i = int(m_fields.indexOf(qobject_cast<QLabel*>(obj)));
        if (i >= 0) {
            // The pointers follow the field order, so index i updates the member that field i
            // shows.
            qint64* slot[] = {&m_colors.background, &m_colors.text, &m_colors.line, &m_colors.classColor};
            const QColor initial = colorOfValue(*slot[i]);
            std::optional<QColor> chosen;
            // An empty result from the chooser, or an invalid colour from QColorDialog when it is
            // cancelled, leaves the value unchanged.
            if (chooser()) {
                chosen = chooser()(initial, this);
            } else {
                const QColor c = QColorDialog::getColor(initial, this);
                if (c.isValid())
                    chosen = c;
            }
            if (chosen) {
                *slot[i] = valueOfColor(*chosen);
                paintFields();
            }
            // The double-click is consumed even when the pick is cancelled.
            return true;
        }
    }
    return QDialog::eventFilter(obj, e);
}

// Writes the current colours as scheme 3, which the user-scheme button loads. On an error the
// dialog stays open with the colours unchanged.
void TfrmColorSetting::saveUserScheme()
{
    try {
        navcolors::write(m_info, m_colors, 3);
    } catch (const DbError& e) {
        qWarning("colours: %s", qPrintable(e.detail()));
        ShowMsg(QStringLiteral("保存颜色方案失败,请稍后重试!"), QStringLiteral("错误"), MsgIcon::Error);
    }
}

void TfrmColorSetting::onOk()
{
    try {
        // Scheme 0 is the set in use. On failure, the dialog stays open and m_onApplied is not
        // called.
        navcolors::write(m_info, m_colors, 0);
    } catch (const DbError& e) {
        qWarning("colours: %s", qPrintable(e.detail()));
        ShowMsg(QStringLiteral("保存颜色方案失败,请稍后重试!"), QStringLiteral("错误"), MsgIcon::Error);
        return;
    }
    // m_onApplied may be unset. When it is set, it runs after the write succeeds and before the
    // dialog is accepted.
    if (m_onApplied)
        m_onApplied();
    accept();
}
