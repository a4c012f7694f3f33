#pragma once
// TfrmIllDoc: the medical records ("电子病历"), a read-only list of patients on the list window;
// TfrmIllDocDlg: the record dialog, the patient's fields and one page at a time ("上一页",
// "下一页"). The rules are sales/IllDoc's; both windows share the list's patient and page sets.

#include "framework/ufrmBaseDialog.h"
#include "framework/ufrmBaseList1.h"

#include <memory>

class QLineEdit;
class QPushButton;
class TZtDBMemo;

class TfrmIllDoc : public TfrmBaseList1 {
    Q_OBJECT
public:
    explicit TfrmIllDoc(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmIllDoc() override;
    RowSet& pages() { return *m_pages; }

protected:
    TfrmBaseDialog* createDialog() override;
    QList<CatalogueEntry> conditionCatalogue() const override;
    void commandTriggered(Cmd c) override;

private:
    std::unique_ptr<RowSet> m_pages;
};

class TfrmIllDocDlg : public TfrmBaseDialog {
    Q_OBJECT
public:
    TfrmIllDocDlg(RowSet& docs, RowSet& pages, QWidget* parent = nullptr);

    QLineEdit* edtPageNo;
    TZtDBMemo* memContent;
    QPushButton *btnPrior, *btnNext;

private:
    void showPageNo();
    RowSet& m_pages;
};
