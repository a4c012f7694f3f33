#pragma once
// "选择仓库": tick the stores the stock view shows side by side (one to ten of them).

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

class QListWidget;
class QPushButton;

class TfrmStoreSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStoreSelect(const QSqlDatabase& db, QWidget* parent = nullptr);

    // The ticked store numbers in list order; empty when cancelled or nothing was chosen.
    QStringList result() const { return m_result; }

    void accept() override;
    void reject() override;

private:
    void tickAll(bool on);

    QListWidget* m_list;
    QStringList m_result;
};
