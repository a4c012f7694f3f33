#pragma once
// TfrmCFFind: the prescription search ("处方查找"), a list of the counter sales with a registered
// prescription over a period and a filter, one line per drug row; "明细" opens TfrmCFFindDlg
// ("处方信息") on the current sale. A plain list until the report window takes it over; the
// query is sales/CFFind's.

#include "framework/Conditions.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QWidget>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class QueryRows;

class TfrmCFFind : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCFFind(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    QDateEdit *dtpFrom, *dtpTo;
    QPushButton *btnRefresh, *btnFilter, *btnDetail, *btnCustom, *btnPrint, *btnClose;
    QTableView* DBGrid1;
    QueryRows* rows;

    // Reads the list again for the period and the filter.
    void refresh();
    // "明细": the current sale's prescription, modal; nothing on an empty list.
    void detail();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QSqlDatabase m_db;
    ConditionList m_conditions;
    SqlCondition m_filter;
};

class TfrmCFFindDlg : public QDialog {
    Q_OBJECT
public:
    TfrmCFFindDlg(const QSqlDatabase& db, const QString& billNo, QWidget* parent = nullptr);
    QTabWidget* tabs;
    QPlainTextEdit* memContent;
    QTableView* grdDrugs;
    QueryRows* drugs;
};
