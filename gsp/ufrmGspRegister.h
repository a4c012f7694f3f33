#pragma once
// The windows of the three quality registers: the list (TfrmGSPSaleStop, TfrmGSPBadPdt,
// TfrmGSPStockCheck) over the base list window, and the record dialog over the base dialog. The
// rules live in gsp::RegisterData; these only show the records and open the dialog. The
// maintenance register adds its period and "自动养护".

#include "framework/Lookups.h"
#include "framework/QueryRows.h"
#include "framework/ufrmBaseDialog.h"
#include "framework/ufrmBaseList1.h"
#include "gsp/GspRegisters.h"

#include <QHash>
#include <memory>

class QAction;
class TZtDBLookupComboBoxEx;

class TfrmGspRegister : public TfrmBaseList1 {
    Q_OBJECT
public:
    explicit TfrmGspRegister(gsp::Register r, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmGspRegister() override;

    gsp::Register reg() const { return m_reg; }
    gsp::RegisterData& data() { return *m_data; }

    // The maintenance register's period (other registers: none); setting it re-reads the list.
    QDate periodFrom() const;
    QDate periodTo() const;
    void setPeriod(const QDate& from, const QDate& to);
    // "自动养护": asks, runs, re-reads the list.
    void autoMaintain();

    QAction* mnuAutoMaintain = nullptr;

protected:
    TfrmBaseDialog* createDialog() override;
    SearchCatalogue findCatalogue() const override;
    void PrintOut(bool print) override;

private:
    void reload();

    gsp::Register m_reg;
    std::unique_ptr<gsp::RegisterData> m_data;
    class QDateEdit* m_from = nullptr;
    class QDateEdit* m_to = nullptr;
};

class TfrmGspRegisterDlg : public TfrmBaseDialog {
    Q_OBJECT
public:
    TfrmGspRegisterDlg(gsp::RegisterData& data, QWidget* parent = nullptr);

    gsp::RegisterData& data() { return m_data; }
    QWidget* fieldWidget(const QString& column) const { return m_fields.value(column); }

protected:
    void MDataSet1RefreshLookUp() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* makeField(const QString& column);
    TZtDBLookupComboBoxEx* lookupBox(const QString& column, MasterKind kind);

    gsp::RegisterData& m_data;
    QHash<QString, QWidget*> m_fields;
    QHash<int, QueryRows*> m_lists;   // by MasterKind
    QWidget* m_last = nullptr;
};

// The three menu commands' windows, and the temperature register's ("温湿度记录").
void registerGspWindows();
