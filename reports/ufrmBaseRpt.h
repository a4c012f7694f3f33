#pragma once
// TfrmBaseRpt: the one report window. It shows a report declaration (reports/ReportDef): the
// period, store, party and drug boxes the declaration asks for, the grid with its marker rows,
// and the commands 预览, 打印, Excel, 定制, 过滤, 刷新, 明细, 单据, 关闭 plus the report's own.
// Everything it shows comes from report::run; the window only binds.

#include "core/ufrmShowChild.h"
#include "framework/Conditions.h"
#include "reports/ReportDef.h"
#include "bills/BillFamily.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QSpinBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QToolButton;

class TfrmBaseRpt : public QWidget, public AlertList, public billfamily::PriceHistoryView {
    Q_OBJECT
public:
    explicit TfrmBaseRpt(const report::Declaration& d, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmBaseRpt() override;

    const report::Declaration& declaration() const { return m_d; }
    const report::Params& params() const { return m_p; }
    const report::Result& result() const { return m_r; }
    // New parameters (a drill-down), then one rerun.
    void setParams(const report::Params& p);
    void rerun();

    bool listIsEmpty() const override { return m_r.dataRows() == 0; }
    void showHistory(const billfamily::PriceHistoryRequest& request) override;

    QTableView* grid() const { return m_grid; }
    QDateEdit* dateFrom() const { return m_from; }
    QDateEdit* dateTo() const { return m_to; }
    QComboBox* storeBox() const { return m_store; }
    QSpinBox* yearBox() const { return m_year; }
    QAction* command(const QString& caption) const;

    // Print and preview of the grid (title, period, company, store lines); of the list's quality
    // sheets when they are its print.
    void printOut(bool print);
    // The quality sheets over the data rows.
    void printSheets(bool print);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* addCommand(const QString& caption, const char* objectName, const QKeySequence& key, void (TfrmBaseRpt::*run)());
    void readBoxes();
    void fillModel();
    int currentRow() const;
    void cmdPreview() { printOut(false); }
    void cmdPrint() { printOut(true); }
    void cmdSheetPreview() { printSheets(false); }
    void cmdSheetPrint() { printSheets(true); }
    void cmdExcel();
    void cmdCustom();
    void cmdFilter();
    void cmdDetail();
    void cmdBill();
    void cmdClose();
    void cmdStockView();
    void cmdToOrder();
    void updateCommands();
    // The stock place with more than ten stores: which ones to show (cancelled: this workstation's).
    void chooseStores();

    const report::Declaration& m_d;
    QSqlDatabase m_db;
    report::Params m_p;
    report::Result m_r;
    bool m_loading = true;
    QDateEdit *m_from = nullptr, *m_to = nullptr;
    QComboBox* m_store = nullptr;
    QSpinBox* m_year = nullptr;
    QComboBox* m_party = nullptr;
    QCheckBox* m_all = nullptr;
    QLineEdit* m_drug = nullptr;
    QLabel* m_drugName = nullptr;
    QLineEdit* m_text = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QList<QAction*> m_commands;
};

// "明细" of a report that opens a dialog of its own (Declaration::detailDialog): the window
// library that owns the dialog registers how it opens on a row, so the report logic needs none
// of it.
using DetailDialogOpener = std::function<void(const QSqlDatabase& db, const QVariantMap& row, QWidget* parent)>;
void registerDetailDialog(const QString& name, DetailDialogOpener open);
