/*
 * Binds Qt widgets to one column of a RowSet. FieldLink resolves the column once, turns the set's
 * change signals into refreshNeeded, and routes every read and write through the set. Each control
 * pairs a link with a typed flag: refresh() shows the stored value unless the user is mid-edit,
 * and commit() writes only text the user typed. The date edit parses typed dates and opens a
 * calendar pop-up. The lookup box resolves typed text against a QueryRows list and opens a
 * drop-down list. commitBoundControl walks up from the focused widget and commits the control that
 * encloses it.
 */
#include "framework/ui_DBControls.h"

#include "core/BatchDate.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/NumberFormat.h"
#include "core/YqString.h"
#include "framework/Lookups.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

// ---- FieldLink ------------------------------------------------------------------------------

FieldLink::FieldLink(QObject* owner, RowSet* set, const QString& column)
    : QObject(owner), m_set(set), m_column(column), m_col(set->indexOf(column))
{
    // An unknown column throws here, so a link never holds index -1.
    if (m_col < 0)
        throw std::invalid_argument("unknown column: " + column.toStdString());
    // Keeps the name the set reports for that index, so object names and column() use the set's
    // spelling rather than the caller's text.
    m_column = set->columnName(m_col);
    connect(set, &RowSet::valueChanged, this, [this](int row, int col) {
        // A column the set does not store is refreshed on any change to the current row. A stored
        // column is refreshed only when its own cell changes.
        if (row == m_set->current() && (col == m_col || !m_set->isStored(m_col)))
            emit refreshNeeded();
    });
    connect(set, &RowSet::currentChanged, this, &FieldLink::refreshNeeded);
    connect(set, &RowSet::resetDone, this, &FieldLink::refreshNeeded);
    connect(set, &RowSet::stateChanged, this, &FieldLink::refreshNeeded);
}

QVariant FieldLink::value() const
{
    // A closed or empty set yields an invalid QVariant, which every control shows as empty text.
    if (!m_set->isActive() || m_set->isEmpty())
        return {};
    return m_set->value(m_col);
}

bool FieldLink::write(const QVariant& v) { return m_set->setValue(m_col, v); }

bool FieldLink::editable() const
{
    // All four conditions must hold, so an empty set is never editable even when canEdit() is
    // true.
    return !forcedReadOnly && m_set->canEdit() && !m_set->isEmpty() && !m_set->field(m_col).readOnly;
}

namespace {
QString editText(const FieldDef& f, const QVariant& v)
{
    // Null or invalid values show as empty text. Doubles use formatNumber with no mask, dates use
    // the field's display form, and anything else uses toString().
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double: return formatNumber(v.toDouble(), QString());
    case QMetaType::QDateTime:
    case QMetaType::QDate: return f.display(v);
    default: return v.toString();
    }
}
} // namespace

// ---- TZtDBEdit ------------------------------------------------------------------------------

TZtDBEdit::TZtDBEdit(RowSet* set, const QString& column, QWidget* parent)
    : QLineEdit(parent), m_link(new FieldLink(this, set, column))
{
    setObjectName(QStringLiteral("edt") + m_link->column());
    // A maxLength of 0 or less leaves the edit without a length limit.
    if (set->field(m_link->col()).maxLength > 0)
        setMaxLength(set->field(m_link->col()).maxLength);
    // textEdited fires only on user input, never on setText, so m_typed marks real typing only.
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(m_link, &FieldLink::refreshNeeded, this, &TZtDBEdit::refresh);
    refresh();
}

bool TZtDBEdit::commit()
{
    if (!m_typed)
        return true;
    // The flag is cleared before the write so that the refreshNeeded it triggers replaces the text
    // instead of keeping it.
    m_typed = false;
    if (!m_link->write(text())) {
        // The set refused the value, so the stored value is shown again and false tells the caller
        // the edit was not taken.
        refresh();
        return false;
    }
    return true;
}

void TZtDBEdit::refresh()
{
    // The read-only state is updated even when the typed text below is kept.
    setReadOnly(!m_link->editable());
    // Typing in progress is kept while only the state changes around it.
    if (m_typed && hasFocus() && m_link->set()->isEditing())
        return;
    m_typed = false;
    setText(editText(m_link->set()->field(m_link->col()), m_link->value()));
}

void TZtDBEdit::setForcedReadOnly(bool ro)
{
    m_link->forcedReadOnly = ro;
    refresh();
}

void TZtDBEdit::focusOutEvent(QFocusEvent* e)
{
    // A refused value has already been replaced by the stored one inside commit(), so the result
    // is not needed here.
    commit();
    QLineEdit::focusOutEvent(e);
}

// ---- calendar -------------------------------------------------------------------------------

TCalendarBrower::TCalendarBrower(const QDate& start, QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("CalendarBrower"));
    // Closing destroys the pop-up, so each opening builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    // Makes one navigation button. A nonzero years value steps by years; otherwise the button
    // steps by months.
    auto button = [&](const char* name, const QString& text, int years, int months) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        // NoFocus keeps the keyboard focus in the calendar while these buttons are clicked.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, years, months] {
            if (years)
                stepYear(years);
            else
                stepMonth(months);
        });
        bar->addWidget(b);
    };
    button("btnYearBack", QStringLiteral("<<"), -1, 0);
    button("btnMonthBack", QStringLiteral("<"), 0, -1);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_caption, 1);
    button("btnMonthForward", QStringLiteral(">"), 0, 1);
    button("btnYearForward", QStringLiteral(">>"), 1, 0);
    v->addLayout(bar);
    m_cal = new QCalendarWidget(this);
    m_cal->setObjectName(QStringLiteral("calendar"));
    // The calendar's own navigation bar is replaced by the buttons and caption above it.
    m_cal->setNavigationBarVisible(false);
    // This range matches the 1..9999 bounds that stepYear and stepMonth keep to.
    m_cal->setMinimumDate(QDate(1, 1, 1));
    m_cal->setMaximumDate(QDate(9999, 12, 31));
    // An invalid start date opens on today.
    m_cal->setSelectedDate(start.isValid() ? start : QDate::currentDate());
    v->addWidget(m_cal);
    connect(m_cal, &QCalendarWidget::currentPageChanged, this, [this] { updateCaption(); });
    connect(m_cal, &QCalendarWidget::selectionChanged, this, [this] { updateCaption(); });
    // A click on a day or Enter picks it; moving with the arrow keys does not.
    connect(m_cal, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        emit picked(d);
        close();
    });
    connect(m_cal, &QCalendarWidget::activated, this, [this](const QDate& d) {
        emit picked(d);
        close();
    });
    updateCaption();
}

QString TCalendarBrower::caption() const { return m_caption->text(); }

void TCalendarBrower::updateCaption()
{
    m_caption->setText(QString::number(m_cal->yearShown()) + QStringLiteral("年") + QString::number(m_cal->monthShown())
                       + QStringLiteral("月"));
}

void TCalendarBrower::stepYear(int delta)
{
    const QDate d = m_cal->selectedDate();
    // For example, 2024-02-29 plus one year gives y=2025; February 2025 has 28 days, so 2025-02-28
    // is selected.
    const int y = qBound(1, d.year() + delta, 9999);
    const QDate first(y, d.month(), 1);
    m_cal->setSelectedDate(QDate(y, d.month(), qMin(d.day(), first.daysInMonth())));
    // Moves the shown page to the newly selected month.
    m_cal->setCurrentPage(y, d.month());
}

void TCalendarBrower::stepMonth(int delta)
{
    const QDate d = m_cal->selectedDate();
    // Stepping from the first of the month keeps addMonths from clamping the day. For example,
    // 2024-01-31 with +1 gives 2024-02-01, and the day becomes min(31, 29), so 2024-02-29 is
    // selected.
    QDate first = QDate(d.year(), d.month(), 1).addMonths(delta);
    // A step that would pass year 1 or year 9999 is ignored and the selection kept.
    if (first.year() < 1 || first.year() > 9999)
        return;
    m_cal->setSelectedDate(QDate(first.year(), first.month(), qMin(d.day(), first.daysInMonth())));
    m_cal->setCurrentPage(first.year(), first.month());
}

void TCalendarBrower::keyPressEvent(QKeyEvent* e)
{
    // Esc closes without emitting picked.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit picked(m_cal->selectedDate());
        close();
        return;
    }
    QFrame::keyPressEvent(e);
}

namespace {
// Places a pop-up below an anchor (above it when there is no room), kept on the screen.
void placePopup(QWidget* popup, QWidget* anchor)
{
    // The pop-up is not shown yet, so its size comes from the size hint, raised to the minimum
    // size.
    const QSize s = popup->sizeHint().expandedTo(popup->minimumSize());
    QPoint p = anchor->mapToGlobal(QPoint(0, anchor->height()));
    const QScreen* screen = anchor->screen();
    if (screen) {
        const QRect r = screen->availableGeometry();
        // If it does not fit below the anchor, the pop-up's bottom is placed at the anchor's top
        // edge.
        if (p.y() + s.height() > r.bottom())
            p.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - s.height());
        // Shifted left so its right side ends at the screen's right edge.
        if (p.x() + s.width() > r.right())
            p.setX(r.right() - s.width());
    }
    popup->move(p);
}
} // namespace

// ---- TZtDBEditDate --------------------------------------------------------------------------

TZtDBEditDate::TZtDBEditDate(RowSet* set, const QString& column, QWidget* parent)
    : QWidget(parent), m_link(new FieldLink(this, set, column))
{
    setObjectName(QStringLiteral("edt") + m_link->column());
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btnCalendar"));
    m_button->setText(QStringLiteral("…"));
    // A NoFocus button leaves the focus in the edit when clicked, so opening the calendar does not
    // end editing.
    m_button->setFocusPolicy(Qt::NoFocus);
    h->addWidget(m_edit, 1);
    h->addWidget(m_button);
    // Focus given to this widget goes to the inner edit, which is why focus checks below use
    // m_edit.
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    // editingFinished fires on Enter and on focus loss. Enter first passes the event filter, and a
    // second commit then finds m_typed false and returns true.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { commit(); });
    // Enter on a refused date stays in the field instead of moving on.
    m_edit->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, &TZtDBEditDate::openCalendar);
    connect(m_link, &FieldLink::refreshNeeded, this, &TZtDBEditDate::refresh);
    refresh();
}

TZtDBEditDate::~TZtDBEditDate()
{
    // The inner edit loses the focus while this is being destroyed: nothing is committed then.
    disconnect(m_edit, nullptr, this, nullptr);
}

bool TZtDBEditDate::commit()
{
    // The message box takes the focus, so editingFinished would call commit again; this guard
    // stops a second message.
    if (m_refusing)
        return false;
    if (!m_typed)
        return true;
    m_typed = false;
    // The forms the grid's batch dates take (20281031, 2028-10-31, 2028.10.31, 2028/10/31); an
    // empty text clears the date. Anything else is refused with a word, never dropped silently.
    const std::optional<QDate> typed = batchdate::parseDate(m_edit->text());
    if (!typed) {
        // Refused on Enter, the text stays for correction; a field being left shows the stored
        // date again.
        if (m_edit->hasFocus()) {
            // m_typed is set again so refresh() keeps the text while focused, and the next Enter
            // or focus loss retries the parse.
            m_typed = true;
            m_edit->selectAll();
        } else {
            // The field is being left, so the typed text is dropped and the stored date shown.
            refresh();
        }
        m_refusing = true;
        ShowMsg(batchdate::fieldMessage(caption()), batchdate::kCaption, MsgIcon::Warning);
        m_refusing = false;
        return false;
    }
    // A valid date is written at midnight. The invalid date returned for empty text writes null,
    // which clears the field.
    const QVariant v = typed->isValid() ? QVariant(QDateTime(*typed, QTime(0, 0))) : QVariant();
    if (!m_link->write(v)) {
        refresh();
        return false;
    }
    return true;
}

bool TZtDBEditDate::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_edit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Only a refused commit swallows Enter. An accepted one lets the key go on, so the form
        // may move to the next field.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !commit()) {
            e->accept();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

QString TZtDBEditDate::caption() const
{
    // Order of preference: the explicit Caption, then the column's label, then the label of the
    // nearest QFormLayout row holding this widget, else empty.
    if (!Caption.isEmpty())
        return Caption;
    const QString label = m_link->set()->field(m_link->col()).label;
    if (!label.isEmpty())
        return label;
    // labelForField matches this widget only when it sits directly in that form, so ancestors are
    // walked until one matches.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* form = qobject_cast<QFormLayout*>(p->layout()))
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(const_cast<TZtDBEditDate*>(this))))
                return l->text();
    return {};
}

void TZtDBEditDate::refresh()
{
    updateReadOnly();
    // Same rule as TZtDBEdit: typing in progress survives a refresh while the edit is focused and
    // the set is editing.
    if (m_typed && m_edit->hasFocus() && m_link->set()->isEditing())
        return;
    m_typed = false;
    const QVariant v = m_link->value();
    const QDateTime dt = Dialect::readDate(v);
    // The stored value is read through Dialect::readDate and shown as yyyy-MM-dd; an unreadable
    // value shows empty.
    m_edit->setText(dt.isValid() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

void TZtDBEditDate::updateReadOnly()
{
    const bool ro = !m_link->editable();
    m_edit->setReadOnly(ro);
    m_button->setEnabled(!ro);
}

void TZtDBEditDate::setForcedReadOnly(bool ro)
{
    m_link->forcedReadOnly = ro;
    refresh();
}

void TZtDBEditDate::openCalendar()
{
    // Only one pop-up at a time; m_popup is a QPointer and becomes null once the pop-up closes and
    // deletes itself.
    if (!m_link->editable() || m_popup)
        return;
    const QDateTime cur = Dialect::readDate(m_link->value());
    m_popup = new TCalendarBrower(cur.isValid() ? cur.date() : QDate::currentDate(), this);
    connect(m_popup, &TCalendarBrower::picked, this, [this](const QDate& d) {
        // Clearing m_typed makes the following refresh show the picked date even over typed text.
        // The write's result is not checked; refresh shows whatever the set holds.
        m_typed = false;
        m_link->write(QDateTime(d, QTime(0, 0)));
        refresh();
    });
    placePopup(m_popup, this);
    m_popup->show();
    // The calendar takes the focus so arrow keys, Enter and Esc reach it at once.
    m_popup->calendar()->setFocus();
}

// ---- TZtDBCheckBox --------------------------------------------------------------------------

TZtDBCheckBox::TZtDBCheckBox(RowSet* set, const QString& column, const QString& text, QWidget* parent)
    : QCheckBox(text, parent), m_link(new FieldLink(this, set, column))
{
    setObjectName(QStringLiteral("chk") + m_link->column());
    // clicked fires on user clicks but not on setChecked, so refresh() never commits.
    connect(this, &QCheckBox::clicked, this, [this] { commit(); });
    connect(m_link, &FieldLink::refreshNeeded, this, &TZtDBCheckBox::refresh);
    refresh();
}

bool TZtDBCheckBox::commit()
{
    // Checked maps to 1 and unchecked to 0. For example, a stored 2 shows as checked; unchecking
    // writes 0, while a stored 1 that is still checked writes nothing.
    const int want = isChecked() ? 1 : 0;
    if (m_link->value().toInt() == want)
        return true;
    if (!m_link->write(want)) {
        refresh();
        return false;
    }
    return true;
}

void TZtDBCheckBox::refresh()
{
    setEnabled(m_link->editable());
    // Blocks toggled and stateChanged while the stored value is shown.
    const QSignalBlocker b(this);
    setChecked(m_link->value().toInt() != 0);
}

void TZtDBCheckBox::setForcedReadOnly(bool ro)
{
    m_link->forcedReadOnly = ro;
    refresh();
}

// ---- TZtDBLookupComboBoxEx ------------------------------------------------------------------

TZtDBLookupComboBoxEx::TZtDBLookupComboBoxEx(RowSet* set, const QString& column, QWidget* parent)
    : QWidget(parent), m_link(new FieldLink(this, set, column))
{
    setObjectName(QStringLiteral("lkp") + m_link->column());
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btnDropDown"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    h->addWidget(m_edit, 1);
    h->addWidget(m_button);
    setFocusProxy(m_edit);
    // The filter watches the inner edit's focus loss and keys, since those decide when typed text
    // is resolved.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(m_button, &QToolButton::clicked, this, &TZtDBLookupComboBoxEx::dropDown);
    // No refresh is done yet because ListSource and the field names are set after construction.
    // The text stays empty until the first refreshNeeded or an explicit refresh().
    connect(m_link, &FieldLink::refreshNeeded, this, &TZtDBLookupComboBoxEx::refresh);
}

TZtDBLookupComboBoxEx::~TZtDBLookupComboBoxEx()
{
    // Removing the filter and connections keeps the edit's focus loss during destruction from
    // calling commit().
    m_edit->removeEventFilter(this);
    disconnect(m_edit, nullptr, this, nullptr);
}

void TZtDBLookupComboBoxEx::setListBoxRowCount(int n)
{
    // Out-of-range values such as 0 or 30 leave the previous count, 7 by default.
    if (n >= 1 && n <= 25)
        m_rows = n;
}

QString TZtDBLookupComboBoxEx::text() const { return m_edit->text(); }

void TZtDBLookupComboBoxEx::refresh()
{
    const bool ro = !m_link->editable();
    m_edit->setReadOnly(ro);
    m_button->setEnabled(!ro);
    if (m_typed && m_edit->hasFocus() && m_link->set()->isEditing())
        return;
    m_typed = false;
    QString shown;
    // Without an open list and a ListField, the box shows empty text even when a code is stored.
    if (ListSource && ListSource->isOpen() && !ListField.isEmpty())
        shown = lookupDisplay(*ListSource, m_link->value(), KeyField, ListField);
    m_edit->setText(shown);
}

void TZtDBLookupComboBoxEx::setForcedReadOnly(bool ro)
{
    m_link->forcedReadOnly = ro;
    refresh();
}

bool TZtDBLookupComboBoxEx::commit()
{
    if (!m_typed)
        return true;
    m_typed = false;
    RowSet* set = m_link->set();
    // With nothing to resolve against, or no current row, the typed text is discarded, the display
    // restored, and failure reported.
    if (ListField.isEmpty() || !ListSource || !ListSource->isOpen() || !set->isActive() || set->isEmpty()) {
        refresh();
        return false;
    }
    const LookupResolution r = resolveLookup(*ListSource, m_edit->text(), KeyField, ListField, SearchField);
    switch (r.outcome) {
    // Cleared writes null and Found writes the list's key. NotFound writes nothing and calls
    // OnSearchFailed when it is set.
    case LookupResolution::Outcome::Cleared: m_link->write(QVariant()); break;
    case LookupResolution::Outcome::Found: m_link->write(r.key); break;
    case LookupResolution::Outcome::NotFound:
        if (OnSearchFailed)
            OnSearchFailed(this);
        break;
    }
    // m_typed is already false, so this always replaces the typed text with the stored value's
    // display, after NotFound as well.
    refresh();
    // Cleared and Found count as taken; the result of the write itself is not part of it.
    return r.outcome != LookupResolution::Outcome::NotFound;
}

bool TZtDBLookupComboBoxEx::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_edit) {
        if (e->type() == QEvent::FocusOut) {
            // A drop-down of this box takes the focus without leaving the box.
            if (!m_popup)
                commit();
        } else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Alt+Down or F4 opens the drop-down and is consumed.
            if ((k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) || k->key() == Qt::Key_F4) {
                dropDown();
                return true;
            }
            // When Enter2Tab is set or nothing was typed, Enter goes on to the edit. Otherwise it
            // commits, is consumed, and the focus stays in the box.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !Enter2Tab && m_typed) {
                commit();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

void TZtDBLookupComboBoxEx::dropDown()
{
    RowSet* set = m_link->set();
    if (m_popup || !set->isActive() || set->isEmpty() || !ListSource || !ListSource->isOpen() || !m_link->editable())
        return;
    const int listCol = ListSource->columnIndex(ListField);
    // A ListField missing from the list means there is no column to show, so no pop-up opens.
    if (listCol < 0)
        return;
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("LookupPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto* v = new QVBoxLayout(popup);
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(1);
    m_list = new QListView(popup);
    m_list->setObjectName(QStringLiteral("lstItems"));
    // The view shows ListSource itself, one column of it, so the list rows are the model's rows.
    m_list->setModel(ListSource);
    m_list->setModelColumn(listCol);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(m_list);
    if (ShowButton) {
        auto* h = new QHBoxLayout;
        auto* btnNew = new QPushButton(BtnNewCaption.isEmpty() ? QStringLiteral("新增") : BtnNewCaption, popup);
        btnNew->setObjectName(QStringLiteral("btnNew"));
        auto* btnFind = new QPushButton(BtnFindCaption.isEmpty() ? QStringLiteral("查找") : BtnFindCaption, popup);
        btnFind->setObjectName(QStringLiteral("btnFind"));
        h->addWidget(btnNew);
        h->addWidget(btnFind);
        v->addLayout(h);
        connect(btnNew, &QPushButton::clicked, this, [this, popup] {
            popup->close();
            if (OnBtnNewClick)
                OnBtnNewClick(this);
        });
        connect(btnFind, &QPushButton::clicked, this, [this, popup] {
            popup->close();
            if (OnBtnFindClick)
                OnBtnFindClick(this);
        });
    }
    // The list height is (m_rows + 1) * lineH + 10. With the default 7 rows and a font height of
    // 14, lineH=16 and the height is 8*16+10=138.
    const int lineH = m_list->fontMetrics().height() + 2;
    // A ListBoxWidth outside 1..480 falls back to the box's own width.
    const int w = ListBoxWidth > 0 && ListBoxWidth <= 480 ? ListBoxWidth : width();
    m_list->setFixedHeight((m_rows + 1) * lineH + 10);
    popup->setFixedWidth(w);
    // Positioned on the stored value.
    const int keyRow = [&] {
        // Picks the first row whose KeyField, trimmed, equals the stored code ignoring case. With
        // no match, or no KeyField column, row 0 is used.
        const int keyCol = ListSource->columnIndex(KeyField);
        const QString code = m_link->value().toString().trimmed();
        for (int r = 0; keyCol >= 0 && r < ListSource->rowCount(); ++r)
            if (ListSource->value(r, keyCol).toString().trimmed().compare(code, Qt::CaseInsensitive) == 0)
                return r;
        return 0;
    }();
    m_list->setCurrentIndex(ListSource->index(keyRow, listCol));
    connect(m_list, &QListView::clicked, this, [this, popup](const QModelIndex& i) {
        choose(i.row());
        popup->close();
    });
    // Key handling for the list, parented to the pop-up so it dies with it. Enter chooses the
    // current row and closes, Esc just closes, and other keys go to the list.
    struct Keys : QObject {
        TZtDBLookupComboBoxEx* box;
        QFrame* popup;
        QListView* list;
        Keys(TZtDBLookupComboBoxEx* b, QFrame* p, QListView* l) : QObject(p), box(b), popup(p), list(l) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::KeyPress)
                return false;
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (list->currentIndex().isValid())
                    box->choose(list->currentIndex().row());
                popup->close();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                popup->close();
                return true;
            }
            return false;
        }
    };
    m_list->installEventFilter(new Keys(this, popup, m_list));
    // Set before show(), so the edit's focus loss to the pop-up skips the commit in eventFilter.
    m_popup = popup;
    placePopup(popup, this);
    popup->show();
    m_list->setFocus();
}

void TZtDBLookupComboBoxEx::choose(int row)
{
    if (!ListSource)
        return;
    m_typed = false;
    // The key is read by column name from the chosen row; the write's result is not checked and
    // refresh shows what the set holds.
    m_link->write(ListSource->value(row, KeyField));
    refresh();
}

// ---- TZtSumLabel ----------------------------------------------------------------------------

TZtSumLabel::TZtSumLabel(RowSet* set, const QString& sumField, const QString& mask, QWidget* parent)
    : QLabel(parent), m_set(set), m_field(sumField), m_mask(mask)
{
    setObjectName(QStringLiteral("lblSum"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each connection recomputes the whole sum; valueChanged makes every typed value count before
    // its row is left.
    connect(set, &RowSet::resetDone, this, &TZtSumLabel::recompute);
    connect(set, &RowSet::stateChanged, this, &TZtSumLabel::recompute);
    connect(set, &RowSet::rowRemoved, this, &TZtSumLabel::recompute);
    // Every value typed counts at once, not when its row is left.
    connect(set, &RowSet::valueChanged, this, &TZtSumLabel::recompute);
    recompute();
}

void TZtSumLabel::recompute()
{
    // No rows, no total: a new bill shows an empty 合计, not a 0 nobody summed.
    if (!m_set->isActive() || m_set->isEmpty()) {
        clear();
        return;
    }
    // The set sums the column's values, and the total is formatted with the label's mask.
    setText(formatNumber(m_set->sum(m_set->indexOf(m_field)), m_mask));
}

bool commitBoundControl(QWidget* focus)
{
    // Walks up from the focus widget, so a focused inner edit of a date or lookup box reaches its
    // owner. dynamic_cast is used because BoundControl is not a QObject.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (auto* b = dynamic_cast<BoundControl*>(w))
            return b->commit();
        // Stops at the window boundary, so a control in an enclosing window is never committed.
        if (w->isWindow())
            break;
    }
    return true;
}
