/*
 * Supplier windows: the plain record dialog, and the master list fixed to the supplier kind, which
 * opens that dialog on its own MasterData.
 */
#pragma once
// "供应商资料": the list window and the record dialog.

#include "masterdata/ufrmMasterDlg.h"
#include "masterdata/ufrmMasterList.h"

class TfrmProviderDlg : public TfrmMasterDlg {
    Q_OBJECT
public:
    explicit TfrmProviderDlg(MasterData& data, QWidget* parent = nullptr) : TfrmMasterDlg(data, parent) {}
};

class TfrmProvider : public TfrmMasterList {
    Q_OBJECT
public:
    explicit TfrmProvider(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmMasterList(md::Kind::Provider, db, parent)
    {
    }

protected:
    TfrmBaseDialog* createDialog() override { return new TfrmProviderDlg(data(), this); }
};
