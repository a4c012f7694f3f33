#pragma once
// The ageing dialog (应付款帐龄分析 / 应收款帐龄分析): the cut-off date, the age bands of
// TS_CopeGroup, the region and the ticked partners, the report kind. "确定" runs the ageing
// declaration and shows its result in a report window; refusals keep the dialog open. The band
// grid is edited in the dialog and stored by the "确定" that runs; "取消" drops its changes.

#include "reports/ReportDef.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QListWidget;
class QTableWidget;

class TfrmFinanceRptCopeAnalyze : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFinanceRptCopeAnalyze(const report::Declaration& d, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    QDateEdit* cutOffBox() const { return m_date; }
    QTableWidget* bandGrid() const { return m_bands; }
    QComboBox* regionBox() const { return m_region; }
    QListWidget* partnerList() const { return m_partners; }
    // The parameters "确定" runs with.
    report::Params params() const;
    // "确定": the ageing's refusal, else the result window (nullptr in a test without a main window).
    void confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillPartners();
    void setAll(bool ticked);
    void deleteBand();
    void appendBand();

    const report::Declaration& m_d;
    QSqlDatabase m_db;
    bool m_buying;
    QDateEdit* m_date = nullptr;
    QTableWidget* m_bands = nullptr;
    QComboBox* m_region = nullptr;
    QListWidget* m_partners = nullptr;
    QButtonGroup* m_kind = nullptr;
};
