#pragma once
// TfrmAgio ("打折"): the discount rate for the whole bill or for ticked lines. The rate is
// checked when "确定" is pressed, so that "0.5" can be typed on the way; a refused rate goes
// back to "100". In "单项打折" Space ticks the current line and Enter confirms; confirming with
// no line ticked says so instead of closing.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TdmPos;

inline const QString kAgioNothingTicked = QStringLiteral("请先用空格键勾选要打折的药品!");

class TfrmAgio : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAgio(TdmPos* dm, QWidget* parent = nullptr);

    QLineEdit* rateBox() const { return m_rate; }
    QTableWidget* lines() const { return m_lines; }
    QRadioButton* wholeBill() const { return m_whole; }
    QRadioButton* singleItems() const { return m_single; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void rebuild();
    void updateMode();
    void setAllTicks(bool on);
    void confirm();

    TdmPos* m_dm;
    QRadioButton* m_whole;
    QRadioButton* m_single;
    QLineEdit* m_rate;
    QTableWidget* m_lines;
    QPushButton* m_all;
    QPushButton* m_none;
};
