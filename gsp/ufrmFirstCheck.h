#pragma once
// "首营审核": the first-business approval of suppliers and drugs. A list of one kind, narrowed by
// state and by a text in the code or name; the current row is approved, stopped or set back to
// unapproved. The rule and the writing live in stock/FirstBusiness.

#include "stock/FirstBusiness.h"

#include <QList>
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmGSPFirstCheck : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGSPFirstCheck(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    // Reads the list again with the boxes' choices; keeps the current code when it is still shown.
    void reload();
    // Sets the current row's state (firstbusiness::Approved, …); the list is read again.
    void setCurrentState(int state);

    QTableWidget* grid() const { return m_grid; }
    QComboBox* ownerBox() const { return m_owner; }
    QComboBox* stateBox() const { return m_state; }
    QLineEdit* searchEdit() const { return m_search; }

private:
    firstbusiness::Owner owner() const;

    QSqlDatabase m_db;
    QComboBox* m_owner;
    QComboBox* m_state;
    QLineEdit* m_search;
    QTableWidget* m_grid;
    QList<firstbusiness::Row> m_rows;
};

// Registers the window of the command "首营审核".
void registerFirstCheckWindow();
