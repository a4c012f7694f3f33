#pragma once
// Data-aware controls over a row set column: the text edit, the date edit with its calendar,
// the check box, the lookup box and the running-total label. Each shows the current row's
// value and writes what the user typed through RowSet::setValue, so the set's read-only and
// record-lock rules hold for them as for every other caller.

#include "framework/QueryRows.h"
#include "framework/RowSet.h"

#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCalendarWidget;
class QListView;
class QPushButton;
class QToolButton;

// The part every bound control shares.
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QObject* owner, RowSet* set, const QString& column);
    RowSet* set() const { return m_set; }
    QString column() const { return m_column; }
    int col() const { return m_col; }
    QVariant value() const;
    bool write(const QVariant& v);
    // May the user type into it now (set editable, field not read-only, not forced read-only).
    bool editable() const;
    bool forcedReadOnly = false;

signals:
    void refreshNeeded();

private:
    RowSet* m_set;
    QString m_column;
    int m_col;
};

// A bound control: commit() writes the typed value, refresh() shows the stored one.
class BoundControl {
public:
    virtual ~BoundControl() = default;
    virtual bool commit() = 0;
    virtual void refresh() = 0;
    virtual void setForcedReadOnly(bool ro) = 0;
};

class TZtDBEdit : public QLineEdit, public BoundControl {
    Q_OBJECT
public:
    TZtDBEdit(RowSet* set, const QString& column, QWidget* parent = nullptr);
    bool commit() override;
    void refresh() override;
    void setForcedReadOnly(bool ro) override;
    FieldLink* link() const { return m_link; }

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    FieldLink* m_link;
    bool m_typed = false;
};

// The calendar pop-up: caption year年month月, year and month buttons; Enter or a click on a day
// picks it, Esc or leaving closes without a choice.
class TCalendarBrower : public QFrame {
    Q_OBJECT
public:
    explicit TCalendarBrower(const QDate& start, QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return m_cal; }
    QString caption() const;
    void stepYear(int delta);
    void stepMonth(int delta);

signals:
    void picked(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void updateCaption();
    QCalendarWidget* m_cal;
    QLabel* m_caption;
};

class TZtDBEditDate : public QWidget, public BoundControl {
    Q_OBJECT
public:
    TZtDBEditDate(RowSet* set, const QString& column, QWidget* parent = nullptr);
    ~TZtDBEditDate() override;
    bool commit() override;
    void refresh() override;
    void setForcedReadOnly(bool ro) override;
    QLineEdit* edit() const { return m_edit; }
    QToolButton* button() const { return m_button; }
    TCalendarBrower* popup() const { return m_popup; }
    void openCalendar();
    // The field's label, named when a typed text is refused; else the column's label or the
    // label beside it in a form.
    QString Caption;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void updateReadOnly();
    QString caption() const;
    FieldLink* m_link;
    QLineEdit* m_edit;
    QToolButton* m_button;
    QPointer<TCalendarBrower> m_popup;
    bool m_typed = false;
    bool m_refusing = false;   // the refusal's message is up: the field losing the focus to it is no second commit
};

class TZtDBCheckBox : public QCheckBox, public BoundControl {
    Q_OBJECT
public:
    TZtDBCheckBox(RowSet* set, const QString& column, const QString& text, QWidget* parent = nullptr);
    bool commit() override;
    void refresh() override;
    void setForcedReadOnly(bool ro) override;

private:
    FieldLink* m_link;
};

// The lookup box: shows the list's name for the stored code; typed text is resolved against
// the list when the box is left (a code, else a name; letter case ignored); a drop-down lists
// the names with new and find buttons.
class TZtDBLookupComboBoxEx : public QWidget, public BoundControl {
    Q_OBJECT
public:
    TZtDBLookupComboBoxEx(RowSet* set, const QString& column, QWidget* parent = nullptr);
    ~TZtDBLookupComboBoxEx() override;

    QueryRows* ListSource = nullptr;
    QString KeyField, ListField, SearchField;
    int ListBoxWidth = 0;   // 0..480; 0 = the box's width
    bool ShowButton = true;
    QString BtnNewCaption, BtnFindCaption;
    bool Enter2Tab = true;
    std::function<void(TZtDBLookupComboBoxEx*)> OnBtnNewClick, OnBtnFindClick, OnSearchFailed;

    void setListBoxRowCount(int n);   // 1..25; other values are ignored
    int listBoxRowCount() const { return m_rows; }

    bool commit() override;   // resolves typed text
    void refresh() override;  // the display rule
    void setForcedReadOnly(bool ro) override;
    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    void dropDown();
    QFrame* popup() const { return m_popup; }
    RowSet* dataSet() const { return m_link->set(); }
    QString dataField() const { return m_link->column(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void choose(int row);
    FieldLink* m_link;
    QLineEdit* m_edit;
    QToolButton* m_button;
    QPointer<QFrame> m_popup;
    QListView* m_list = nullptr;
    int m_rows = 7;
    bool m_typed = false;
};

// The running total under a grid: "0", or the sum of the column formatted with the mask while
// the set is open and not empty; it follows every value as it is typed, the row being edited too.
class TZtSumLabel : public QLabel {
    Q_OBJECT
public:
    TZtSumLabel(RowSet* set, const QString& sumField, const QString& mask, QWidget* parent = nullptr);
    void recompute();

private:
    RowSet* m_set;
    QString m_field;
    QString m_mask;
};

// Commits the bound control that has the focus (or contains it); true when there was none or
// the value was taken.
bool commitBoundControl(QWidget* focus);
