/*
 * Builds modal Qt message boxes, parented to the active window, for plain notices, yes/no
 * questions and yes/no/cancel questions. Each box gets the button captions given below and passes
 * through fitCaption before exec. The exec result is then mapped back to a bool or an Answer.
 */
#include "core/ufrmMessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {
// Maps the program's icon kinds onto Qt's. MsgIcon::Error becomes Critical, and None falls out of
// the switch to NoIcon.
QMessageBox::Icon toIcon(MsgIcon i)
{
    switch (i) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A box sized to its text alone has the window manager cut a longer caption to "...": keep the
// box at least as wide as the caption in a bold title font plus the frame's buttons.
void fitCaption(QMessageBox& box, const QString& caption)
{
    QFont f = box.font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    const int want = QFontMetrics(f).horizontalAdvance(caption) + 160;
    // The spacer spans every column of a new bottom row, so its width sets the box's minimum width
    // without moving existing widgets. A layout that is not a QGridLayout is left alone.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(want, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}
}

void BoxSink::show(const QString& text, const QString& caption, MsgIcon icon)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    fitCaption(box, caption);
    box.exec();
}

bool BoxSink::ask(const QString& text, const QString& caption, bool defaultNo)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    // With defaultNo set, Enter picks No and ask returns false.
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    fitCaption(box, caption);
    return box.exec() == QMessageBox::Yes;
}

Answer AskBoxYesNoCancel(const QString& text, const QString& caption, Answer pre)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("QuestionBox"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    // Answer::Cancel, or any other value of pre, makes Cancel the default button.
    box.setDefaultButton(pre == Answer::Yes ? QMessageBox::Yes : pre == Answer::No ? QMessageBox::No : QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    fitCaption(box, caption);
    // Yes and No map directly. Esc and any other result fall to default and give Answer::Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}
