/*
 * Two bound controls that read and write one column of a row set through a FieldLink. refresh
 * pulls the value and editability from the link; commit writes the control's text back, and when
 * the write fails, refresh restores the stored value. The choice box commits on each pick; the
 * memo commits when it loses focus, and only after the user has typed.
 */
#include "sales/ui_SalesControls.h"

#include "framework/RowSet.h"

TTextChoiceBox::TTextChoiceBox(RowSet* set, const QString& column, const QStringList& texts, QWidget* parent)
    : QComboBox(parent), m_link(new FieldLink(this, set, column))
{
    setObjectName(QStringLiteral("cbx") + m_link->column());
    addItems(texts);
    connect(this, &QComboBox::activated, this, [this] { commit(); });
    connect(m_link, &FieldLink::refreshNeeded, this, &TTextChoiceBox::refresh);
    refresh();
}

bool TTextChoiceBox::commit()
{
    // Nothing is written when no text is chosen or the choice equals the stored text.
    if (currentIndex() < 0 || m_link->value().toString() == currentText())
        return true;
    if (!m_link->write(currentText())) {
        refresh();
        return false;
    }
    return true;
}

void TTextChoiceBox::refresh()
{
    setEnabled(m_link->editable());
    const QSignalBlocker b(this);
    // Signals are blocked so setting the index is not taken for a user pick; a stored value not
    // among the texts gives findText -1 and leaves the box blank.
    setCurrentIndex(findText(m_link->value().toString().trimmed()));
}

void TTextChoiceBox::setForcedReadOnly(bool ro)
{
    m_link->forcedReadOnly = ro;
    refresh();
}

TZtDBMemo::TZtDBMemo(RowSet* set, const QString& column, bool rich, QWidget* parent)
    : QTextEdit(parent), m_link(new FieldLink(this, set, column)), m_rich(rich)
{
    setObjectName(QStringLiteral("mem") + m_link->column());
    setAcceptRichText(rich);
    setTabChangesFocus(true);
    connect(this, &QTextEdit::textChanged, this, [this] {
        // Only typing while focused counts; refresh fills the text with signals blocked.
        if (hasFocus())
            m_typed = true;
    });
    connect(m_link, &FieldLink::refreshNeeded, this, &TZtDBMemo::refresh);
    refresh();
}

bool TZtDBMemo::commit()
{
    if (!m_typed)
        return true;
    m_typed = false;
    // An empty rich page is stored as an empty string, not the HTML skeleton toHtml would give.
    const QString v = m_rich ? (document()->isEmpty() ? QString() : toHtml()) : toPlainText();
    if (!m_link->write(v)) {
        refresh();
        return false;
    }
    return true;
}

void TZtDBMemo::refresh()
{
    setReadOnly(!m_link->editable());
    // While the user has typed, focused, into a set being edited, a refresh must not overwrite the
    // unsaved text.
    if (m_typed && hasFocus() && m_link->set()->isEditing())
        return;
    m_typed = false;
    const QSignalBlocker b(this);
    const QString v = m_link->value().toString();
    // Stored text that does not look like HTML is shown as plain, even in a rich memo.
    if (m_rich && Qt::mightBeRichText(v))
        setHtml(v);
    else
        setPlainText(v);
}

void TZtDBMemo::setForcedReadOnly(bool ro)
{
    m_link->forcedReadOnly = ro;
    refresh();
}

void TZtDBMemo::focusOutEvent(QFocusEvent* e)
{
    commit();
    QTextEdit::focusOutEvent(e);
}
