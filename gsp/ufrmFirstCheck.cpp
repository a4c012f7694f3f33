/*
 * The first-business approval window: a kind box, a state box, a search line and a read-only grid
 * with one selectable row, plus three buttons that each set the current row to one state. Changing
 * the kind or the state, or pressing Enter in the search line, calls reload. reload asks
 * firstbusiness::list for the rows and keeps them in m_rows, whose order is the grid's row order.
 * setCurrentState takes the current row's code from m_rows, writes the new state with the operator
 * through firstbusiness::setState, and reads the list again when the guarded call returns true.
 */
#include "gsp/ufrmFirstCheck.h"

#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Text.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "core/ufrmShowChild.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// An invalid db falls back to dmSys's connection, or to an invalid connection when dmSys is null.
TfrmGSPFirstCheck::TfrmGSPFirstCheck(const QSqlDatabase& db, QWidget* parent)
    : QWidget(parent), m_db(db.isValid() ? db : dmSys ? dmSys->cnn() : QSqlDatabase())
{
    setObjectName(QStringLiteral("TfrmGSPFirstCheck"));
    setWindowTitle(S("首营审核"));
    m_owner = new QComboBox(this);
    m_owner->setObjectName(QStringLiteral("cmbOwner"));
    m_owner->addItems({S("首营企业(供应商)"), S("首营品种(药品)")});
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("cmbState"));
    // "全部" carries -1 as its data and every other item carries its state, so currentData() goes
    // straight to firstbusiness::list as the state filter.
    m_state->addItem(S("全部"), -1);
    for (int s : {firstbusiness::Unapproved, firstbusiness::Approved, firstbusiness::Stopped})
        m_state->addItem(firstbusiness::stateName(s), s);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setPlaceholderText(S("编号或名称中含"));
    m_search->setMaxLength(60);

    m_grid = new QTableWidget(0, 6, this);
    m_grid->setObjectName(QStringLiteral("grdFirst"));
    m_grid->setHorizontalHeaderLabels({S("编号"), S("名称"), S("全称/规格 生产厂家"), S("首营状态"), S("审核人"), S("审核时间")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Only the first five columns get a width; the sixth, the approval time, stretches to the
    // edge.
    const int widths[] = {90, 150, 200, 70, 80};
    for (int c = 0; c < 5; ++c)
        m_grid->setColumnWidth(c, widths[c]);

    // The keys work wherever the focus is in the window (an MDI child shares its main window).
    auto button = [this](const char* name, const char* caption, const QKeySequence& key, int state) {
        // The caption shows the key in the platform's notation, such as "审核通过 (Ctrl+A)".
        auto* b = new QPushButton(S(caption) + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        // The action clicks the button, so the key and the mouse run the same slot with the state
        // captured for that button.
        connect(a, &QAction::triggered, b, &QPushButton::click);
        connect(b, &QPushButton::clicked, this, [this, state] { setCurrentState(state); });
        return b;
    };
    QPushButton* approve = button("btnApprove", "审核通过", QKeySequence(Qt::CTRL | Qt::Key_A), firstbusiness::Approved);
    QPushButton* stop = button("btnStop", "停用", QKeySequence(Qt::CTRL | Qt::Key_T), firstbusiness::Stopped);
    QPushButton* reset = button("btnReset", "撤销审核", QKeySequence(Qt::CTRL | Qt::Key_U), firstbusiness::Unapproved);
    auto* close = new QPushButton(S("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(S("类别"), this));
    top->addWidget(m_owner);
    top->addWidget(new QLabel(S("状态"), this));
    top->addWidget(m_state);
    top->addWidget(new QLabel(S("查找"), this));
    top->addWidget(m_search, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(approve);
    buttons->addWidget(stop);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(760, 460);

    connect(m_owner, &QComboBox::currentIndexChanged, this, &TfrmGSPFirstCheck::reload);
    connect(m_state, &QComboBox::currentIndexChanged, this, &TfrmGSPFirstCheck::reload);
    // The search runs only on Enter, not on each keystroke; the focus then moves to the list.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        reload();
        m_grid->setFocus();
    });
    connect(close, &QPushButton::clicked, this, [this] {
        // Inside an MDI subwindow the frame is closed, and the child goes with it; otherwise the
        // widget closes itself.
        if (QWidget* w = parentWidget(); w && w->inherits("QMdiSubWindow"))
            w->close();
        else
            this->close();
    });
    // The first load uses the boxes' starting choices: suppliers, all states, no text.
    reload();
}

firstbusiness::Owner TfrmGSPFirstCheck::owner() const
{
    // Only index 1, the drug item, gives Drug; 0, or -1 when nothing is chosen, gives Supplier.
    return m_owner->currentIndex() == 1 ? firstbusiness::Owner::Drug : firstbusiness::Owner::Supplier;
}

void TfrmGSPFirstCheck::reload()
{
    const int row = m_grid->currentRow();
    // The code is taken before m_rows is replaced, because afterwards the same index can hold
    // another record.
    const QString current = row >= 0 && row < m_rows.size() ? m_rows[row].code : QString();
    // If list throws, the assignment never happens and m_rows keeps its previous rows.
    failure::guard(QStringLiteral("first check list"), [&] {
        m_rows = firstbusiness::list(m_db, owner(), m_search->text(), m_state->currentData().toInt());
    });
    m_grid->setRowCount(int(m_rows.size()));
    // The first row is chosen by default (-1 when the list is empty, so no cell is set). A row
    // with the remembered code wins: if "S002" is now at index 3, keep is 3.
    int keep = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const firstbusiness::Row& r = m_rows[i];
        const QStringList cells{r.code, r.name, r.detail, firstbusiness::stateName(r.state), r.oper,
                                r.date.isValid() ? r.date.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString()};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(i, c, new QTableWidgetItem(cells[c]));
        if (r.code == current)
            keep = i;
    }
    if (keep >= 0)
        m_grid->setCurrentCell(keep, 0);
}

void TfrmGSPFirstCheck::setCurrentState(int state)
{
    const int row = m_grid->currentRow();
    // With no current row (-1), nothing is written and the user is asked to choose one.
    if (row < 0 || row >= m_rows.size()) {
        ShowMsg(S("请先选择要审核的记录!"), S("提醒"));
        return;
    }
    // The code is copied because the reload that follows replaces m_rows.
    const QString code = m_rows[row].code;
    if (failure::guard(QStringLiteral("first check"), [&] { firstbusiness::setState(m_db, owner(), code, state, CurrentOperAcc); }))
        reload();
}

void registerFirstCheckWindow()
{
    // Each opening creates a new window with the default connection, which falls back to dmSys.
    WindowRegistry::instance().add(S("首营审核"), [] { return static_cast<QWidget*>(new TfrmGSPFirstCheck()); });
}
