#pragma once
// The record dialog of an operator: account and description.

#include "core/Operators.h"

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;

class TfrmOperDlg : public QDialog {
    Q_OBJECT
public:
    // op.id 0 for a new operator.
    TfrmOperDlg(const QSqlDatabase& db, const operators::Operator& op, QWidget* parent = nullptr);
    const operators::Operator& savedOperator() const { return m_op; }

private:
    void onOk();

    QSqlDatabase m_db;
    operators::Operator m_op;
    QLineEdit* m_account;
    QLineEdit* m_note;
};
