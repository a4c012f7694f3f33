#pragma once
// Shared pieces of the counter's windows: stored column layouts of its grids (field names from
// the models' header UserRole), a pick list for the grid's batch column, and swallowing Alt+F4.

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace posui {

// Applies the class's stored layout; without one the grid keeps all its columns.
void loadLayout(const QSqlDatabase& db, QTableView* grid, int classNo);
// Stores the grid's visible columns, in display order, with their widths. False on failure.
bool saveLayout(const QSqlDatabase& db, QTableView* grid, int classNo);
QString layoutText(QTableView* grid);
void applyLayoutText(QTableView* grid, const QString& text);

// A spontaneous close request while Alt is held: the window manager's Alt+F4.
bool isAltF4Close(const QEvent* closeEvent);

} // namespace posui

// A list to pick one row from, narrowed by a filter box over one column ("包含内容"). Rows
// marked as not to be taken (an expired batch) are shown in grey; they can still be highlighted,
// and what taking one means is for the caller to say.
class TfrmPosPick : public QDialog {
    Q_OBJECT
public:
    TfrmPosPick(const QString& caption, const QStringList& headers, const QList<QStringList>& rows, int filterColumn,
                QWidget* parent = nullptr, const QList<bool>& greyed = {});
    // The chosen row (index into rows); nothing when cancelled.
    std::optional<int> chosen() const { return m_chosen; }
    QTableView* grid() const { return m_grid; }
    QLineEdit* filterBox() const { return m_filter; }

    static std::optional<int> pick(QWidget* parent, const QString& caption, const QStringList& headers,
                                   const QList<QStringList>& rows, int filterColumn, const QList<bool>& greyed = {});

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void takeCurrent();

    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QTableView* m_grid;
    QLineEdit* m_filter;
    std::optional<int> m_chosen;
};
