#pragma once
// TfrmCFFindDlg: "处方信息", the prescription of one counter sale with its two tabs ("处方内容",
// "销售药品"). The report "处方查找" opens it with "明细" on a row (registered by the sales windows).

#include <QDialog>
#include <QSqlDatabase>

class QPlainTextEdit;
class QTableView;
class QTabWidget;
class QueryRows;

class TfrmCFFindDlg : public QDialog {
    Q_OBJECT
public:
    TfrmCFFindDlg(const QSqlDatabase& db, const QString& billNo, QWidget* parent = nullptr);
    QTabWidget* tabs;
    QPlainTextEdit* memContent;
    QTableView* grdDrugs;
    QueryRows* drugs;
};
