#pragma once
// TfrmBaseList1: a list of records (master data, registers) with one tool bar over a grid.
// New appends a row to the list's own row set and opens the record dialog on it; modify (or a
// double-click) opens the dialog on the current row; delete is the common command. Filter keeps
// its conditions and joins their result to the list's own condition as "AND (...)".

#include "framework/GridLayout.h"
#include "framework/SearchCatalogue.h"
#include "framework/ufrmBaseEdit.h"

#include <memory>

class QTableView;
class QToolButton;
class RowSetModel;
class TfrmBaseDialog;

class TfrmBaseList1 : public TfrmBaseEdit {
    Q_OBJECT
public:
    // The list shows the rows of table, keyed by keyColumn; classNo keys its grid layout.
    TfrmBaseList1(const QString& table, const QString& keyColumn, int classNo, const QString& defaultLayout,
                  const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmBaseList1() override;

    RowSet& list() { return *m_set; }
    QTableView* DBGrid1;
    RowSetModel* model;
    QToolButton *btnNew, *btnModify, *btnDelete, *btnAudit, *btnFind, *btnClose, *btnCustom, *btnPrint, *btnExcel,
        *btnAct, *btnFilter;

    // The title of the list's print (the grid print under "编制单位：" and the company); the
    // window's caption when empty.
    QString PrintTitle;

    // The list's own condition (e.g. a kind of record); the filter is joined to it.
    void setBaseSelection(const SqlCondition& c) { m_base = c; }
    // "过滤": the filter window over the condition catalogue; false when cancelled.
    bool filter();
    // Applies a filter result as the window's filter and reopens the list.
    void applyFilter(const SqlCondition& result);
    // The record dialog on the list's row set, current row.
    bool openDialog();

protected:
    // The window's record dialog (on list(), key column set); nullptr: none.
    virtual TfrmBaseDialog* createDialog() { return nullptr; }
    virtual QList<CatalogueEntry> conditionCatalogue() const { return {}; }
    virtual SearchCatalogue findCatalogue() const { return {}; }
    void commandTriggered(Cmd c) override;
    void PrintOut(bool print) override;
    void closeEvent(QCloseEvent* e) override;
    // The list's stored layout: its class number and its table.
    LayoutKey layoutKey() const { return {m_classNo, m_table}; }

private:
    std::unique_ptr<RowSet> m_set;
    QString m_key;
    int m_classNo;
    QString m_table;
    SqlCondition m_base;
};
