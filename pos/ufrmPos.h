#pragma once
// TfrmPos: the counter's sale screen, driven from the keyboard alone. Every command is a key of
// a hidden menu, so it works wherever the focus is in the window:
//   Insert 药品, PageDown 数量, PageUp 表格数量, F5 表格 (Del 删除药品 in the grid), F12 结单,
//   Ctrl+F4 退出, F1 挂单, F2 选单, F3 打折, F4 换班, F6 客户, F7 业务员, F8 定制, F9 处方登记,
//   Ctrl+F9 购药人登记 (ephedrine compounds).
// Alt+F4 is swallowed; every other close request asks first.
// The window binds widgets to TdmPos; the rules and the posting live there.

#include "pos/PosBillLayout.h"

#include <QMainWindow>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class PosItemModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TdmPos;
class TfrmAgio;
class TfrmFindPdtPos;
class TfrmPay;

// The line grid: Enter moves to the next column (as Tab would), a real Tab leaves the grid,
// Alt+Down opens the column's pick list, Del deletes the current line.
class PosGrid : public QTableView {
public:
    explicit PosGrid(QWidget* parent = nullptr);
    std::function<void()> onDelete;
    std::function<void(int column)> onPick;
    // Moves to the next visible column, then to the first of the next row; stays on the last cell.
    void moveNext();
    // Writes what is typed in an open cell into the line and closes the editor.
    void commitEditor();
    void setEditorWatch(QWidget* editor) { m_editor = editor; }
    // The width the column's texts need.
    int contentWidth(int column) const { return sizeHintForColumn(column); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPointer<QWidget> m_editor;
};

class PosDelegate : public QStyledItemDelegate {
public:
    explicit PosDelegate(PosGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* e) override;

private:
    PosGrid* m_grid;
};

class TfrmPos : public QMainWindow {
    Q_OBJECT
public:
    // cnn: the business database; temp: this workstation's scratch database.
    TfrmPos(const QSqlDatabase& cnn, const QSqlDatabase& temp, QWidget* parent = nullptr);
    ~TfrmPos() override;

    // After the login: the working store and operator take effect, held bills of an earlier run
    // are discarded and slot 000001 opens.
    void startSession();

    // How F4 logs in again: 1 logged in, 0 cancelled (nothing changes), -1 the program must end.
    using LoginRunner = std::function<int(QWidget* parent)>;
    void setLoginRunner(LoginRunner runner) { m_login = std::move(runner); }

    TdmPos* dm() const { return m_dm; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* quantityBox() const { return m_qty; }
    PosGrid* grid() const { return m_grid; }
    QComboBox* slotBox() const { return m_slot; }
    TfrmPay* payWindow() const { return m_pay; }
    TfrmAgio* agioWindow() const { return m_agio; }
    TfrmFindPdtPos* finder() const { return m_finder; }
    const pos::BillLayout& billLayout() const { return m_layout; }

    // The commands, as the keys run them.
    void focusCode();
    void focusQuantity();
    void focusGridQuantity();
    void focusGrid();
    void settle();
    void hold();
    void pickSlot();
    void discount();
    void shiftChange();
    void focusClient();
    void focusEmp();
    void customise();
    void registerPrescription();
    void registerBuyer();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildUi();
    void addCommand(const char* objectName, const QKeySequence& key, std::function<void()> run);
    void enterDrug();
    void takeFromFinder(const QString& text);
    void afterAdd();
    void refreshTotals();
    void refreshSlots();
    void refreshHeader();
    void refreshStock();
    void refreshParties();
    void refreshStatus();
    void commitPending();
    void pickInGrid(int column);
    void chooseParty(QComboBox* box, bool client);
    void focusAfterDialog(bool keep);
    void fitSpecColumn();

    TdmPos* m_dm;
    PosItemModel* m_model;
    pos::BillLayout m_layout;
    LoginRunner m_login;
    bool m_ending = false;
    int m_specWidth = 0;
    int m_keepFocus = 0;   // > 0 while a dialog of the quantity box or the grid may close

    QLabel* m_title;
    QLabel* m_clock;
    QComboBox* m_slot;
    QComboBox* m_client;
    QComboBox* m_emp;
    QLineEdit* m_code;
    QPushButton* m_find;
    QLineEdit* m_qty;
    QLineEdit* m_stock;
    PosGrid* m_grid;
    QLabel* m_amt;
    QLabel* m_qtySum;
    QLabel* m_status;
    QTimer* m_timer;
    TfrmPay* m_pay;
    TfrmAgio* m_agio;
    TfrmFindPdtPos* m_finder;
};

inline const QString kPosTitle = QStringLiteral("青禾POS前台系统");
inline const QString kPosKeys1 =
    QStringLiteral("F1挂单     F2选单     F3打折     F4换班     F6客户     F7业务员     F8定制    F9处方登记    Ctrl+F9购药人");
inline const QString kPosKeys2 =
    QStringLiteral("Insert药品   PageDown数量   PageUp表格数量   F5表格(Del删除药品)   F12结单   Ctrl+F4退出");
