/*
 * Builds and runs a bill window on top of TfrmBaseEdit. A BillSession owns the head and item row
 * sets: the head is shown as a panel of bound editors, and the items are shown in a grid through a
 * RowSetModel. The constructor builds the toolbars, header panel, grid and footer, and ties the
 * grid's current row to the item set's current row in both directions. It then loads the lookup
 * lists, opens the bill, and restores the grid layout and the chosen print format; closing saves
 * those two back. Audit, find and column choice are handled here, and every other command goes to
 * the base class. Printing uses either a fixed layout fed from the rows in memory or, for the last
 * combo item, the class's designed layout applied to the stored bill.
 */
#include "framework/ufrmBaseBill1.h"

#include "core/Failure.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/uPublic_Var.h"
#include "core/ufrmPrintCustom.h"
#include "framework/GridLayout.h"
#include "framework/RowSetModel.h"
#include "framework/ufrmFindAdvanced.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "framework/ui_Lookups.h"
#include "printing/BillPrint.h"
#include "printing/CustomRpt.h"
#include "printing/ufrmDesigner.h"
#include "printing/urptPrint.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's rows as a print reads them.
class PrintRows : public printing::Rows {
public:
    // Holds only a reference to the row set, so an instance must not outlive it; printBill uses it
    // only as locals.
    explicit PrintRows(const RowSet& rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows.count(); }
    int columnCount() const override { return m_rows.columnCount(); }
    QString columnName(int column) const override { return m_rows.columnName(column); }
    QVariant value(int row, int column) const override { return m_rows.value(row, column); }

private:
    const RowSet& m_rows;
};

} // namespace

TfrmBaseBill1::TfrmBaseBill1(BillDef def, const QSqlDatabase& db, QWidget* parent) : TfrmBaseEdit(parent)
{
    // An invalid db leaves the base class's connection in place, and the session opens on whatever
    // connection() then returns.
    if (db.isValid())
        setConnection(db);
    m_bill = std::make_unique<BillSession>(std::move(def), connection());
    // The bill's buffer is the window's buffer.
    delete MDataSet1;
    // From here on, base-class code that works on MDataSet1 works on the bill's head buffer; the
    // destructor clears this pointer because the session owns the buffer.
    MDataSet1 = &m_bill->ds();
    // A lookup refresh asked of the buffer reloads this window's lists.
    MDataSet1->RefreshLookUp = [this](TMDataSet&) { MDataSet1RefreshLookUp(); };
    const BillDef& d = m_bill->def();
    setObjectName(QStringLiteral("frmBill%1").arg(d.classNo));
    setWindowTitle(d.title);
    HiddenCommands = {Cmd::Modify, Cmd::Cancel, Cmd::Excel};

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto* bars = new QHBoxLayout;
    // Each button takes its text, enabled state and trigger from the command's action through
    // setDefaultAction.
    auto tool = [&](QToolBar* bar, const char* name, Cmd c) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(commandAction(c));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // With NoFocus, clicking a button leaves focus in the field being typed in.
        b->setFocusPolicy(Qt::NoFocus);
        mirrorVisibility(commandAction(c), bar->addWidget(b));
        return b;
    };
    auto* bar1 = new QToolBar(this);
    bar1->setObjectName(QStringLiteral("ToolBar1"));
    btnPrint = tool(bar1, "btnPrint", Cmd::Print);
    btnAct = new QToolButton(bar1);
    btnAct->setObjectName(QStringLiteral("btnAct"));
    btnAct->setText(QStringLiteral("菜单"));
    // The menu pops up at once; "设计报表" is added to it later in this constructor when the class has
    // its own sources.
    btnAct->setMenu(mnuAct);
    btnAct->setPopupMode(QToolButton::InstantPopup);
    btnAct->setFocusPolicy(Qt::NoFocus);
    bar1->addWidget(btnAct);
    bar1->addWidget(new QLabel(QStringLiteral("打印格式："), bar1));
    cbxPrintFormat = new QComboBox(bar1);
    cbxPrintFormat->setObjectName(QStringLiteral("cbxPrintFormat"));
    cbxPrintFormat->setFocusPolicy(Qt::NoFocus);
    bar1->addWidget(cbxPrintFormat);
    auto* bar2 = new QToolBar(this);
    bar2->setObjectName(QStringLiteral("ToolBar2"));
    btnNew = tool(bar2, "btnNew", Cmd::New);
    btnSave = tool(bar2, "btnSave", Cmd::Save);
    btnAudit = tool(bar2, "btnAudit", Cmd::Audit);
    btnFind = tool(bar2, "btnFind", Cmd::Find);
    btnClose = tool(bar2, "btnClose", Cmd::Close);
    bars->addWidget(bar1);
    bars->addWidget(bar2);
    bars->addStretch(1);
    v->addLayout(bars);

    Panel15 = new QFrame(this);
    Panel15->setObjectName(QStringLiteral("Panel15"));
    Panel15->setAutoFillBackground(true);
    QPalette pal = Panel15->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Panel15->setPalette(pal);
    lblCoName = new QLabel(Panel15);
    lblCoName->setObjectName(QStringLiteral("lblCoName"));
    lblCoName->setAlignment(Qt::AlignCenter);
    Label4 = new QLabel(d.title, Panel15);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    QFont big = Label4->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Label4->setFont(big);
    imgAudit = new QLabel(QStringLiteral("已审核"), Panel15);
    imgAudit->setObjectName(QStringLiteral("imgAudit"));
    imgAudit->setStyleSheet(QStringLiteral("color: red; border: 2px solid red; padding: 2px;"));
    // The audit stamp stays hidden until UpdateCommands sees an audited bill.
    imgAudit->hide();
    MSDBEdit1 = new TZtDBEdit(&head(), d.keyColumn, Panel15);
    MSDBEdit1->setObjectName(QStringLiteral("MSDBEdit1"));
    // The bill number is never typed; UpdateCommands sets it read-only again after each panel
    // pass.
    MSDBEdit1->setForcedReadOnly(true);
    MSDBEdit1->setFocusPolicy(Qt::ClickFocus);
    // buildHeader fills m_editors, which the memo check below reads, so it must run before the
    // footer is built.
    buildHeader();
    v->addWidget(Panel15);

    DBGrid1 = new TDBGrid(this);
    // While a row is being removed (a new row dropped at the save) the grid moves its current
    // row; moving the set then would drop or post rows under the removal. Connected before the
    // model, so the flag is up while the model announces the removal to the grid.
    connect(&items(), &RowSet::aboutToRemoveRow, this, [this] { m_removingRow = true; });
    connect(&items(), &RowSet::rowRemoved, this, [this] { m_removingRow = false; });
    itemModel = new RowSetModel(&items(), this);
    DBGrid1->setModel(itemModel);
    // Widths and visibility come from each field's definition; the ID column and the bill key
    // column are hidden whatever their definition says.
    for (int c = 0; c < items().columnCount(); ++c) {
        DBGrid1->setColumnWidth(c, items().field(c).width);
        DBGrid1->setColumnHidden(c, !items().field(c).visible || c == items().indexOf(QStringLiteral("ID"))
                                        || c == items().indexOf(d.keyColumn));
    }
    attachItemGrid(DBGrid1);
    // A row is appended from the grid only when the set can be edited and ItemNew is enabled, and
    // it is appended through that command, so the same rules apply as for the button.
    DBGrid1->canAppend = [this] { return items().canEdit() && commandStates().isEnabled(Cmd::ItemNew); };
    DBGrid1->appendRow = [this] { runCommand(Cmd::ItemNew); };
    DBGrid1->onEnterInColumn = [this](const QString& f) { return gridEnter(f); };
    DBGrid1->onAltDown = [this](const QString& f) { gridPick(f); };
    // The grid's row is the item set's current row, both ways.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        // Moving only when the rows differ stops the two handlers from calling each other
        // endlessly.
        if (!m_removingRow && cur.isValid() && cur.row() != items().current())
            items().moveTo(cur.row());
    });
    connect(&items(), &RowSet::currentChanged, this, [this](int row) {
        // The range test skips a current row of -1 or beyond the model. The grid keeps its column
        // when the row changes, and qMax turns a missing column (-1) into the first one.
        if (row >= 0 && row < itemModel->rowCount() && DBGrid1->currentIndex().row() != row)
            DBGrid1->setCurrentIndex(itemModel->index(row, qMax(0, DBGrid1->currentIndex().column())));
    });
    v->addWidget(DBGrid1, 1);

    auto* bottom = new QHBoxLayout;
    // The footer memo editor appears only when the head has a Memo column that no header field
    // already edits; m_editors keys are lower-case, hence "memo".
    if (head().indexOf(QStringLiteral("Memo")) >= 0 && !m_editors.contains(QStringLiteral("memo"))) {
        bottom->addWidget(new QLabel(QStringLiteral("备注："), this));
        auto* m = new TZtDBEdit(&head(), QStringLiteral("Memo"), this);
        m->setObjectName(QStringLiteral("edtMemo"));
        memo = m;
        bottom->addWidget(m, 1);
    } else {
        bottom->addStretch(1);
    }
    // A total is shown only when the bill defines a sum column and the items really have it.
    if (!d.sumColumn.isEmpty() && items().indexOf(d.sumColumn) >= 0) {
        bottom->addWidget(new QLabel(QStringLiteral("合计:"), this));
        sumLabel = new TZtSumLabel(&items(), d.sumColumn, QStringLiteral("#,##0.00"), this);
        sumLabel->setMinimumWidth(120);
        bottom->addWidget(sumLabel);
    }
    v->addLayout(bottom);

    watch(&head());
    watch(&items());
    // A change to a master list anywhere reloads this window's list of that kind.
    connect(&MasterListNotifier::instance(), &MasterListNotifier::changed, this, [this](MasterKind k) { reloadList(k); });

    // The fixed layouts of the bill kind, before "自定义"; "设计报表" designs the class's own print.
    setPrintFormats(printing::formatsOf(d.billKind));
    if (printing::classSources(d.classNo)) {
        mnuDesign = new QAction(QStringLiteral("设计报表"), this);
        mnuDesign->setObjectName(QStringLiteral("mnuDesign"));
        connect(mnuDesign, &QAction::triggered, this, [this] { designReport(); });
        mnuAct->addAction(mnuDesign);
    }
    // A DbError at any step skips the steps after it and shows a message, but the window is still
    // built, and UpdateCommands runs either way.
    try {
        MDataSet1RefreshLookUp();
        m_bill->open(true);
        LoadGridLayout(connection(), DBGrid1, layoutKey(), d.defaultLayout);
        const int rpt = loadSelectedRpt(connection(), d.classNo);
        // A stored index outside the combo, for example 5 with three items, falls back to the
        // first format.
        cbxPrintFormat->setCurrentIndex(rpt >= 0 && rpt < cbxPrintFormat->count() ? rpt : 0);
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseBill1")), QStringLiteral("错误"), MsgIcon::Error);
    }
    UpdateCommands();
}

TfrmBaseBill1::~TfrmBaseBill1()
{
    // The controls go before the row sets they show.
    DBGrid1->setModel(nullptr);
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // The buffer belongs to the bill session, not to the window.
    MDataSet1 = nullptr;
}

void TfrmBaseBill1::buildHeader()
{
    // Rows 0 and 1 hold the company name and title across six columns, with the audit stamp on the
    // right of the title; row 2 holds the number, and header fields start at row 3.
    auto* g = new QGridLayout(Panel15);
    g->addWidget(lblCoName, 0, 0, 1, 6);
    g->addWidget(Label4, 1, 0, 1, 6);
    g->addWidget(imgAudit, 1, 5, Qt::AlignRight);
    g->addWidget(new QLabel(QStringLiteral("NO."), Panel15), 2, 4, Qt::AlignRight);
    g->addWidget(MSDBEdit1, 2, 5);
    const QSqlDatabase db = connection();
    int i = 0;
    for (const HeaderField& f : m_bill->def().headerFields) {
        QWidget* editor = nullptr;
        switch (f.editor) {
        case HeaderField::Editor::Date: {
            auto* date = new TZtDBEditDate(&head(), f.column, Panel15);
            date->Caption = f.label;
            editor = date;
            break;
        }
        case HeaderField::Editor::Check: editor = new TZtDBCheckBox(&head(), f.column, f.label, Panel15); break;
        case HeaderField::Editor::Lookup: {
            auto* box = new TZtDBLookupComboBoxEx(&head(), f.column, Panel15);
            // There is one QueryRows per master kind, shared by every lookup editor of that kind.
            // It is created here empty and filled later by MDataSet1RefreshLookUp.
            QueryRows*& list = m_lists[int(f.lookup)];
            if (!list)
                list = new QueryRows(this);
            box->ListSource = list;
            box->KeyField = masterKeyField(f.lookup);
            box->ListField = masterListField(f.lookup);
            box->SearchField = box->KeyField;
            box->Enter2Tab = true;
            const MasterKind kind = f.lookup;
            const QString column = f.column;
            // The same handler serves the find button and a failed search, and starts the finder
            // from the text typed in the box.
            auto find = [this, kind, column](TZtDBLookupComboBoxEx* b) {
                FindMaster(kind, head(), column, b->text(), true, connection(), this);
            };
            box->OnBtnFindClick = find;
            box->OnSearchFailed = find;
            box->OnBtnNewClick = [this, kind, column](TZtDBLookupComboBoxEx*) { NewMaster(kind, head(), column, this); };
            editor = box;
            break;
        }
        default: editor = new TZtDBEdit(&head(), f.column, Panel15); break;
        }
        // Forced read-only applies only to editors that are bound controls.
        if (auto* b = dynamic_cast<BoundControl*>(editor); b && f.readOnly)
            b->setForcedReadOnly(true);
        m_editors.insert(f.column.toLower(), editor);
        // Three fields go on each row, each taking a label column and an editor column: the fifth
        // field (i = 4) goes to row 4, with its label in column 2 and its editor in column 3.
        const int row = 3 + i / 3;
        const int col = (i % 3) * 2;
        // Check boxes carry their own caption, so they get no separate label.
        if (f.editor != HeaderField::Editor::Check)
            g->addWidget(new QLabel(f.label, Panel15), row, col, Qt::AlignRight);
        g->addWidget(editor, row, col + 1);
        // The first editable header field becomes FirstControl.
        if (!FirstControl && !f.readOnly)
            FirstControl = editor;
        ++i;
    }
    Q_UNUSED(db);
}

void TfrmBaseBill1::setPrintFormats(const QStringList& names)
{
    m_printFormats = names;
    cbxPrintFormat->clear();
    cbxPrintFormat->addItems(names);
    // The custom item is appended last, so its index equals m_printFormats.size(), which printBill
    // treats as the custom print.
    cbxPrintFormat->addItem(kCustomPrintFormat);
}

void TfrmBaseBill1::reloadList(MasterKind kind)
{
    // The bill's own drug list is reloaded even when no header field looks up drugs.
    if (kind == MasterKind::Pdt && m_bill->def().pdtList) {
        try {
            m_bill->def().pdtList->load(connection(), masterListQuery(MasterKind::Pdt));
        } catch (const DbError& e) {
            // A failed load is only logged, so one failing list does not stop the others from
            // reloading.
            qWarning("drug list: %s", qPrintable(e.detail()));
        }
    }
    QueryRows* list = m_lists.value(int(kind));
    if (!list)
        return;
    try {
        list->load(connection(), masterListQuery(kind));
    } catch (const DbError& e) {
        qWarning("list: %s", qPrintable(e.detail()));
    }
    // Only the lookup editors showing this list are refreshed.
    for (QWidget* w : m_editors)
        if (auto* b = qobject_cast<TZtDBLookupComboBoxEx*>(w); b && b->ListSource == list)
            b->refresh();
}

void TfrmBaseBill1::MDataSet1RefreshLookUp()
{
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it)
        reloadList(MasterKind(it.key()));
    // The drug list reloads through the Pdt kind; when no header field made a Pdt list, the loop
    // above never reached it, so it is reloaded here.
    if (m_bill->def().pdtList && !m_lists.contains(int(MasterKind::Pdt)))
        reloadList(MasterKind::Pdt);
    // layoutChanged makes the grid read its cells again after the lists change; the guard covers
    // calls made before the model exists.
    if (itemModel)
        emit itemModel->layoutChanged();
}

RecordView TfrmBaseBill1::recordView() const
{
    RecordView v = TfrmBaseEdit::recordView();
    v.isBill = true;
    // The base view is extended with the bill flag and the audit state taken from the session.
    v.audited = m_bill->isAudited();
    return v;
}

void TfrmBaseBill1::UpdateCommands()
{
    TfrmBaseEdit::UpdateCommands();
    const bool audited = m_bill->isAudited();
    // An audited bill locks the whole header panel; the grid is also read-only when the item set
    // cannot be edited.
    SetControlsReadOnly(Panel15, audited);
    MSDBEdit1->setForcedReadOnly(true);
    DBGrid1->setReadOnlyGrid(audited || !items().canEdit());
    if (auto* b = dynamic_cast<BoundControl*>(memo))
        b->setForcedReadOnly(audited);
    imgAudit->setVisible(audited);
    // The company name is refreshed on every command update.
    lblCoName->setText(CompanyName);
}

QString TfrmBaseBill1::store() const
{
    RowSet& h = m_bill->head();
    // A head without the store column falls back to the current store.
    return h.indexOf(StoreColumn) >= 0 ? h.value(StoreColumn).toString() : CurrentStoreNo;
}

void TfrmBaseBill1::commandTriggered(Cmd c)
{
    switch (c) {
    case Cmd::Audit:
        // The focused field is committed first, so a value typed but not yet written reaches the
        // set before the audit.
        commitFocusedField();
        m_bill->approve();
        break;
    case Cmd::Find: {
        commitFocusedField();
        // Find does nothing when the bill has no catalogue or when QuerySave declines.
        if (!m_bill->def().findCatalogue || !QuerySave())
            break;
        TfrmFindAdvanced f(m_bill->def().findCatalogue(), connection(), this);
        f.OpenSearch(QString());
        // When the chosen bill is not among the rows read, the head is read again and searched
        // once more. If the bill is still missing, the head stays wherever reopen left it.
        if (f.exec() == QDialog::Accepted && f.confirmed() && !head().locate(m_bill->def().keyColumn, f.resultKey())) {
            // Found by the search but not among the bills read: read them again.
            head().reopen();
            head().locate(m_bill->def().keyColumn, f.resultKey());
        }
        break;
    }
    case Cmd::Custom:
        // The layout is saved only when the column chooser reports a choice.
        if (ChooseGridColumns(DBGrid1))
            SaveGridLayout(connection(), DBGrid1, layoutKey());
        break;
    default: TfrmBaseEdit::commandTriggered(c); break;
    }
}

bool TfrmBaseBill1::gridEnter(const QString& field)
{
    const bool pdtCol = field.compare(QLatin1String("PdtNo"), Qt::CaseInsensitive) == 0;
    const bool batchCol = field.compare(QLatin1String("BatchNo"), Qt::CaseInsensitive) == 0;
    // Only the product and batch columns of an editable grid are handled; returning false leaves
    // Enter to the grid's default handling.
    if ((!pdtCol && !batchCol) || DBGrid1->readOnlyGrid || !items().canEdit())
        return false;
    const QSqlDatabase db = connection();
    try {
        // An empty item list gets a new row first, so there is a row to write the code into.
        if (items().isEmpty())
            runCommand(Cmd::ItemNew);
        const QString text = items().value(QStringLiteral("PdtNo")).toString().trimmed();
        const QString batchColumn = items().indexOf(QStringLiteral("BatchNo")) >= 0 ? QStringLiteral("BatchNo") : QString();
        // The text is tried first as a barcode; when it is not one, it is tried as a product code,
        // and the product finder opens when that result asks for it.
        if (!text.isEmpty() && !ResolveBarcode(db, items(), QStringLiteral("PdtNo"), batchColumn, text)) {
            if (ResolvePdtCode(db, items(), QStringLiteral("PdtNo"), text) == PdtCodeResult::OpenFinder)
                FindPdtFor(items(), QStringLiteral("PdtNo"), text, db, this);
        }
        // A batch is checked only by windows that issue stock, and only from the batch column. A
        // batch that fails the check opens the picker, and the keystroke counts as handled.
        if (IssuesStock && batchCol && !batchColumn.isEmpty()) {
            if (!CheckBatch(db, store(), items().value(QStringLiteral("PdtNo")).toString(),
                            items().value(QStringLiteral("BatchNo")).toString(), InStockOnly)) {
                PickBatch(items(), QStringLiteral("BatchNo"), QStringLiteral("PdtNo"), InStockOnly, store(), db, this);
                return true;
            }
        }
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseBill1")), QStringLiteral("错误"), MsgIcon::Error);
        // After an error, Enter also counts as handled.
        return true;
    }
    return false;
}

void TfrmBaseBill1::gridPick(const QString& field)
{
    if (DBGrid1->readOnlyGrid)
        return;
    const QSqlDatabase db = connection();
    try {
        if (field.compare(QLatin1String("PdtNo"), Qt::CaseInsensitive) == 0)
            PickPdt(items(), QStringLiteral("PdtNo"), db, this);
        else if (field.compare(QLatin1String("UnitName"), Qt::CaseInsensitive) == 0)
            PickUnit(items(), QStringLiteral("UnitName"), QStringLiteral("PdtNo"), db);
        else if (field.compare(QLatin1String("BatchNo"), Qt::CaseInsensitive) == 0)
            PickBatch(items(), QStringLiteral("BatchNo"), QStringLiteral("PdtNo"), InStockOnly, store(), db, this);
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseBill1")), QStringLiteral("错误"), MsgIcon::Error);
    }
}

void TfrmBaseBill1::PrintOut(bool print)
{
    const int format = cbxPrintFormat->currentIndex();
    // The custom print reads the stored bill, so it is refused while Save is still enabled.
    if (cbxPrintFormat->currentText() == kCustomPrintFormat && commandStates().isEnabled(Cmd::Save)) {
        ShowMsg(kSaveBeforePrintMsg, QStringLiteral("提醒"));
        return;
    }
    printBill(format, print);
}

void TfrmBaseBill1::printBill(int format, bool print)
{
    // Any index outside the fixed formats, including -1 for an empty combo, selects the custom
    // print.
    if (format < 0 || format >= m_printFormats.size()) {
        // "自定义": the stored bill through the layout designed for the class.
        try {
            printing::Document doc;
            switch (printing::customBillDocument(connection(), m_bill->def().classNo, currentBillNo(), &doc)) {
            case printing::CustomResult::NoLayout: ShowMsg(printing::kNoCustomRptMsg, QStringLiteral("错误"), MsgIcon::Error); return;
            case printing::CustomResult::NoBill: ShowMsg(kSaveBeforePrintMsg, QStringLiteral("提醒")); return;
            case printing::CustomResult::Printed: break;
            }
            printing::output(doc, print, this);
        } catch (const DbError& e) {
            ShowMsg(failure::describe(e, QStringLiteral("ufrmBaseBill1")), QStringLiteral("错误"), MsgIcon::Error);
        }
        return;
    }
    // The bill as the window holds it, saved or not, with the names of its codes.
    const PrintRows headRows(head()), itemRows(items());
    // The head row printed is the head's current row.
    printing::BillData data = printing::fromRows(headRows, head().current(), itemRows);
    printing::resolveNames(connection(), m_bill->def().billKind, data);
    printing::output(printing::billDocument(m_bill->def().billKind, format, data), print, this);
}

QString TfrmBaseBill1::currentBillNo() const
{
    const RowSet& h = m_bill->head();
    // With no current head row the bill number is empty.
    return h.current() >= 0 ? h.value(h.current(), m_bill->def().keyColumn).toString() : QString();
}

void TfrmBaseBill1::designReport()
{
    // A bill not stored yet shows the fields without values.
    printing::designReport(connection(), m_bill->def().classNo, currentBillNo(), this);
}

// The layout key pairs the bill class with its kind, so each class keeps its own grid layout.
LayoutKey TfrmBaseBill1::layoutKey() const { return {m_bill->def().classNo, m_bill->def().billKind}; }

void TfrmBaseBill1::closeEvent(QCloseEvent* e)
{
    TfrmBaseEdit::closeEvent(e);
    // Layout and format are saved only when the base class lets the window close.
    if (!e->isAccepted())
        return;
    try {
        SaveGridLayout(connection(), DBGrid1, layoutKey());
        saveSelectedRpt(connection(), m_bill->def().classNo, qMax(0, cbxPrintFormat->currentIndex()));
    } catch (const std::exception& ex) {
        qWarning("bill window close: %s", ex.what());
    }
}
