#pragma once
// Assigning an operator's rights by ticking them in five lists.

#include <QDialog>
#include <QSqlDatabase>

class QListWidget;
class QTabWidget;

class TfrmRights : public QDialog {
    Q_OBJECT
public:
    TfrmRights(const QSqlDatabase& db, qint64 operId, const QString& account, QWidget* parent = nullptr);

    // The list of tab i (for the window's tests).
    QListWidget* list(int tab) const { return m_lists.value(tab); }
    QTabWidget* tabs() const { return m_tabs; }

private:
    void setAllOnVisibleTab(bool on);
    void onOk();

    QSqlDatabase m_db;
    qint64 m_id;
    QString m_old;
    QTabWidget* m_tabs;
    QList<QListWidget*> m_lists;
};
