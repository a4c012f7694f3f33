#pragma once
// The selection dialog: one column of values from a SELECT, narrowed by a filter box.

#include <QDialog>
#include <QSqlDatabase>
#include <QVariantList>
#include <optional>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

class TfrmSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDlg(QWidget* parent = nullptr);

    // Fills the list with the field of every row of the SELECT; clears the filter.
    void prepare(const QSqlDatabase& db, const QString& select, const QString& field, const QVariantList& binds = {});
    // The value chosen with "确定".
    QString chosen() const { return m_chosen; }

    QTableView* grid() const { return m_grid; }
    QLineEdit* filterBox() const { return m_filter; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyFilter();
    void updateState();
    void onOk();

    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QTableView* m_grid;
    QLineEdit* m_filter;
    QPushButton* m_ok;
    QString m_chosen;
};

// Lets the user pick one row of the SELECT and returns its field's value; nothing when cancelled.
// Uses the shared selection dialog made at start-up, or a fresh one.
std::optional<QString> PickValue(const QSqlDatabase& db, const QString& select, const QString& field,
                                 const QVariantList& binds = {});
