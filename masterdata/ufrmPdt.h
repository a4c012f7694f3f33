#pragma once
// "药品资料": the drug list. Besides the list commands, "库存状况" (Ctrl+T) shows the current
// drug's stock by store and batch.

#include "masterdata/ufrmMasterList.h"
#include "masterdata/ufrmPdtDlg.h"

class QAction;

class TfrmPdt : public TfrmMasterList {
    Q_OBJECT
public:
    explicit TfrmPdt(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    QAction* mnuStock;
    QToolButton* btnStock;
    void showStock();

protected:
    TfrmBaseDialog* createDialog() override { return new TfrmPdtDlg(data(), this); }
};
