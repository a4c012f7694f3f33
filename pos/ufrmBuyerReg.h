#pragma once
// TfrmBuyerReg ("购药人登记"): the buyer of the open slot's ephedrine compounds, by name and
// resident ID number. Keyboard only: Enter moves from the name to the ID number and on the ID
// number confirms; "确定" stores both on the slot when the ID number is valid (otherwise the
// refusal is shown and the dialog stays open); "取消" (Esc) leaves the slot as it was.

#include <QDialog>

class QLineEdit;
class TdmPos;

class TfrmBuyerReg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBuyerReg(TdmPos* dm, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void confirm();

    TdmPos* m_dm;
    QLineEdit* m_name;
    QLineEdit* m_idNo;
};
