#pragma once
// TfrmPay ("结单"): the payment window. Shows the amount due, takes the tendered amount and the
// change, and on Enter settles the slot, offers the receipt and turns the slot over.
// Esc closes it with nothing changed; Alt+F4 is swallowed.

#include "pos/PosBillLayout.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class TdmPos;

class TfrmPay : public QDialog {
    Q_OBJECT
public:
    TfrmPay(TdmPos* dm, const pos::BillLayout* layout, QWidget* parent = nullptr);

    QLineEdit* paidBox() const { return m_paid; }
    Money due() const { return m_due; }
    // The bill number of the last settlement made here.
    QString lastBillNo() const { return m_lastBill; }

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void refreshDue();
    void updateChange();
    void accept_();

    TdmPos* m_dm;
    const pos::BillLayout* m_layout;
    QLabel* m_dueLabel;
    QLineEdit* m_paid;
    QLabel* m_change;
    Money m_due;
    QString m_lastBill;
    bool m_busy = false;
};
