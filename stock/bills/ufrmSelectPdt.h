#pragma once
// TfrmSelectPdt ("选择药品"): the scope of the automatic count: every drug, or one drug picked in a
// lookup box over the drug list (its find button and a failed search open the drug finder). The
// chosen drug is held by a row set that is never written.

#include <QDialog>
#include <QSqlDatabase>
#include <memory>

class QRadioButton;
class QPushButton;
class RowSet;
class TZtDBLookupComboBoxEx;

class TfrmSelectPdt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectPdt(const QSqlDatabase& db, QWidget* parent = nullptr);
    ~TfrmSelectPdt() override;

    // What the dialog was left with; cleared each time it is shown.
    bool confirmed() const { return m_confirmed; }
    bool allDrugs() const { return m_all; }
    QString pdtNo() const { return m_pdtNo; }

    QRadioButton* rbAll;
    QRadioButton* rbOne;
    TZtDBLookupComboBoxEx* cbxPdt;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void confirm();

    QSqlDatabase m_db;
    std::unique_ptr<RowSet> m_holder;
    bool m_confirmed = false;
    bool m_all = false;
    QString m_pdtNo;
};

inline const QString kMsgChooseDrug = QStringLiteral("请选择药品!");
