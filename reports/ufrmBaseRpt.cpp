/*
 * Shows one report described by a report::Declaration: the constructor builds the tool-bar
 * commands the declaration lists, the parameter boxes it asks for and a read-only grid, then runs
 * the report once. Each run copies the boxes into m_p, asks report::run for the result m_r and
 * refills the model while keeping the user's column layout. Commands act on the current grid row:
 * they drill into another report window through setParams, open a bill, open a registered detail
 * dialog, show stock status or build an order from shortages. Box signals rerun the report only
 * while m_loading is false, which lets setParams and the constructor fill boxes without a run per
 * box.
 */
#include "reports/ufrmBaseRpt.h"

#include "gsp/GspSheets.h"

#include "core/CommandTable.h"
#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "core/ufrmPrintCustom.h"
#include "core/ufrmWait.h"
#include "framework/ufrmBaseBill1.h"
#include "framework/ufrmFilter.h"
#include "framework/ui_GridTools.h"
#include "printing/urptPrint.h"
#include "stock/StockView.h"
#include "stock/ufrmStoreSelect.h"
#include "trade/ufrmTradeBill.h"
#include "bills/ui_BillExtras.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Named detail-dialog openers, filled by registerDetailDialog and read by cmdDetail; a
// function-local static exists on first use whatever the order of static initialisation.
QHash<QString, DetailDialogOpener>& detailDialogs()
{
    static QHash<QString, DetailDialogOpener> dialogs;
    return dialogs;
}

const QString kRptErrorCaption = QStringLiteral("错误");
const QString kReminder = QStringLiteral("提醒");
const QString kOrderBusyMsg = QStringLiteral("您正在编辑订购单，请先保存订购单再执行该操作！");
} // namespace

// The window owns all its widgets; WA_DeleteOnClose means closing it destroys it.
TfrmBaseRpt::TfrmBaseRpt(const report::Declaration& d, const QSqlDatabase& db, QWidget* parent)
    : QWidget(parent), m_d(d), m_db(TfrmTradeBill::business(db))
{
    setObjectName(d.windowClass);
    setWindowTitle(d.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // Commands: tool bar and the grid's context menu, keys while the window has the focus.
    auto* bar = new QHBoxLayout;
    root->addLayout(bar);
    // One command: caption to match against the declaration, "btn" object name, key and the member
    // it runs.
    struct Cmd {
        const char* caption;
        const char* name;
        QKeySequence key;
        void (TfrmBaseRpt::*run)();
    };
    // A command is created only when its caption appears in report::commandsOf(d); the tool bar
    // follows that list's order, not this table's, and captions matching no entry are skipped.
    static const Cmd known[] = {{"预览", "btnPreview", QKeySequence(QStringLiteral("Ctrl+W")), &TfrmBaseRpt::cmdPreview},
                                {"打印", "btnPrint", QKeySequence(QStringLiteral("Ctrl+P")), &TfrmBaseRpt::cmdPrint},
                                {"Excel", "btnExcel", QKeySequence(QStringLiteral("Ctrl+E")), &TfrmBaseRpt::cmdExcel},
                                {"定制", "btnCustom", QKeySequence(Qt::Key_F4), &TfrmBaseRpt::cmdCustom},
                                {"过滤", "btnFilter", QKeySequence(QStringLiteral("Ctrl+F")), &TfrmBaseRpt::cmdFilter},
                                {"刷新", "btnRefresh", QKeySequence(Qt::Key_F5), &TfrmBaseRpt::rerun},
                                {"明细", "btnDetail", QKeySequence(QStringLiteral("Ctrl+D")), &TfrmBaseRpt::cmdDetail},
                                {"单据", "btnBill", QKeySequence(QStringLiteral("Ctrl+B")), &TfrmBaseRpt::cmdBill},
                                {"转订购单", "btnToOrder", QKeySequence(), &TfrmBaseRpt::cmdToOrder},
                                {"库存状况", "btnStockView", QKeySequence(QStringLiteral("Ctrl+K")), &TfrmBaseRpt::cmdStockView},
                                {"关闭", "btnClose", QKeySequence(QStringLiteral("Ctrl+F4")), &TfrmBaseRpt::cmdClose}};
    // The sheet commands take their captions from the declaration ("质量验收单" + "预览"/"打印").
    const QByteArray sheetPreview = (d.sheetCommand + QStringLiteral("预览")).toUtf8();
    const QByteArray sheetPrint = (d.sheetCommand + QStringLiteral("打印")).toUtf8();
    // The captions point into sheetPreview and sheetPrint, so those arrays must outlive this
    // table; addCommand copies the caption into a QString before the constructor ends.
    const Cmd sheetCmds[] = {{sheetPreview.constData(), "btnSheetPreview", QKeySequence(), &TfrmBaseRpt::cmdSheetPreview},
                             {sheetPrint.constData(), "btnSheetPrint", QKeySequence(), &TfrmBaseRpt::cmdSheetPrint}};
    QList<Cmd> cmds;
    for (const QString& caption : report::commandsOf(d)) {
        for (const Cmd& c : known)
            if (caption == QString::fromUtf8(c.caption))
                cmds << c;
        // The sheet commands are offered only when the declaration has a sheet.
        if (report::hasSheet(d))
            for (const Cmd& c : sheetCmds)
                if (caption == QString::fromUtf8(c.caption))
                    cmds << c;
    }
    for (const Cmd& c : cmds) {
        QAction* a = addCommand(QString::fromUtf8(c.caption), c.name, c.key, c.run);
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(c.name));
        // Not the button's default action: an action on the button as well as on the window
        // would make its key ambiguous.
        b->setText(a->text());
        // Commands without a key get an empty tool tip.
        b->setToolTip(a->shortcut().toString(QKeySequence::NativeText));
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
        // updateCommands enables and disables the actions; this keeps each button in step.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        bar->addWidget(b);
    }
    bar->addStretch();

    // Boxes.
    auto* boxes = new QHBoxLayout;
    root->addLayout(boxes);
    if (d.drugBox) {
        boxes->addWidget(new QLabel(QStringLiteral("药品："), this));
        m_drug = new QLineEdit(this);
        m_drug->setObjectName(QStringLiteral("edtPdtNo"));
        m_drug->setMaximumWidth(120);
        boxes->addWidget(m_drug);
        m_drugName = new QLabel(this);
        m_drugName->setObjectName(QStringLiteral("lblPdtName"));
        m_drugName->setMinimumWidth(180);
        boxes->addWidget(m_drugName);
        connect(m_drug, &QLineEdit::editingFinished, this, [this] { if (!m_loading) rerun(); });
    }
    if (!d.textBox.isEmpty()) {
        boxes->addWidget(new QLabel(d.textBox + QStringLiteral("："), this));
        m_text = new QLineEdit(this);
        m_text->setObjectName(QStringLiteral("edtText"));
        m_text->setMaximumWidth(200);
        boxes->addWidget(m_text);
        connect(m_text, &QLineEdit::editingFinished, this, [this] { if (!m_loading) rerun(); });
    }
    if (d.period) {
        // The same two date boxes carry different labels for drug reports and period reports.
        boxes->addWidget(new QLabel(d.drugBox ? QStringLiteral("日期：") : QStringLiteral("统计期间"), this));
        m_from = new QDateEdit(this);
        m_to = new QDateEdit(this);
        m_from->setObjectName(QStringLiteral("dtpFrom"));
        m_to->setObjectName(QStringLiteral("dtpTo"));
        for (QDateEdit* e : {m_from, m_to}) {
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            connect(e, &QDateEdit::dateChanged, this, [this] { if (!m_loading) rerun(); });
        }
        boxes->addWidget(m_from);
        boxes->addWidget(new QLabel(d.drugBox ? QStringLiteral("至") : QStringLiteral("-"), this));
        boxes->addWidget(m_to);
    }
    if (d.yearBox) {
        boxes->addWidget(new QLabel(QStringLiteral("年度："), this));
        m_year = new QSpinBox(this);
        m_year->setObjectName(QStringLiteral("speYear"));
        // The spin box's range keeps every year four digits, so the QDate(year, 1, 1) built in
        // readBoxes stays in a normal year.
        m_year->setRange(1000, 9999);
        m_year->setValue(QDate::currentDate().year());
        boxes->addWidget(m_year);
        connect(m_year, qOverload<int>(&QSpinBox::valueChanged), this, [this] { if (!m_loading) rerun(); });
    }
    if (d.partyBox != report::Declaration::Party::None) {
        const bool buy = d.partyBox == report::Declaration::Party::Provider;
        boxes->addWidget(new QLabel(buy ? QStringLiteral("供应商：") : QStringLiteral("客户："), this));
        m_party = new QComboBox(this);
        m_party->setObjectName(QStringLiteral("cbxParty"));
        m_party->setMinimumWidth(160);
        // A failed list query shows the error and leaves the combo empty; the window is still
        // built.
        try {
            QSqlQuery q = sql::exec(m_db, buy ? QStringLiteral("SELECT ProviderNo, ShortName FROM TF_Provider ORDER BY ProviderNo")
                                              : QStringLiteral("SELECT ClientNo, ShortName FROM TF_Client ORDER BY ClientNo"));
            while (q.next())
                m_party->addItem(q.value(1).toString(), q.value(0).toString());
        } catch (const DbError& e) {
            ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseRpt")), kRptErrorCaption, MsgIcon::Error);
        }
        boxes->addWidget(m_party);
        // The check box exists exactly when m_party does, which readBoxes and printOut rely on.
        m_all = new QCheckBox(QStringLiteral("全部"), this);
        m_all->setObjectName(QStringLiteral("chkAll"));
        boxes->addWidget(m_all);
        connect(m_party, &QComboBox::currentIndexChanged, this, [this] { if (!m_loading) rerun(); });
        connect(m_all, &QCheckBox::toggled, this, [this] { if (!m_loading) rerun(); });
    }
    if (d.storeBox) {
        boxes->addWidget(new QLabel(QStringLiteral("统计仓库"), this));
        m_store = new QComboBox(this);
        m_store->setObjectName(QStringLiteral("cbxStore"));
        // The first entry carries an empty store code, which readBoxes passes on as the
        // whole-company choice.
        m_store->addItem(QStringLiteral("<全部>"), QString());
        try {
            QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT StoreNo, StoreName FROM TF_Store ORDER BY StoreNo"));
            while (q.next())
                m_store->addItem(q.value(1).toString(), q.value(0).toString());
        } catch (const DbError& e) {
            ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseRpt")), kRptErrorCaption, MsgIcon::Error);
        }
        // The workstation's own store is preselected; if it is not in the list, "<全部>" is.
        const int own = m_store->findData(CurrentStoreNo);
        m_store->setCurrentIndex(own >= 0 ? own : 0);
        boxes->addWidget(m_store);
        connect(m_store, &QComboBox::currentIndexChanged, this, [this] { if (!m_loading) rerun(); });
    }
    boxes->addStretch();

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // The context menu offers the same commands; they are the window's actions, so their keys
    // are registered once.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is on the stack: exec blocks until a choice is made, and the menu is destroyed
    // afterwards.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addActions(m_commands);
        menu.exec(m_grid->viewport()->mapToGlobal(at));
    });
    m_model = new QStandardItemModel(this);
    m_grid->setModel(m_model);
    // setModel replaces the selection model, so this connection must follow it or it would watch
    // the discarded one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateCommands(); });
    root->addWidget(m_grid, 1);
    // A double click prefers the drill-down over the bill; command() only checks that the command
    // exists, and both commands return on their own when no row is current.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (command(QStringLiteral("明细")))
            cmdDetail();
        else if (command(QStringLiteral("单据")))
            cmdBill();
    });

    // The defaults, then one run; the layout of the class after the first run made the columns.
    const QDate today = QDate::currentDate();
    m_p.today = today;
    m_p.to = today;
    // With defaultDays 30 and today 2024-03-31 the period starts 2024-03-01; a zero or negative
    // value uses report::Period's default for today.
    m_p.from = d.defaultDays > 0 ? today.addDays(-d.defaultDays) : report::Period::defaultFor(today).from;
    if (m_from) {
        m_from->setDate(m_p.from);
        m_to->setDate(m_p.to);
    }
    // The first party and drug by their codes (the lists are ordered by code).
    if (m_party && m_party->count() > 0)
        m_party->setCurrentIndex(0);
    if (m_drug) {
        try {
            // The first drug code by order, the same rule as the first party above.
            m_drug->setText(sql::scalar(m_db, QStringLiteral("SELECT PdtNo FROM TF_Pdt ORDER BY PdtNo LIMIT 1")).toString());
        } catch (const DbError& e) {
            ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseRpt")), kRptErrorCaption, MsgIcon::Error);
        }
    }
    m_loading = false;
    // The store choice comes before the first run so that m_p.stores is already set for it.
    if (m_d.storeChoice)
        chooseStores();
    if (!m_d.check)   // a report that checks its parameters (the ageing) runs when its dialog sets them
        rerun();
    if (m_d.classNo > 0)
        LoadGridLayout(m_db, m_grid, {m_d.classNo, m_d.caption});
}

TfrmBaseRpt::~TfrmBaseRpt() = default;

// Makes a window-level action for a command and records it in m_commands, which command() and the
// context menu use.
QAction* TfrmBaseRpt::addCommand(const QString& caption, const char* objectName, const QKeySequence& key, void (TfrmBaseRpt::*run)())
{
    auto* a = new QAction(caption, this);
    // "btnPreview" becomes "mnuPreview": the first three characters are replaced.
    a->setObjectName(QStringLiteral("mnu") + QString::fromLatin1(objectName).mid(3));
    a->setShortcut(key);
    // The key fires only while the focus is inside this window, so several open report windows do
    // not fight over the same keys.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, [this, run] {
        // One boundary per command: a failure is the system's message, never an exception.
        try {
            (this->*run)();
        } catch (const std::exception& e) {
            ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseRpt")), kRptErrorCaption, MsgIcon::Error);
        }
    });
    // m_commands keeps creation order, so the context menu lists commands in tool-bar order.
    m_commands << a;
    return a;
}

// Looks up by visible caption; nullptr when the declaration did not list that command.
QAction* TfrmBaseRpt::command(const QString& caption) const
{
    for (QAction* a : m_commands)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Only boxes that exist overwrite m_p; other fields keep what the constructor, setParams or a
// command put there.
void TfrmBaseRpt::readBoxes()
{
    if (m_from) {
        m_p.from = m_from->date();
        m_p.to = m_to->date();
    }
    if (m_store)
        m_p.store = m_store->currentData().toString();
    if (m_party) {
        m_p.party = m_party->currentData().toString();
        m_p.allParties = m_all->isChecked();
    }
    if (m_drug)
        m_p.drug = m_drug->text().trimmed();
    if (m_text)
        m_p.text = m_text->text().trimmed();
    // The year box wins over the date boxes: with 2023 selected, from is 2023-01-01 and to is
    // 2023-12-31 whatever the date boxes show.
    if (m_year) {
        // The year is the period: 1 January to 31 December, for the print line.
        m_p.year = m_year->value();
        m_p.from = QDate(m_p.year, 1, 1);
        m_p.to = QDate(m_p.year, 12, 31);
    }
    if (m_d.title)
        setWindowTitle(m_d.title(m_p));
}

// Applies a whole parameter set at once, as drill-downs and showHistory do, and runs the report
// exactly once.
void TfrmBaseRpt::setParams(const report::Params& p)
{
    // Each setter below would otherwise emit a change signal and rerun the report.
    m_loading = true;
    // Everything is replaced, including filter conditions and chosen stores, which have no boxes.
    m_p = p;
    if (m_year && p.year > 0)
        m_year->setValue(p.year);
    if (m_from) {
        m_from->setDate(p.from);
        m_to->setDate(p.to);
    }
    if (m_store) {
        // An unknown store falls back to "<全部>", but an unknown party leaves the combo's current
        // choice in place.
        const int i = m_store->findData(p.store);
        m_store->setCurrentIndex(i >= 0 ? i : 0);
    }
    if (m_party) {
        const int i = m_party->findData(p.party);
        if (i >= 0)
            m_party->setCurrentIndex(i);
        m_all->setChecked(p.allParties);
    }
    if (m_drug)
        m_drug->setText(p.drug);
    if (m_text)
        m_text->setText(p.text);
    m_loading = false;
    rerun();
}

// Reads the boxes, runs the report under a wait cursor scope and refreshes the grid and command
// state.
void TfrmBaseRpt::rerun()
{
    readBoxes();
    WaitScope wait;
    try {
        m_r = report::run(m_db, m_d, m_p);
    } catch (const std::exception& e) {
        // On failure the grid shows the declaration's columns with no rows instead of the previous
        // result.
        m_r = report::Result();
        m_r.columns = m_d.columns;
        ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseRpt")), kRptErrorCaption, MsgIcon::Error);
    }
    if (m_drugName) {
        // The drug's name is looked up on every run; an empty code clears the label.
        const QVariant name = m_p.drug.isEmpty() ? QVariant()
                                                 : sql::scalar(m_db, QStringLiteral("SELECT PdtName FROM TF_Pdt WHERE PdtNo=?"), {m_p.drug});
        m_drugName->setText(name.toString());
    }
    fillModel();
    updateCommands();
}

// Rebuilds the model from m_r: column titles, field names under Qt::UserRole, display text and row
// styling.
void TfrmBaseRpt::fillModel()
{
    // Keep the user's column order and widths across reruns.
    const QString layout = m_model->columnCount() > 0 ? gridLayoutText(m_grid) : QString();
    m_model->clear();
    m_model->setColumnCount(int(m_r.columns.size()));
    for (int c = 0; c < m_r.columns.size(); ++c) {
        const report::Column& col = m_r.columns[c];
        m_model->setHeaderData(c, Qt::Horizontal, col.title);
        m_model->setHeaderData(c, Qt::Horizontal, col.field, Qt::UserRole);
    }
    m_model->setRowCount(int(m_r.rows.size()));
    for (int r = 0; r < m_r.rows.size(); ++r) {
        // Any row kind other than Data, such as a marker row, is shown in bold; kinds must be as
        // long as rows.
        const bool marker = m_r.kinds[r] != report::RowKind::Data;
        for (int c = 0; c < m_r.columns.size(); ++c) {
            const report::Column& col = m_r.columns[c];
            auto* item = new QStandardItem(report::display(col, m_r.rows[r].value(col.field)));
            if (col.fmt == report::Fmt::Qty || col.fmt == report::Fmt::Money || col.fmt == report::Fmt::Rate || col.fmt == report::Fmt::Int)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (marker) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            m_model->setItem(r, c, item);
        }
    }
    // Declared widths are applied first, then the saved layout overrides them.
    for (int c = 0; c < m_r.columns.size(); ++c)
        m_grid->setColumnWidth(c, m_r.columns[c].width);
    if (!layout.isEmpty())
        applyGridLayout(m_grid, layout);
    // Setting the current index emits currentChanged, which brings updateCommands up to date for
    // row 0.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

int TfrmBaseRpt::currentRow() const
{
    const int r = m_grid->currentIndex().row();
    // Returns -1 when no cell is current or when the index lies beyond the rows of m_r.
    return r >= 0 && r < m_r.rows.size() ? r : -1;
}

void TfrmBaseRpt::updateCommands()
{
    const int r = currentRow();
    // Only data rows enable the drill-down and bill commands; other commands are left alone.
    const bool data = r >= 0 && m_r.kinds[r] == report::RowKind::Data;
    if (QAction* a = command(QStringLiteral("明细")))
        a->setEnabled(data);
    if (QAction* a = command(QStringLiteral("单据")))
        a->setEnabled(data);
}

// Prints the declaration's GSP sheet from the data rows only; nothing happens when no sheet
// matches m_d.sheet.
void TfrmBaseRpt::printSheets(bool print)
{
    const std::optional<gsp::Sheet> sheet = gsp::sheetOfTitle(m_d.sheet);
    if (!sheet)
        return;
    QList<QVariantMap> rows;
    for (int i = 0; i < m_r.rows.size(); ++i)
        if (m_r.kinds.value(i) == report::RowKind::Data)
            rows << m_r.rows[i].toMap();
    printing::output(gsp::listSheets(*sheet, rows, CompanyName), print, this);
}

void TfrmBaseRpt::printOut(bool print)
{
    // A declaration with a sheet but no sheet command prints that sheet in place of the grid; with
    // a sheet command the sheets have their own commands.
    if (!m_d.sheet.isEmpty() && m_d.sheetCommand.isEmpty()) {
        printSheets(print);
        return;
    }
    QStringList lines;
    // A year report prints its dates too, because readBoxes turned the year into from and to.
    if (m_d.period || m_year) {
        const report::Period p{m_p.from, m_p.to};
        // The end shown is the day before the period's exclusive end.
        lines << QStringLiteral("起止日期：") + p.begin().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ")
                     + p.endExclusive().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (m_store)
        lines << QStringLiteral("统计仓库：") + m_store->currentText();
    if (m_drugName)
        lines << QStringLiteral("药品名称：") + m_drugName->text();
    if (m_text)
        lines << m_d.textBox + QStringLiteral("：") + m_text->text();
    if (m_party)
        lines << (m_d.partyBox == report::Declaration::Party::Provider ? QStringLiteral("供商简称：") : QStringLiteral("客户简称："))
                     + (m_all->isChecked() ? QStringLiteral("全部") : m_party->currentText());
    // The grid print of every list: the report's conditions on the first line, the company below.
    printing::printGrid(m_grid, m_d.printTitle.isEmpty() ? m_d.caption : m_d.printTitle, lines.join(QStringLiteral("    ")),
                        QStringLiteral("编制单位：") + CompanyName, QString(), print, this);
}

void TfrmBaseRpt::cmdExcel() { ExportGrid(m_grid); }

void TfrmBaseRpt::cmdCustom()
{
    // The layout is saved only when the column dialog reports a change and the report has a class
    // number.
    if (ChooseGridColumns(m_grid) && m_d.classNo > 0)
        SaveGridLayout(m_db, m_grid, {m_d.classNo, m_d.caption});
}

void TfrmBaseRpt::cmdFilter()
{
    // A cancelled dialog leaves the conditions and the grid as they were.
    TfrmFilter f(m_d.catalogue, m_p.conditions, m_db, this);
    if (f.exec() != QDialog::Accepted)
        return;
    m_p.conditions = f.conditions();
    rerun();
}

void TfrmBaseRpt::cmdDetail()
{
    const int r = currentRow();
    if (r < 0)
        return;
    // Reads the boxes first so that a drill-down uses what the user typed even before a rerun.
    readBoxes();
    if (!m_d.detailDialog.isEmpty()) {
        // A registered dialog takes precedence over a drill-down; a name nobody registered yields
        // an empty opener and nothing opens.
        const DetailDialogOpener open = detailDialogs().value(m_d.detailDialog);
        if (open && m_r.kinds[r] == report::RowKind::Data)
            open(m_db, m_r.rows[r].toMap(), this);
        return;
    }
    // The drill-down gets the row's kind, so it can decide for non-data rows as well.
    const auto drill = report::detailOf(m_d, m_p, m_r.rows[r].toMap(), m_r.kinds[r]);
    if (!drill)
        return;
    const FormFactory make = WindowRegistry::instance().factory(drill->target->caption);
    if (!make)
        return;
    // Parameters are handed on only when the target is itself a report window.
    if (auto* w = dynamic_cast<TfrmBaseRpt*>(ShowChild(drill->target->windowClass, make, ShowMode::NonModal)))
        w->setParams(drill->params);
}

void TfrmBaseRpt::cmdBill()
{
    const int r = currentRow();
    if (r < 0)
        return;
    QString refusal;
    // A refusal is shown only when billToOpen gave a reason; otherwise the command does nothing.
    const auto open = report::billToOpen(m_d, m_r.rows[r].toMap(), m_r.kinds[r], CurrentRights, &refusal);
    if (!open) {
        if (!refusal.isEmpty())
            ShowMsg(refusal, report::kWarningCaption, MsgIcon::Warning);
        return;
    }
    const commands::Command* c = commands::find(open->target.command);
    const FormFactory make = WindowRegistry::instance().factory(open->target.command);
    if (!c || !make)
        return;
    // An open bill window that is being edited is not moved to another bill; the user gets the
    // target's busy message.
    if (auto* existing = dynamic_cast<TfrmBaseBill1*>(FindForm(c->windowClass)); existing && existing->bill().head().isEditing()) {
        ShowMsg(open->target.busyMessage, report::kWarningCaption, MsgIcon::Warning);
        return;
    }
    if (auto* w = dynamic_cast<TfrmBaseBill1*>(ShowChild(c->windowClass, make, ShowMode::NonModal))) {
        // The window is located on the requested bill, then its commands are refreshed for that
        // bill.
        billfamily::locate(w->bill(), open->billNo);
        static_cast<TfrmBaseEdit*>(w)->UpdateCommands();
    }
}

void TfrmBaseRpt::cmdClose() { CloseForm(this); }

void TfrmBaseRpt::cmdStockView()
{
    const int r = currentRow();
    if (r < 0 || m_r.kinds[r] != report::RowKind::Data)
        return;
    // The drug code comes from the column named by the declaration's drugField; an empty code
    // shows nothing.
    const QString pdt = m_r.rows[r].value(m_d.drugField).toString();
    if (!pdt.isEmpty())
        billui::showStockStatus(pdt, m_db, this);
}

void TfrmBaseRpt::cmdToOrder()
{
    const commands::Command* c = commands::find(QStringLiteral("订购单"));
    const FormFactory make = WindowRegistry::instance().factory(QStringLiteral("订购单"));
    if (!c || !make)
        return;
    // As in cmdBill, an order window being edited is left untouched.
    if (auto* existing = dynamic_cast<TfrmBaseBill1*>(FindForm(c->windowClass)); existing && existing->bill().head().isEditing()) {
        ShowMsg(kOrderBusyMsg, kReminder, MsgIcon::Information);
        return;
    }
    readBoxes();
    // The shortage lines are computed before the order window is shown, from the boxes just read.
    const QList<report::OrderLine> lines = report::shortageOrderLines(m_db, m_p);
    auto* w = dynamic_cast<TfrmBaseBill1*>(ShowChild(c->windowClass, make, ShowMode::NonModal));
    if (!w)
        return;
    BillSession& s = w->bill();
    billfamily::openNew(s);
    {
        billfamily::CopyingRows copying(s);
        for (const report::OrderLine& l : lines) {
            s.items().append();
            s.items().setValue(QStringLiteral("PdtNo"), l.pdtNo);
            s.items().setValue(QStringLiteral("UnitName"), l.unitName);
            s.items().setValue(QStringLiteral("Quantity"), l.quantity);
            s.items().setValue(QStringLiteral("Price"), l.price.toDouble());
            s.items().post();
        }
    }
    static_cast<TfrmBaseEdit*>(w)->UpdateCommands();
}

// Narrows the report to one party and one drug over the request's period; other parameters are
// kept.
void TfrmBaseRpt::showHistory(const billfamily::PriceHistoryRequest& request)
{
    report::Params p = m_p;
    p.party = request.party;
    p.drug = request.pdtNo;
    p.allParties = false;
    p.from = request.from;
    p.to = request.to;
    setParams(p);
}

// The grid layout is saved on every close for reports with a class number.
void TfrmBaseRpt::closeEvent(QCloseEvent* e)
{
    if (m_d.classNo > 0)
        SaveGridLayout(m_db, m_grid, {m_d.classNo, m_d.caption});
    QWidget::closeEvent(e);
}

// Registering a name again replaces its opener.
void registerDetailDialog(const QString& name, DetailDialogOpener open) { detailDialogs().insert(name, std::move(open)); }

// Asks for stores only when stockview::needsStoreChoice says so; a query failure shows the error
// and leaves m_p.stores unchanged.
void TfrmBaseRpt::chooseStores()
{
    try {
        if (!stockview::needsStoreChoice(m_db))
            return;
        TfrmStoreSelect dlg(m_db, this);
        dlg.exec();
        m_p.stores = dlg.result();   // cancelled: the workstation's store
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseRpt")), kRptErrorCaption, MsgIcon::Error);
    }
}
