/*
 * The client kind's list window and record dialog: TfrmClient lists md::Kind::Client records, and
 * its createDialog opens a TfrmClientDlg on the list's own data(), so a record saved in the dialog
 * is at once current in the list.
 */
#pragma once
// "客户资料": the list window and the record dialog.

#include "masterdata/ufrmMasterDlg.h"
#include "masterdata/ufrmMasterList.h"

class TfrmClientDlg : public TfrmMasterDlg {
    Q_OBJECT
public:
    explicit TfrmClientDlg(MasterData& data, QWidget* parent = nullptr) : TfrmMasterDlg(data, parent) {}
};

class TfrmClient : public TfrmMasterList {
    Q_OBJECT
public:
    explicit TfrmClient(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmMasterList(md::Kind::Client, db, parent)
    {
    }

protected:
    TfrmBaseDialog* createDialog() override { return new TfrmClientDlg(data(), this); }
};
