#pragma once
// The stock bill windows: one window class over the bill declarations of TdmStore. The four
// windows differ only in their declaration: the stock view command (not on the count), the
// automatic count (the count only, Ctrl+H), whether the batch column checks and lists stock, the
// store the batches are read from, and the count's typed bill number and missing total.

#include "framework/ufrmBaseBill1.h"
#include "stock/bills/udmStore.h"

class TfrmStoreBill : public TfrmBaseBill1 {
    Q_OBJECT
public:
    TfrmStoreBill(StoreBill kind, const QSqlDatabase& db, QWidget* parent);

    TdmStore& dm() { return *m_dm; }
    StoreBill kind() const { return m_kind; }

    QAction* mnuStockView = nullptr;   // "库存状况" (Ctrl+T)
    QAction* mnuAutoCount = nullptr;   // "自动盘点" (Ctrl+H)

protected:
    void UpdateCommands() override;
    void commandTriggered(Cmd c) override;
    void MDataSet1RefreshLookUp() override;

    // The scope of the automatic count: nullopt when cancelled, empty for every drug.
    virtual std::optional<QString> countScope();

private:
    TfrmStoreBill(StoreBill kind, TdmStore* dm, const QSqlDatabase& db, QWidget* parent);
    void autoCount();

    StoreBill m_kind;
    TdmStore* m_dm;   // a child of the window, so it outlives the bill session
};

class TfrmStoreIn : public TfrmStoreBill {
    Q_OBJECT
public:
    explicit TfrmStoreIn(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmStoreBill(StoreBill::In, db, parent) {}
};

class TfrmStoreOut : public TfrmStoreBill {
    Q_OBJECT
public:
    explicit TfrmStoreOut(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmStoreBill(StoreBill::Out, db, parent) {}
};

class TfrmStoreCheck : public TfrmStoreBill {
    Q_OBJECT
public:
    explicit TfrmStoreCheck(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmStoreBill(StoreBill::Check, db, parent) {}
};

class TfrmStoreShift : public TfrmStoreBill {
    Q_OBJECT
public:
    explicit TfrmStoreShift(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr)
        : TfrmStoreBill(StoreBill::Shift, db, parent) {}
};

// Makes the four windows reachable by their command names ("入库单", "出库单", "盘点单", "调拨单").
void registerStoreWindows();
