/*
 * Builds the point-of-sale main window: a code and quantity entry row, a grid of lines backed by
 * PosItemModel over the TdmPos data module, totals, and function-key commands for settling,
 * holding, slots, discounts, shift change and registrations. Enter in the code or quantity box
 * reaches enterDrug through eventFilter, and enterDrug acts on the Entry that TdmPos::enterCode
 * returns. The module's linesChanged, slotsChanged and headerChanged signals drive the refresh
 * methods. PosGrid and PosDelegate make Enter walk the cells and commit edits. An application-wide
 * DialogWatch returns the focus after each dialog, honouring KeepFocus scopes.
 */
#include "pos/ufrmPos.h"

#include "trace/TraceCodes.h"

#include "core/DbError.h"
#include "core/Login.h"
#include "core/MessageSink.h"
#include "core/NumberFormat.h"
#include "core/uPublic_Var.h"
#include "core/ufrmLogin.h"
#include "core/ufrmPrintCustom.h"
#include "core/ufrmSelectDlg.h"
#include "framework/Lookups.h"
#include "pos/PosItemModel.h"
#include "pos/udmPos.h"
#include "pos/ufrmAgio.h"
#include "pos/ufrmBuyerReg.h"
#include "pos/ufrmCFReg.h"
#include "pos/ufrmFindPdtPos.h"
#include "pos/ufrmPay.h"
#include "pos/ufrmPosGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// ---- the grid ----

PosGrid::PosGrid(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("grdItems"));
    // A real Tab leaves the grid; Enter walks the columns instead.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any keystroke on a selected cell opens its editor, so a digit typed on a quantity starts
    // replacing it at once.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->setDefaultSectionSize(26);
}

// Moves to the next visible cell in header (visual) order and wraps to the first column of the
// next row. With no current cell it starts at visual column 0 of row 0.
void PosGrid::moveNext()
{
    if (!model() || model()->rowCount() == 0)
        return;
    QModelIndex cur = currentIndex();
    if (!cur.isValid()) {
        setCurrentIndex(model()->index(0, horizontalHeader()->logicalIndex(0)));
        return;
    }
    QHeaderView* h = horizontalHeader();
    int row = cur.row();
    // Visual positions are used because the header may have moved columns. For example, on row 2
    // at the last visual column, visual passes h->count(), row becomes 3 and the scan restarts at
    // visual 0, skipping hidden columns.
    int visual = h->visualIndex(cur.column());
    for (;;) {
        ++visual;
        if (visual >= h->count()) {
            // The last cell of the last line stays: no empty line is ever appended.
            if (row + 1 >= model()->rowCount())
                return;
            ++row;
            visual = 0;
        }
        const int logical = h->logicalIndex(visual);
        if (!isColumnHidden(logical)) {
            setCurrentIndex(model()->index(row, logical));
            return;
        }
    }
}

// m_editor is cleared before committing, so a nested call made during commitData or closeEditor
// finds nothing to commit and returns.
void PosGrid::commitEditor()
{
    if (state() != QAbstractItemView::EditingState || !m_editor)
        return;
    QWidget* ed = m_editor;
    m_editor = nullptr;
    commitData(ed);
    // NoHint leaves the current cell where it is; moving on is left to the caller.
    closeEditor(ed, QAbstractItemDelegate::NoHint);
}

void PosGrid::keyPressEvent(QKeyEvent* e)
{
    const bool hasLines = model() && model()->rowCount() > 0;
    // Outside editing, Enter moves to the next cell instead of opening an editor. While editing,
    // the delegate's filter sees Enter first.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        moveNext();
        e->accept();
        return;
    }
    // Alt+Down asks onPick for a pick list for the current column. It is swallowed even when
    // nothing happens, so QTableView never acts on it.
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
        if (hasLines && onPick && currentIndex().isValid())
            onPick(currentIndex().column());
        e->accept();
        return;
    }
    // Only a plain Del deletes a line; with modifiers the key falls through to QTableView.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        if (hasLines && onDelete)
            onDelete();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

QWidget* PosDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Each new editor is reported to the grid, so commitEditor can commit it later from outside
    // the delegate.
    QWidget* ed = QStyledItemDelegate::createEditor(parent, option, index);
    m_grid->setEditorWatch(ed);
    return ed;
}

// Runs on the editor before the editor sees the key.
bool PosDelegate::eventFilter(QObject* object, QEvent* e)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter in a cell stores it and moves on, as Tab would.
            m_grid->commitEditor();
            m_grid->moveNext();
            return true;
        }
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) {
            m_grid->commitEditor();
            // The editor is closed by now, so the key is sent again to the grid itself, whose
            // keyPressEvent turns Alt+Down into a pick.
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
            QApplication::sendEvent(m_grid, &again);
            return true;
        }
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // A real Tab leaves the grid, keeping what was typed.
            m_grid->commitEditor();
            // The key is resent with its modifiers, so Shift+Tab still goes backwards. Because tab
            // key navigation is off in the grid, the focus leaves it.
            QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers());
            QApplication::sendEvent(m_grid, &again);
            return true;
        }
    }
    // All other keys keep the delegate's default handling.
    return QStyledItemDelegate::eventFilter(object, e);
}

// ---- the window ----

namespace {
// Raises m_keepFocus for its scope. DialogWatch reads the counter when a dialog hides, so a dialog
// opened inside the scope hands the focus back to the widget that had it. It is a counter rather
// than a flag so that nested scopes unwind correctly.
struct KeepFocus {
    explicit KeepFocus(int& depth) : m_depth(depth) { ++m_depth; }
    ~KeepFocus() { --m_depth; }
    int& m_depth;
};

// Tells the sale screen whenever one of the program's dialogs has closed.
class DialogWatch : public QObject {
public:
    DialogWatch(QObject* parent, std::function<void()> closed) : QObject(parent), m_closed(std::move(closed)) {}

protected:
    // Any top-level QDialog hiding anywhere in the application counts, including message boxes and
    // the payment window. The event is never consumed.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && qobject_cast<QDialog*>(w))
                m_closed();
        }
        return false;
    }

private:
    std::function<void()> m_closed;
};
} // namespace

TfrmPos::TfrmPos(const QSqlDatabase& cnn, const QSqlDatabase& temp, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TfrmPos"));
    setWindowTitle(kPosTitle);
    // The data module and the model are children of the window and live as long as it does.
    m_dm = new TdmPos(cnn, temp, this);
    m_model = new PosItemModel(m_dm, this);
    // The receipt layout is read once: a layout saved later reaches this counter at its next start.
    try {
        // The setting rows are ensured before the layout is loaded, so the load can find them
        // where the database allows.
        pos::EnsurePosBillSetting(cnn);
    } catch (const DbError&) {
        // A database that refuses the rows still prints with what it has.
    }
    // On failure m_layout keeps the value it already held. The pay window receives its address, so
    // it sees this one layout for the window's whole life.
    try {
        m_layout = pos::loadBillLayout(cnn);
    } catch (const DbError&) {
    }
    buildUi();

    // Created once and reused for every sale; TfrmPay reads the due amount again each time it
    // shows.
    m_pay = new TfrmPay(m_dm, &m_layout, this);
    m_agio = new TfrmAgio(m_dm, this);
    m_finder = new TfrmFindPdtPos(cnn, this);
    posui::loadLayout(cnn, m_grid, pos::kPosGridClass);

    // Returns 1 after a successful login, 0 after a failed or cancelled one, and -1 when
    // login::reloginEndsProgram says the program must end. shiftChange acts on these three values.
    m_login = [this](QWidget* parent) {
        TfrmLogin dlg(m_dm->cnn(), true, parent);
        dlg.exec();
        if (dlg.loggedIn())
            return 1;
        return login::reloginEndsProgram(dlg.session()) ? -1 : 0;
    };

    // Every change to the lines repaints the totals and the stock box and refits the 规格 column.
    connect(m_dm, &TdmPos::linesChanged, this, [this] {
        refreshTotals();
        refreshStock();
        fitSpecColumn();
    });
    // Taken after loadLayout, so 规格 never shrinks below the width the saved or default layout
    // gives it.
    m_specWidth = m_grid->columnWidth(PosItemModel::PdtSpec);
    // Under a window manager the screen is not always activated again when a dialog closes, and
    // the next scan would go nowhere: after every dialog, once no other is open, the screen takes
    // the focus back (into the code box, unless the quantity box or the grid had it).
    qApp->installEventFilter(new DialogWatch(this, [this] {
        // keep is read now, while any KeepFocus scope that opened the dialog is still alive. The
        // focus move itself waits for the next pass of the event loop, after the hide has
        // finished.
        const bool keep = m_keepFocus > 0;
        QTimer::singleShot(0, this, [this, keep] { focusAfterDialog(keep); });
    }));
    connect(m_dm, &TdmPos::slotsChanged, this, [this] { refreshSlots(); });
    connect(m_dm, &TdmPos::headerChanged, this, [this] {
        refreshSlots();
        refreshHeader();
    });
}

TfrmPos::~TfrmPos() = default;

void TfrmPos::buildUi()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    QFont titleFont = font();
    titleFont.setPointSize(22);
    titleFont.setBold(true);
    // When ProductName is empty, kPosTitle is shown instead.
    m_title = new QLabel(ProductName.isEmpty() ? kPosTitle : ProductName, central);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("color: #004080"));
    auto* keys1 = new QLabel(kPosKeys1, central);
    keys1->setObjectName(QStringLiteral("lblKeys1"));
    auto* keys2 = new QLabel(kPosKeys2, central);
    keys2->setObjectName(QStringLiteral("lblKeys2"));
    for (QLabel* l : {keys1, keys2})
        l->setStyleSheet(QStringLiteral("color: #800000"));

    m_slot = new QComboBox(central);
    m_slot->setObjectName(QStringLiteral("cmbSlot"));
    m_slot->setMinimumWidth(120);
    m_clock = new QLabel(central);
    m_clock->setObjectName(QStringLiteral("lblClock"));
    m_client = new QComboBox(central);
    m_client->setObjectName(QStringLiteral("cmbClient"));
    m_emp = new QComboBox(central);
    m_emp->setObjectName(QStringLiteral("cmbEmp"));
    for (QComboBox* c : {m_client, m_emp}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(160);
    }

    QFont entryFont = font();
    entryFont.setPointSize(14);
    m_code = new QLineEdit(central);
    m_code->setObjectName(QStringLiteral("edtCode"));
    m_code->setFont(entryFont);
    m_code->setMaxLength(40);
    m_find = new QPushButton(QStringLiteral("..."), central);
    m_find->setObjectName(QStringLiteral("btnFind"));
    // The find button never takes the focus, so clicking it leaves the code box current and passes
    // its text to the finder.
    m_find->setFocusPolicy(Qt::NoFocus);
    m_find->setFixedWidth(32);
    m_qty = new QLineEdit(QStringLiteral("1"), central);
    m_qty->setObjectName(QStringLiteral("edtQty"));
    m_qty->setFont(entryFont);
    m_qty->setMaximumWidth(120);
    m_stock = new QLineEdit(central);
    m_stock->setObjectName(QStringLiteral("edtStock"));
    m_stock->setReadOnly(true);
    m_stock->setFocusPolicy(Qt::NoFocus);
    // Room for "可售 1,234 / 共 12,345 瓶".
    m_stock->setMinimumWidth(160);
    m_stock->setMaximumWidth(240);

    m_grid = new PosGrid(central);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new PosDelegate(m_grid));
    m_grid->horizontalHeader()->setStretchLastSection(false);
    // One width per model column, in column order; the array's size is tied to
    // PosItemModel::ColumnCount.
    const int widths[PosItemModel::ColumnCount] = {90, 180, 90, 50, 90, 70, 80, 60, 90, 80, 160, 60, 170};
    for (int c = 0; c < PosItemModel::ColumnCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->onDelete = [this] {
        const QModelIndex i = m_grid->currentIndex();
        if (!i.isValid())
            return;
        // The next line becomes current (the one before, when the last went), in the same column,
        // so that Del pressed again deletes the next one.
        const int row = i.row(), column = i.column();
        // The selection moves only when a line was deleted and lines remain. For example, deleting
        // row 4 of 5 leaves 4 lines, and min(4, 3) makes the new last row, 3, current.
        if (m_dm->deleteLine(row) && m_dm->lineCount() > 0)
            m_grid->setCurrentIndex(m_model->index(std::min(row, m_dm->lineCount() - 1), column));
    };
    m_grid->onPick = [this](int column) { pickInGrid(column); };

    QFont sumFont = font();
    sumFont.setPointSize(18);
    sumFont.setBold(true);
    m_amt = new QLabel(central);
    m_amt->setObjectName(QStringLiteral("lblAmt"));
    m_amt->setFont(sumFont);
    m_amt->setStyleSheet(QStringLiteral("color: #c00000"));
    m_qtySum = new QLabel(central);
    m_qtySum->setObjectName(QStringLiteral("lblQty"));
    m_qtySum->setFont(sumFont);
    m_status = new QLabel(central);
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto label = [central](const char* text) { return new QLabel(QString::fromUtf8(text), central); };
    auto* top = new QHBoxLayout;
    top->addWidget(label("收银单号："));
    top->addWidget(m_slot);
    top->addSpacing(20);
    top->addWidget(label("客户名称"));
    top->addWidget(m_client);
    top->addWidget(label("业务员"));
    top->addWidget(m_emp);
    top->addStretch(1);
    top->addWidget(label("收款时间："));
    top->addWidget(m_clock);

    auto* entry = new QHBoxLayout;
    entry->addWidget(label("药品编号"));
    entry->addWidget(m_code, 2);
    entry->addWidget(m_find);
    entry->addSpacing(12);
    entry->addWidget(label("数量"));
    entry->addWidget(m_qty);
    entry->addSpacing(12);
    entry->addWidget(label("库存"));
    entry->addWidget(m_stock);
    entry->addStretch(1);

    auto* sums = new QHBoxLayout;
    sums->addStretch(1);
    auto* amtCaption = label("金额合计:");
    amtCaption->setFont(sumFont);
    sums->addWidget(amtCaption);
    sums->addWidget(m_amt);
    sums->addSpacing(40);
    auto* qtyCaption = label("数量合计:");
    qtyCaption->setFont(sumFont);
    sums->addWidget(qtyCaption);
    sums->addWidget(m_qtySum);

    auto* v = new QVBoxLayout(central);
    v->addWidget(m_title);
    v->addWidget(keys1);
    v->addWidget(keys2);
    v->addLayout(top);
    v->addLayout(entry);
    v->addWidget(m_grid, 1);
    v->addLayout(sums);
    v->addWidget(m_status);

    // The focus goes round the entry fields only; the grid is reached by F5 and PageUp.
    setTabOrder(m_code, m_qty);
    setTabOrder(m_qty, m_grid);
    setTabOrder(m_grid, m_client);
    setTabOrder(m_client, m_emp);
    setTabOrder(m_emp, m_slot);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this,
            [this] { m_clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); });
    m_timer->start(1000);
    // The clock is set once straight away so it is not blank during the timer's first second.
    m_clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    // Enter in these two boxes is taken by eventFilter before the QLineEdit sees it.
    for (QLineEdit* e : {m_code, m_qty})
        e->installEventFilter(this);
    connect(m_find, &QPushButton::clicked, this, [this] { takeFromFinder(m_code->text()); });
    connect(m_slot, &QComboBox::activated, this, [this](int i) {
        const QString s = m_slot->itemText(i);
        // Only a different, non-empty slot is switched to; choosing the current one does nothing.
        if (!s.isEmpty() && s != m_dm->currentSlot()) {
            m_dm->switchTo(s);
            focusCode();
        }
    });
    connect(m_client, &QComboBox::activated, this, [this] { chooseParty(m_client, true); });
    connect(m_emp, &QComboBox::activated, this, [this] { chooseParty(m_emp, false); });
    // chooseParty writes to the module only when the number changes, so being called from both
    // activated and editingFinished does not repeat the write.
    for (QComboBox* c : {m_client, m_emp}) {
        c->lineEdit()->installEventFilter(this);
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, c] { chooseParty(c, c == m_client); });
    }
    // The stock box follows the current grid cell.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { refreshStock(); });

    addCommand("actDrug", QKeySequence(Qt::Key_Insert), [this] { focusCode(); });
    addCommand("actQty", QKeySequence(Qt::Key_PageDown), [this] { focusQuantity(); });
    addCommand("actGridQty", QKeySequence(Qt::Key_PageUp), [this] { focusGridQuantity(); });
    addCommand("actGrid", QKeySequence(Qt::Key_F5), [this] { focusGrid(); });
    addCommand("actSettle", QKeySequence(Qt::Key_F12), [this] { settle(); });
    addCommand("actExit", QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { close(); });
    addCommand("actHold", QKeySequence(Qt::Key_F1), [this] { hold(); });
    addCommand("actPick", QKeySequence(Qt::Key_F2), [this] { pickSlot(); });
    addCommand("actAgio", QKeySequence(Qt::Key_F3), [this] { discount(); });
    addCommand("actShift", QKeySequence(Qt::Key_F4), [this] { shiftChange(); });
    addCommand("actClient", QKeySequence(Qt::Key_F6), [this] { focusClient(); });
    addCommand("actEmp", QKeySequence(Qt::Key_F7), [this] { focusEmp(); });
    addCommand("actCustom", QKeySequence(Qt::Key_F8), [this] { customise(); });
    addCommand("actRegister", QKeySequence(Qt::Key_F9), [this] { registerPrescription(); });
    addCommand("actBuyer", QKeySequence(Qt::CTRL | Qt::Key_F9), [this] { registerBuyer(); });
    // Alt+F4 does nothing here.
    addCommand("actAltF4", QKeySequence(Qt::ALT | Qt::Key_F4), [] {});
}

// Each action is added to the window itself. With the WindowShortcut context, its key fires
// whenever this window is active, whichever child has the focus.
void TfrmPos::addCommand(const char* objectName, const QKeySequence& key, std::function<void()> run)
{
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(objectName));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    addAction(a);
}

void TfrmPos::focusAfterDialog(bool keep)
{
    // Nothing is done while the program is ending, while the window is hidden, or while another
    // modal dialog or popup is still up. The focus returns only once the last dialog has closed.
    if (m_ending || !isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    activateWindow();
    raise();
    // keep: the dialog belonged to the quantity box or the grid, which have taken the focus back.
    QWidget* f = focusWidget();
    if (keep && f)
        f->setFocus();
    else
        focusCode();
}

void TfrmPos::fitSpecColumn()
{
    // 规格 gets the room it needs as long as the grid has room to spare; never below its own width.
    // The trace codes, the last column, give way to it (they are read by scrolling when needed).
    const int col = PosItemModel::PdtSpec;
    if (m_grid->isColumnHidden(col))
        return;
    int used = 0;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (c != col && c != PosItemModel::TraceCodes && !m_grid->isColumnHidden(c))
            used += m_grid->columnWidth(c);
    // For example, with a viewport of 1200 and other columns using 900, free is 300. A want of 250
    // gives 250, a want of 400 gives 300, and neither result goes below m_specWidth.
    const int free = m_grid->viewport()->width() - used;
    const int want = std::max(m_grid->contentWidth(col), m_grid->horizontalHeader()->sectionSizeHint(col));
    m_grid->setColumnWidth(col, std::max(m_specWidth, std::min(want, free)));
}

void TfrmPos::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // The room to spare changes with the window size, so the column is refitted after every
    // resize.
    fitSpecColumn();
}

void TfrmPos::refreshStatus()
{
    QStringList parts{QStringLiteral("操作员：") + CurrentOperAcc, QStringLiteral("仓库：") + CurrentStoreNo};
    // The maker's name, phone and web site are shown only when they are not blank.
    for (const QString& s : {MakerName, MakerPhone, MakerWebSite})
        if (!s.trimmed().isEmpty())
            parts << s;
    m_status->setText(parts.join(QStringLiteral("    ")));
}

// Runs before the screen is used. prepare() readies the module, then each part is filled. Parties
// come before the header because refreshHeader looks up entries that refreshParties has just
// loaded.
void TfrmPos::startSession()
{
    m_dm->prepare();
    refreshStatus();
    refreshParties();
    refreshSlots();
    refreshHeader();
    refreshTotals();
    refreshStock();
    focusCode();
}

// ---- refreshing ----

void TfrmPos::refreshTotals()
{
    m_amt->setText(formatNumber(m_dm->totalAmount().toDouble(), AmtFormat));
    m_qtySum->setText(formatNumber(m_dm->totalQuantity(), QtyFormat));
}

void TfrmPos::refreshSlots()
{
    // Signals are blocked so that rebuilding the list emits nothing to the slot handlers.
    const QSignalBlocker block(m_slot);
    m_slot->clear();
    m_slot->addItems(m_dm->slotList());
    // findText gives -1 when the current slot is not in the list, which leaves no entry selected.
    m_slot->setCurrentIndex(m_slot->findText(m_dm->currentSlot()));
}

void TfrmPos::refreshParties()
{
    auto fill = [](QComboBox* box, const QList<pos::CodeName>& list) {
        const QSignalBlocker block(box);
        box->clear();
        // A blank first entry with empty data stands for no party; chooseParty's search starts at
        // index 1 to skip it.
        box->addItem(QString(), QString());
        for (const pos::CodeName& c : list)
            box->addItem(c.name, c.no);
    };
    try {
        fill(m_client, pos::clients(m_dm->cnn()));
        fill(m_emp, pos::employees(m_dm->cnn()));
    } catch (const DbError& e) {
        ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
    }
}

void TfrmPos::refreshHeader()
{
    auto show = [](QComboBox* box, const QString& no) {
        const QSignalBlocker block(box);
        const int i = box->findData(no);
        // An unknown number selects the blank entry but is shown as typed text, so it stays
        // visible.
        box->setCurrentIndex(i >= 0 ? i : 0);
        if (i < 0 && !no.isEmpty())
            box->setEditText(no);
    };
    show(m_client, m_dm->header().clientNo);
    show(m_emp, m_dm->header().empNo);
}

void TfrmPos::refreshStock()
{
    // With no current cell the last line is used: 3 lines give row 2. With no lines the row is -1
    // and the box is cleared.
    int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : m_dm->lineCount() - 1;
    m_stock->setText(row >= 0 && row < m_dm->lineCount() ? m_dm->stockInfo(row) : QString());
}

void TfrmPos::chooseParty(QComboBox* box, bool client)
{
    // A typed customer or salesman number finds its entry, as does a typed name.
    const QString typed = box->currentText().trimmed();
    QString no;
    if (!typed.isEmpty()) {
        // A number or a name matches, case-insensitively, and the first match wins. Text that
        // matches nothing leaves no empty, which clears the party.
        for (int i = 1; i < box->count(); ++i) {
            if (box->itemData(i).toString().compare(typed, Qt::CaseInsensitive) == 0
                || box->itemText(i).compare(typed, Qt::CaseInsensitive) == 0) {
                no = box->itemData(i).toString();
                break;
            }
        }
    }
    const QString before = client ? m_dm->header().clientNo : m_dm->header().empNo;
    if (no != before) {
        if (client)
            m_dm->setClient(no);
        else
            m_dm->setEmp(no);
    }
    // The combo box is always repainted from the module, so unmatched text is replaced by what the
    // module holds.
    refreshHeader();
}

// Called first by the commands, so a half-typed grid cell or party box reaches the module before
// the command acts.
void TfrmPos::commitPending()
{
    m_grid->commitEditor();
    if (m_client->hasFocus() || m_client->lineEdit()->hasFocus())
        chooseParty(m_client, true);
    if (m_emp->hasFocus() || m_emp->lineEdit()->hasFocus())
        chooseParty(m_emp, false);
}

// ---- entering drugs ----

bool TfrmPos::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && (watched == m_code || watched == m_qty)) {
            enterDrug();
            return true;
        }
        if (enter && (watched == m_client->lineEdit() || watched == m_emp->lineEdit())) {
            // Enter in a party box resolves the party and sends the focus back to the code box.
            chooseParty(watched == m_client->lineEdit() ? m_client : m_emp, watched == m_client->lineEdit());
            focusCode();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TfrmPos::enterDrug()
{
    TdmPos::Entry entry;
    {
        // A refused quantity's message hands the focus to the quantity box, not the code box.
        const KeepFocus keep(m_keepFocus);
        // The scope covers only enterCode, so dialogs raised inside it keep the focus where they
        // return it.
        entry = m_dm->enterCode(m_code->text(), m_qty->text());
    }
    switch (entry) {
    case TdmPos::Entry::Added:
        afterAdd();
        break;
    case TdmPos::Entry::Settle:
        settle();
        break;
    case TdmPos::Entry::NotFound:
        // An unknown code opens the finder, using the typed text as the search.
        takeFromFinder(m_code->text());
        break;
    case TdmPos::Entry::BadQuantity:
        // The quantity is selected so the next typing replaces it.
        m_qty->setFocus();
        m_qty->selectAll();
        break;
    case TdmPos::Entry::Nothing:
        // A refused code must not stay half-typed before the scanner's next one ("X00093X00006"):
        // a package code goes; a drug code stays in sight, selected, and the next scan replaces
        // it. The code box takes the focus back, also when Enter came from the quantity box.
        if (trace::isCode(m_code->text().trimmed()))
            m_code->clear();
        focusCode();
        break;
    }
}

void TfrmPos::takeFromFinder(const QString& text)
{
    // An empty result means nothing was chosen. A chosen product goes into the code box and is
    // added with the current quantity, and only Added clears the entry row.
    const QString pdt = m_finder->choose(text);
    if (pdt.isEmpty()) {
        focusCode();
        return;
    }
    m_code->setText(pdt);
    if (m_dm->addDrug(pdt, m_qty->text()) == TdmPos::Entry::Added)
        afterAdd();
    else
        focusCode();
}

// Resets the row for the next scan: the code is cleared, the quantity goes back to 1, and the new
// last line becomes current so the stock box shows its stock.
void TfrmPos::afterAdd()
{
    m_code->clear();
    m_qty->setText(QStringLiteral("1"));
    const int last = m_dm->lineCount() - 1;
    if (last >= 0)
        m_grid->setCurrentIndex(m_model->index(last, PosItemModel::PdtNo));
    refreshStock();
    focusCode();
}

// ---- commands ----

void TfrmPos::focusCode()
{
    m_code->setFocus();
    m_code->selectAll();
}

void TfrmPos::focusQuantity()
{
    m_qty->setFocus();
    m_qty->selectAll();
}

void TfrmPos::focusGridQuantity()
{
    // With no lines PageUp does nothing; otherwise the focus goes to the quantity cell of the
    // current row, or of row 0.
    if (m_dm->lineCount() == 0)
        return;
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(row, PosItemModel::Quantity));
}

void TfrmPos::focusGrid()
{
    m_grid->setFocus();
    if (!m_grid->currentIndex().isValid() && m_dm->lineCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, PosItemModel::PdtNo));
}

// Gates run in order: pending edits are committed, an empty bill stops, then come the trace-code
// reminder, prescription registration, buyer registration and the buyer limit check. Only after
// all of them does the payment window open.
void TfrmPos::settle()
{
    commitPending();
    if (m_dm->lineCount() == 0)
        return;
    focusCode();
    // Packages of drugs that need trace codes and lack them: a reminder (the settlement itself
    // refuses them when the settings say so).
    const QStringList lacking = m_dm->missingTraceCodes();
    if (!lacking.isEmpty() && !trace::refuseWithoutCodes(m_dm->cnn())
        && !AskYesNo(trace::kMissingMsg + QLatin1Char('\n') + lacking.join(QLatin1Char('\n')) + QLatin1Char('\n') + pos::kTraceMissingAsk,
                     trace::kCaption))
        return;
    // settleStep is asked again after each registration dialog, and a step that has not advanced
    // stops the settlement.
    if (m_dm->settleStep() == TdmPos::SettleStep::Register) {
        TfrmCFReg reg(m_dm, this);
        reg.exec();
        // Cancelled or still incomplete: the bill stays as it is, without a message.
        if (m_dm->settleStep() == TdmPos::SettleStep::Register)
            return;
    }
    if (m_dm->settleStep() == TdmPos::SettleStep::Buyer) {
        TfrmBuyerReg reg(m_dm, this);
        reg.exec();
        // Only reaching Pay goes on; cancelling the buyer form, for example, leaves the step at
        // Buyer and returns.
        if (m_dm->settleStep() != TdmPos::SettleStep::Pay)
            return;
    }
    // Ephedrine compounds over the limit (per sale, or the ID's day): said before the money is
    // taken; the settlement judges again inside its transaction.
    if (m_dm->needsBuyer()) {
        const QStringList why = m_dm->buyerFindings();
        if (!why.isEmpty()) {
            ShowMsg(why.join(QLatin1Char('\n')), QStringLiteral("提醒"));
            return;
        }
    }
    // The maximised flag is added to the current state each time, so the payment window always
    // opens maximised.
    m_pay->setWindowState(m_pay->windowState() | Qt::WindowMaximized);
    m_pay->exec();
    focusCode();
}

void TfrmPos::hold()
{
    commitPending();
    if (m_dm->lineCount() == 0)
        return;
    // A bill with no lines is never held.
    m_dm->hold();
    focusCode();
}

void TfrmPos::pickSlot()
{
    commitPending();
    m_slot->setFocus();
}

void TfrmPos::discount()
{
    commitPending();
    if (m_dm->lineCount() == 0)
        return;
    m_agio->exec();
    focusCode();
}

void TfrmPos::shiftChange()
{
    commitPending();
    const int r = m_login ? m_login(this) : 0;
    if (r < 0) {
        // Three failed attempts end the program.
        m_ending = true;
        close();
        QCoreApplication::exit(1);
        return;
    }
    // 0 keeps the current operator and leaves the screen as it was.
    if (r == 0)
        return;
    // After a new login the module changes shift and forgets its drugs, and then the finder, the
    // status line, the parties, the slots and the header are reloaded.
    m_dm->shiftChange();
    m_dm->forgetDrugs();
    refreshStatus();
    m_finder->reload();
    refreshParties();
    refreshSlots();
    refreshHeader();
    focusCode();
}

void TfrmPos::focusClient() { m_client->setFocus(); }
void TfrmPos::focusEmp() { m_emp->setFocus(); }

void TfrmPos::customise()
{
    commitPending();
    // The layout is saved only when ChooseGridColumns returns true.
    if (ChooseGridColumns(m_grid))
        posui::saveLayout(m_dm->cnn(), m_grid, pos::kPosGridClass);
    focusCode();
}

void TfrmPos::registerPrescription()
{
    commitPending();
    if (m_dm->lineCount() == 0)
        return;
    TfrmCFReg reg(m_dm, this);
    reg.exec();
    focusCode();
}

void TfrmPos::registerBuyer()
{
    commitPending();
    if (m_dm->lineCount() == 0)
        return;
    TfrmBuyerReg reg(m_dm, this);
    reg.exec();
    focusCode();
}

void TfrmPos::pickInGrid(int column)
{
    // The pick lists belong to the grid: after them the cell keeps the focus.
    const KeepFocus keep(m_keepFocus);
    // The row is -1 when there is no current cell, which the check below rejects.
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_dm->lineCount())
        return;
    // The line is copied by value before any pick dialog can change the module's lines.
    const pos::PosLine line = m_dm->lines()[row];
    if (column == PosItemModel::UnitName) {
        const auto unit = PickValue(m_dm->cnn(), UnitListSql(),
                                    QStringLiteral("UnitName"), {line.pdtNo});
        // An empty or cancelled unit pick leaves the unit unchanged.
        if (unit && !unit->isEmpty())
            m_dm->setUnit(row, *unit);
    } else if (column == PosItemModel::BatchNo) {
        QList<pos::BatchRow> batches;
        try {
            batches = pos::batchesOf(m_dm->cnn(), m_dm->storeNo(), line.pdtNo);
        } catch (const DbError& e) {
            ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
            return;
        }
        // Batches that may not be sold come last, greyed, with why in 状态; picking one is refused
        // by the line as a typed batch would be.
        QList<QStringList> rows;
        QList<bool> greyed;
        for (const pos::BatchRow& b : batches) {
            rows << QStringList{b.batchNo,  formatNumber(b.quantity, QtyFormat), b.abateDate, b.stateText(), b.manuDate,
                                b.pdtNo,    b.pdtName, b.pdtSpec, b.unitName, b.manufacturer};
            greyed << (b.state != pos::BatchRow::State::Sellable);
        }
        const auto chosen = TfrmPosPick::pick(this, QStringLiteral("批号"),
                                              {QStringLiteral("批号"), QStringLiteral("库存数量"), QStringLiteral("有效期"),
                                               QStringLiteral("状态"), QStringLiteral("生产日期"), QStringLiteral("药品编号"),
                                               QStringLiteral("药品名称"), QStringLiteral("规格"), QStringLiteral("核算单位"),
                                               QStringLiteral("生产厂家")},
                                              rows, 0, greyed);
        // The chosen index is checked against batches, so an answer out of range does nothing.
        if (chosen && *chosen >= 0 && *chosen < batches.size())
            m_dm->setBatch(row, batches[*chosen].batchNo);
    }
    // The cell gets the focus back even after a refused or cancelled pick.
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(row, column));
}

void TfrmPos::closeEvent(QCloseEvent* e)
{
    // Unless the program is ending after a failed relogin, Alt+F4 is ignored and any other close
    // asks for confirmation first.
    if (!m_ending) {
        if (posui::isAltF4Close(e)) {
            e->ignore();
            return;
        }
        if (!AskYesNo(pos::kCloseAsk, pos::kCloseCaption, true)) {
            e->ignore();
            return;
        }
    }
    // Before the window closes, the clock stops, a pending cell edit is committed and the grid
    // layout is saved.
    m_timer->stop();
    m_grid->commitEditor();
    posui::saveLayout(m_dm->cnn(), m_grid, pos::kPosGridClass);
    e->accept();
}
