/*
 * Store windows: the plain record dialog, which hides the record navigation for stores, and the
 * master list fixed to the store kind.
 */
#pragma once
// "仓库资料": the list window and the record dialog.

#include "masterdata/ufrmMasterDlg.h"
#include "masterdata/ufrmMasterList.h"

class TfrmStoreDlg : public TfrmMasterDlg {
    Q_OBJECT
public:
    explicit TfrmStoreDlg(MasterData& data, QWidget* parent = nullptr) : TfrmMasterDlg(data, parent) {}
};

class TfrmStore : public TfrmMasterList {
    Q_OBJECT
public:
    explicit TfrmStore(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmMasterList(md::Kind::Store, db, parent)
    {
    }

protected:
    TfrmBaseDialog* createDialog() override { return new TfrmStoreDlg(data(), this); }
};
