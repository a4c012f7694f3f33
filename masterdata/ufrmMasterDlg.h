#pragma once
// The record dialogs of employees, customers, suppliers and stores (TfrmEmpDlg, TfrmClientDlg,
// TfrmProviderDlg, TfrmStoreDlg): the kind's fields on the base dialog, over the list's record
// set. Enter in the last field starts the next new record, so records can be typed one after
// another; the code is read-only once other rows use it.

#include "framework/QueryRows.h"
#include "framework/ufrmBaseDialog.h"
#include "masterdata/udmFiles.h"

#include <QHash>

class QTabWidget;
class TLicensePage;

class TfrmMasterDlg : public TfrmBaseDialog {
    Q_OBJECT
public:
    TfrmMasterDlg(MasterData& data, QWidget* parent = nullptr);

    MasterData& data() { return m_data; }
    // The editor of a column (a TZtDBEdit, TZtDBEditDate, TZtDBCheckBox or lookup box).
    QWidget* fieldWidget(const QString& column) const { return m_fields.value(column); }
    // Suppliers, customers and drugs: the "证照" page (null for the other kinds).
    TLicensePage* licensePage() const { return m_licensePage; }
    // Suppliers and customers: the pages "基本信息" and "证照" (the drug dialog has its own).
    QTabWidget* pgcMaster = nullptr;

protected:
    // Adds the editor of one column under its label into a layout the caller placed.
    QWidget* makeField(const QString& column, QWidget* parent);
    // Enter in this editor starts the next new record.
    void setLastField(QWidget* editor);
    void updateKeyLock();
    // Makes the "证照" page for the kind's owner and keeps it on the record shown.
    TLicensePage* makeLicensePage(QWidget* parent);
    void updateLicenseOwner();
    void MDataSet1RefreshLookUp() override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // Unsaved licences are offered for saving first; a refused save keeps the dialog open.
    void closeEvent(QCloseEvent* e) override;

    MasterData& m_data;
    QHash<QString, QWidget*> m_fields;
    QHash<QString, QueryRows*> m_lists;   // lookup lists by the column they serve
    QWidget* m_last = nullptr;
    TLicensePage* m_licensePage = nullptr;
};
