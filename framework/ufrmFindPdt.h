#pragma once
// TfrmFindPdt ("选择药品"): the drug finder of the item grids. It fills a row set's drug column
// with the chosen drug; "新增" and "更改" hand over to the drug dialogs; its grid layout is kept
// under class 991.

#include "framework/Lookups.h"

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QPushButton;
class QTableView;
class RowSet;

class TfrmFindPdt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindPdt(const QSqlDatabase& db, QWidget* parent = nullptr);
    ~TfrmFindPdt() override;

    // Opens on a target: with text the search box has the focus, from a button the grid.
    // Returns whether a drug was put into the target column.
    bool pick(RowSet* target, const QString& column, const QString& text, bool fromButton);

    DrugFinder& finder() { return m_finder; }
    QLineEdit* searchBox() const { return m_text; }
    QTableView* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }

    // What "新增" and "更改" open (set by the drug subsystem); without them the buttons do nothing.
    static void setDrugDialogs(std::function<void(RowSet* target, const QString& column)> newPdt,
                               std::function<void(RowSet* target, const QString& column)> editPdt);

protected:
    void accept() override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void search();
    QSqlDatabase m_db;
    DrugFinder m_finder;
    RowSet* m_target = nullptr;
    QString m_column;
    bool m_picked = false;
    QLineEdit* m_text;
    QTableView* m_grid;
    QPushButton* m_ok;
};
