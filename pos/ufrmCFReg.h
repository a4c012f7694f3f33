#pragma once
// TfrmCFReg ("处方登记"): the patient and prescription of the open slot. "确定" stores them on
// the slot; "取消" (Esc) leaves the slot's earlier registration as it was.

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TdmPos;

class TfrmCFReg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCFReg(TdmPos* dm, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void confirm();

    TdmPos* m_dm;
    QLineEdit* m_illName;
    QComboBox* m_sex;
    QSpinBox* m_old;
    QLineEdit* m_phone;
    QDateEdit* m_date;
    QLineEdit* m_history;
    QLineEdit* m_doctor;
    QPlainTextEdit* m_content;
};
