#pragma once
// TfrmBaseBill1: the one-grid bill window. A concrete bill declares a BillDef (tables, fields,
// lookups, checks, posting steps, search catalogue) and overrides a few hooks; this window lays
// out the header panel from the declared fields, shows the items in the grid with the stored
// layout of the bill's class number, applies the approval state, and runs approval and find.

#include "framework/BillDef.h"
#include "framework/GridLayout.h"
#include "framework/ufrmBaseEdit.h"

#include <QHash>
#include <memory>

class QComboBox;
class QLabel;
class QToolButton;
class RowSetModel;
class TDBGrid;
class TZtDBEdit;
class TZtSumLabel;

class TfrmBaseBill1 : public TfrmBaseEdit {
    Q_OBJECT
public:
    // db: the business connection (TdmSys::cnn() when not given).
    explicit TfrmBaseBill1(BillDef def, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmBaseBill1() override;

    BillSession& bill() { return *m_bill; }
    RowSet& head() { return m_bill->head(); }
    RowSet& items() { return m_bill->items(); }

    QWidget* Panel15;
    QLabel* Label4;       // the bill's name
    QLabel* lblCoName;    // the company
    QLabel* imgAudit;     // the approval stamp
    TZtDBEdit* MSDBEdit1; // the bill number
    TDBGrid* DBGrid1;
    RowSetModel* itemModel;
    TZtSumLabel* sumLabel = nullptr;
    QWidget* memo = nullptr;
    QComboBox* cbxPrintFormat;
    QToolButton *btnPrint, *btnAct, *btnNew, *btnSave, *btnAudit, *btnFind, *btnClose;
    QAction* mnuDesign = nullptr;   // "设计报表", for the classes with designed prints

    QWidget* headerEditor(const QString& column) const { return m_editors.value(column.toLower()); }
    // The printed formats offered before "自定义" (the bill's print layouts fill it).
    void setPrintFormats(const QStringList& names);

    // Whether this bill issues stock (Enter on the batch column then checks the batch), and
    // whether its batch list shows only batches in stock.
    bool IssuesStock = false;
    bool InStockOnly = false;
    // The header column naming the store whose batches the batch column checks and lists (a
    // transfer's issuing store is "StoreNo_Out").
    QString StoreColumn = QStringLiteral("StoreNo");

protected:
    RecordView recordView() const override;
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;
    void PrintOut(bool print) override;
    void closeEvent(QCloseEvent* e) override;
    // The item grid's stored layout: the bill's class number and its kind.
    LayoutKey layoutKey() const;

    // Enter in a grid column (before the grid moves on); true consumes the key.
    virtual bool gridEnter(const QString& field);
    // Alt+Down or the column's button: the drug, unit or batch picker.
    virtual void gridPick(const QString& field);
    // Prints the current bill in the chosen built-in format: the print layouts of the bill's kind
    // (printing/BillPrint), found by the declaration's billKind, so every bill window has them.
    virtual void printBill(int format, bool print);

private:
    void buildHeader();
    void designReport();
    QString currentBillNo() const;   // the number of the current header row
    void reloadList(MasterKind kind);
    QString store() const;

    std::unique_ptr<BillSession> m_bill;
    QHash<QString, QWidget*> m_editors;
    QHash<int, QueryRows*> m_lists;
    QStringList m_printFormats;
    bool m_removingRow = false;
};

inline const QString kSaveBeforePrintMsg = QStringLiteral("请先保存单据，再打印！");
inline const QString kCustomPrintFormat = QStringLiteral("自定义");
