#pragma once
// The operator list: new, change, delete, rights and password of the operators other than the
// built-in administrator.

#include "core/Operators.h"

#include <QSqlDatabase>
#include <QWidget>

class QPushButton;
class QTableWidget;

class TfrmOper : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOper(const QSqlDatabase& db, QWidget* parent = nullptr);

    void refresh(qint64 selectId = 0);
    QTableWidget* grid() const { return m_grid; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onNew();
    void onModify();
    void onDelete();
    void onRights();
    void onPassword();
    void updateCommands();
    const operators::Operator* current() const;

    QSqlDatabase m_db;
    QList<operators::Operator> m_rows;
    QTableWidget* m_grid;
    QPushButton* m_new;
    QPushButton* m_modify;
    QPushButton* m_delete;
    QPushButton* m_rights;
    QPushButton* m_password;
    QPushButton* m_close;
};
