#pragma once
// The list windows of the master records (drugs, employees, customers, suppliers, stores): a
// grid of the kind's records over the base list window, with the kind's filter catalogue,
// layout class, print title and record dialog. The rules live in MasterData; this window only
// shows the list and opens the dialog on its current row.

#include "framework/ufrmBaseList1.h"
#include "masterdata/udmFiles.h"

#include <memory>

class TfrmMasterList : public TfrmBaseList1 {
    Q_OBJECT
public:
    explicit TfrmMasterList(md::Kind kind, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmMasterList() override;

    md::Kind kind() const { return m_kind; }
    MasterData& data() { return *m_data; }

protected:
    TfrmBaseDialog* createDialog() override;
    QList<CatalogueEntry> conditionCatalogue() const override;
    void commandTriggered(Cmd c) override;

private:
    md::Kind m_kind;
    std::unique_ptr<MasterData> m_data;
};
