#pragma once
// TfrmFindAdvanced: the bill finder. Nothing is listed until "查找" (the text over the search
// columns and the dates, in SQL) or "高级" (conditions built in the filter window).

#include "framework/ufrmFind.h"

class TfrmFindAdvanced : public TfrmSearchBase {
    Q_OBJECT
public:
    TfrmFindAdvanced(const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent = nullptr);

    void find();       // "查找"
    void advanced();   // "高级"
    QPushButton* findButton() const { return m_find; }
    QPushButton* advancedButton() const { return m_advanced; }

protected:
    void textChanged() override;
    void datesChanged() override;
    void showEvent(QShowEvent* e) override;

private:
    void showGrid(bool on);
    QPushButton* m_find;
    QPushButton* m_advanced;
    QSqlDatabase m_db;
};
