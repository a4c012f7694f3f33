/*
 * Implements a list window over one table: an immediate-mode row set ordered by its key column,
 * shown read-only in a table view under a tool bar whose buttons carry the window's command
 * actions. The grid's current row and the set's current row follow each other. New and Modify open
 * the subclass's dialog on this same set; Find, the filter, column choice, Excel and Print work on
 * the set or the grid. The grid's column layout is loaded under layoutKey() when the window is
 * built and saved when columns are chosen and when the window closes.
 */
#include "framework/ufrmBaseList1.h"

#include "core/Failure.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/ufrmPrintCustom.h"
#include "core/uPublic_Var.h"
#include "printing/urptPrint.h"
#include "framework/RowSetModel.h"
#include "framework/ufrmBaseDialog.h"
#include "framework/ufrmFilter.h"
#include "framework/ui_GridTools.h"
#include "framework/ui_Lookups.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseList1::TfrmBaseList1(const QString& table, const QString& keyColumn, int classNo, const QString& defaultLayout,
                             const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseEdit(parent), m_set(std::make_unique<RowSet>(table, RowSet::Mode::Immediate)), m_key(keyColumn), m_classNo(classNo), m_table(table)
{
    if (db.isValid())
        setConnection(db);
    setObjectName(QStringLiteral("frmList_") + table);
    m_set->setOrder({keyColumn});
    MDataSet1->MasterDataSource = m_set.get();
    MDataSet1->MasterID = keyColumn;

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // With an action the button runs it and takes its caption and state; without one it is a plain
    // text button wired below.
    auto tool = [&](const char* name, const QString& text, QAction* action) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        if (action)
            b->setDefaultAction(action);
        else
            b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Clicking a tool button leaves focus where the user was.
        b->setFocusPolicy(Qt::NoFocus);
        QAction* holder = bar->addWidget(b);
        // A widget on a tool bar is shown and hidden through its holder action, so the holder
        // follows the command.
        if (action)
            mirrorVisibility(action, holder);
        return b;
    };
    btnNew = tool("btnNew", {}, commandAction(Cmd::New));
    btnModify = tool("btnModify", {}, commandAction(Cmd::Modify));
    btnDelete = tool("btnDelete", {}, commandAction(Cmd::Delete));
    btnAudit = tool("btnAudit", {}, commandAction(Cmd::Audit));
    btnFind = tool("btnFind", {}, commandAction(Cmd::Find));
    btnFilter = tool("btnFilter", QStringLiteral("过滤"), nullptr);
    btnCustom = tool("btnCustom", {}, commandAction(Cmd::Custom));
    btnPrint = tool("btnPrint", {}, commandAction(Cmd::Print));
    btnExcel = tool("btnExcel", QStringLiteral("Excel"), nullptr);
    btnClose = tool("btnClose", {}, commandAction(Cmd::Close));
    btnAct = tool("btnAct", QStringLiteral("菜单"), nullptr);
    btnAct->setMenu(mnuAct);
    btnAct->setPopupMode(QToolButton::InstantPopup);
    // The Excel button copies the export command's state under its own caption.
    QAction* excel = commandAction(Cmd::Excel);
    connect(btnExcel, &QToolButton::clicked, excel, &QAction::trigger);
    connect(excel, &QAction::changed, btnExcel, [this, excel] { btnExcel->setEnabled(excel->isEnabled()); });
    // Finds the Excel button's holder action so the button hides with the export command.
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == btnExcel)
            mirrorVisibility(excel, a);
    connect(btnFilter, &QToolButton::clicked, this, [this] { filter(); });
    v->addWidget(bar);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    model = new RowSetModel(m_set.get(), this);
    DBGrid1->setModel(model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are not edited in place; a double click runs Modify, which opens the dialog.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    v->addWidget(DBGrid1, 1);
    // The grid's row is the record's row.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                // Each side moves only when the rows differ, so the two connections do not feed
                // each other.
                if (cur.isValid() && cur.row() != m_set->current())
                    m_set->moveTo(cur.row());
            });
    connect(m_set.get(), &RowSet::currentChanged, this, [this](int row) {
        // Row -1 (no current row) leaves the grid alone; the grid keeps its column, or column 0
        // when it has none.
        if (row >= 0 && DBGrid1->currentIndex().row() != row)
            DBGrid1->setCurrentIndex(model->index(row, qMax(0, DBGrid1->currentIndex().column())));
    });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { runCommand(Cmd::Modify); });
    watch(m_set.get());

    // A failed open or layout load is shown as an error; the window is still built and its
    // commands updated.
    try {
        m_set->open(connection());
        LoadGridLayout(connection(), DBGrid1, layoutKey(), defaultLayout);
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseList1")), QStringLiteral("错误"), MsgIcon::Error);
    }
    UpdateCommands();
}

TfrmBaseList1::~TfrmBaseList1()
{
    // Runs while m_set still exists, before the members are destroyed; the grid lets go of the
    // model first.
    DBGrid1->setModel(nullptr);
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

bool TfrmBaseList1::openDialog()
{
    // Owned here and deleted on return; with no dialog nothing opens and false is returned.
    std::unique_ptr<TfrmBaseDialog> dlg(createDialog());
    if (!dlg)
        return false;
    dlg->setConnection(connection());
    const bool saved = dlg->exec() == 1;
    // Whatever the dialog left unsaved is dropped (its cancel already did so).
    if (m_set->hasPendingChanges())
        MDataSet1->Undo();
    UpdateCommands();
    return saved;
}

void TfrmBaseList1::commandTriggered(Cmd c)
{
    switch (c) {
    case Cmd::New:
        // The dialog opens only when New added a row; it edits that row of m_set.
        if (MDataSet1->New(connection()))
            openDialog();
        break;
    case Cmd::Modify: openDialog(); break;
    case Cmd::Find: {
        const SearchCatalogue cat = findCatalogue();
        // A window with an empty catalogue query offers no search.
        if (!cat.baseQuery.isEmpty())
            FindInCatalogue(cat, *m_set, m_key, QString(), false, connection(), this);
        break;
    }
    case Cmd::Custom:
        // The layout is stored only when the chooser reports a change.
        if (ChooseGridColumns(DBGrid1))
            SaveGridLayout(connection(), DBGrid1, layoutKey());
        break;
    case Cmd::Excel: ExportGrid(DBGrid1); break;
    default: TfrmBaseEdit::commandTriggered(c); break;
    }
}

bool TfrmBaseList1::filter()
{
    TfrmFilter f(conditionCatalogue(), Conditions, connection(), this);
    // A rejected filter dialog leaves the conditions and the rows as they were.
    if (f.exec() != QDialog::Accepted)
        return false;
    Conditions = f.conditions();
    applyFilter(f.resultCondition());
    return true;
}

void TfrmBaseList1::applyFilter(const SqlCondition& result)
{
    FilterClause = result;
    // The new filter replaces the last one, joined to the window's own condition m_base.
    m_set->setSelection(joinFilter(m_base, result));
    try {
        // A failed reopen is reported; FilterClause and the selection keep the new filter.
        m_set->reopen();
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseList1")), QStringLiteral("错误"), MsgIcon::Error);
    }
    UpdateCommands();
}

void TfrmBaseList1::closeEvent(QCloseEvent* e)
{
    TfrmBaseEdit::closeEvent(e);
    // The layout is saved only when the close went through.
    if (e->isAccepted())
        SaveGridLayout(connection(), DBGrid1, layoutKey());
}

void TfrmBaseList1::PrintOut(bool print)
{
    // The grid prints under PrintTitle, or the window title when that is empty, with the company
    // name below.
    printing::printGrid(DBGrid1, PrintTitle.isEmpty() ? windowTitle() : PrintTitle, QString(),
                        QStringLiteral("编制单位：") + CompanyName, QString(), print, this);
}
