#pragma once
// TfrmPdtDlg ("药品资料"): a drug on two tabs, "基本信息" with every field the user keeps and
// "拆零换算" with the grid of extra units. Enter in "国家批价" starts the next drug and goes back
// to "药品编号", so drugs can be typed one after another. The counter's copy has no dosage form.

#include "masterdata/ufrmMasterDlg.h"

class QTabWidget;
class TDBGrid;
class RowSetModel;

class TfrmPdtDlg : public TfrmMasterDlg {
    Q_OBJECT
public:
    TfrmPdtDlg(MasterData& data, QWidget* parent = nullptr, bool counterCopy = false);
    ~TfrmPdtDlg() override;

    QTabWidget* pgcPdt;
    TDBGrid* grdUnit;

protected:
    void commandTriggered(Cmd c) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    RowSetModel* m_unitModel;
};
