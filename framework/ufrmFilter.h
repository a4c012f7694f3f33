#pragma once
// TfrmFilter ("过滤"): builds conditions from a condition catalogue. The conditions are kept as
// structures (ConditionList) and rendered with bound values; the caller joins the result to its
// own condition as "AND (result)". Keyboard: Enter in the value box adds the condition typed
// there; Enter on an empty text box or elsewhere confirms.

#include "framework/Conditions.h"
#include "framework/QueryRows.h"

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class TfrmFilter : public QDialog {
    Q_OBJECT
public:
    TfrmFilter(const QList<CatalogueEntry>& catalogue, const ConditionList& conditions, const QSqlDatabase& db,
               QWidget* parent = nullptr);

    // After "确定": the edited conditions and their result.
    const ConditionList& conditions() const { return m_conditions; }
    SqlCondition resultCondition() const;

    // The steps of the window, for its buttons and for tests.
    void selectEntry(int index);
    bool addCondition();   // "增加"
    void removeCondition();
    void clearConditions();
    void openBracket();
    void closeBracket();

    QListWidget* catalogueList() const { return m_items; }
    QListWidget* conditionList() const { return m_lines; }
    QComboBox* operatorBox() const { return m_ops; }
    QLineEdit* textValue() const { return m_textValue; }
    QDateEdit* dateValue() const { return m_dateValue; }
    QComboBox* listValue() const { return m_listValue; }
    QComboBox* lookupValue() const { return m_lookupValue; }
    QRadioButton* orButton() const { return m_or; }

    // "确定": refused while the brackets do not pair.
    void accept() override;

protected:
    // Enter in the value box adds the condition (it does not confirm the window); Enter in an
    // empty text box, or anywhere else, is "确定".
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refreshLines();
    QList<CatalogueEntry> m_catalogue;
    ConditionList m_conditions;
    QSqlDatabase m_db;
    QueryRows m_lookupRows;
    QListWidget* m_items;
    QListWidget* m_lines;
    QComboBox* m_ops;
    QStackedWidget* m_values;
    QLineEdit* m_textValue;
    QDateEdit* m_dateValue;
    QComboBox* m_listValue;
    QComboBox* m_lookupValue;
    QRadioButton* m_and;
    QRadioButton* m_or;
};
