#pragma once
// TfrmFindSelect: ticks rows of a list ("√"/"□" in the tick column; a click on that column or the
// Space key toggles). Confirming returns the ticked keys of the rows the text filter shows; the
// ticks live only in memory.

#include "framework/ufrmFind.h"

class TfrmFindSelect : public TfrmSearchBase {
    Q_OBJECT
public:
    TfrmFindSelect(const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent = nullptr);
    QStringList resultKeys() const { return m_keys; }

protected:
    void accept() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void toggle(int row);
    QStringList m_keys;
};
