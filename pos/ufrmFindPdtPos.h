#pragma once
// TfrmFindPdtPos ("选择药品"): the counter's drug picker. The whole catalogue is read once and
// narrowed as the cashier types into "药品资料含"; its stock column is read again each time the
// picker opens. Enter takes the current drug, Esc nothing.
// "新增" (Ctrl+N) and "更改" (Ctrl+M) need right 12 and open the drug record dialog that the
// program installs; a drug saved there is taken.

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class PdtFinderModel;
class QLineEdit;
class QPushButton;
class QTableView;

class TfrmFindPdtPos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindPdtPos(const QSqlDatabase& db, QWidget* parent = nullptr);

    // Reads the catalogue again (after a drug was saved).
    void reload();
    // Shows the picker filtered by text; the chosen drug, or empty when cancelled.
    QString choose(const QString& text);
    QString chosen() const { return m_chosen; }

    // The drug record dialog the program installs: on a new drug, and on an existing one. Each
    // returns the saved drug's number, or empty when nothing was saved. A button whose dialog is
    // not installed is off.
    using NewDrug = std::function<QString(QWidget* parent)>;
    using EditDrug = std::function<QString(QWidget* parent, const QString& pdtNo)>;
    static void setDrugDialogs(NewDrug newDrug, EditDrug editDrug);

    QLineEdit* filterBox() const { return m_filter; }
    QTableView* grid() const { return m_grid; }
    PdtFinderModel* model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void updateState();
    void take();
    void editDrug(bool isNew);

    QSqlDatabase m_db;
    PdtFinderModel* m_model;
    QLineEdit* m_filter;
    QTableView* m_grid;
    QPushButton* m_ok;
    QPushButton* m_new;
    QPushButton* m_edit;
    QString m_chosen;
};
