#pragma once
// TfrmBaseDialog: the modal record dialog (fields on the left, a column of buttons on the right)
// opened by the list windows and the lookup boxes. "确定" saves and closes only when the save
// succeeded, remembering the record's key (Saved, SavedKey); "取消" and Esc undo and close.

#include "framework/ufrmBaseEdit.h"

class QEventLoop;
class QPushButton;
class QFormLayout;

class TfrmBaseDialog : public TfrmBaseEdit {
    Q_OBJECT
public:
    explicit TfrmBaseDialog(QWidget* parent = nullptr);

    // Works on the caller's row set (a list's), whose key column is masterId.
    void setDataSet(RowSet* master, const QString& masterId);

    bool Saved = false;
    QString SavedKey;

    // Shows the dialog modally; returns 1 when it was left with a successful "确定".
    int exec();
    void ok();       // "确定"
    void cancel();   // "取消"

    QWidget* pnlFields;          // the fields go here
    QFormLayout* fieldsLayout;   // label and editor rows
    QPushButton *btnOK, *btnCancel, *btnNew, *btnSave, *btnDelete, *btnFind, *btnPrint, *btnAct;

    // Adds a bound editor for a column of the master set under a label.
    QWidget* addField(const QString& column, const QString& label);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QEventLoop* m_loop = nullptr;
};
