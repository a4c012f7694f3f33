/*
 * The employee kind's list window and record dialog: TfrmEmp lists md::Kind::Emp records, and its
 * createDialog opens a TfrmEmpDlg on the list's own data(), sharing its record set.
 */
#pragma once
// "员工资料": the list window and the record dialog.

#include "masterdata/ufrmMasterDlg.h"
#include "masterdata/ufrmMasterList.h"

class TfrmEmpDlg : public TfrmMasterDlg {
    Q_OBJECT
public:
    explicit TfrmEmpDlg(MasterData& data, QWidget* parent = nullptr) : TfrmMasterDlg(data, parent) {}
};

class TfrmEmp : public TfrmMasterList {
    Q_OBJECT
public:
    explicit TfrmEmp(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmMasterList(md::Kind::Emp, db, parent)
    {
    }

protected:
    TfrmBaseDialog* createDialog() override { return new TfrmEmpDlg(data(), this); }
};
