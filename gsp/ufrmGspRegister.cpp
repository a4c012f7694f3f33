/*
 * The list window and the entry dialog shared by all GSP registers, both shaped by gsp::info(r):
 * table, captions, class names and fields. The list creates a gsp::RegisterData over its list and
 * its dataset, and reload opens it for the period. Only the stock-check register has a period,
 * through its date panel, and the 自动养护 action. createDialog hands the same RegisterData by
 * reference to the dialog. The dialog builds one control per field according to the column and
 * keeps them in m_fields, loads one lookup list per master kind and shares it, and turns Enter in
 * the last field into save and new. registerGspWindows adds one command per register, then the
 * temperature windows.
 */
#include "gsp/ufrmGspRegister.h"
#include "gsp/ufrmTempReading.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/ufrmShowChild.h"
#include "core/uPublic_Var.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"
#include "framework/ui_Lookups.h"
#include "gsp/GspMaintenance.h"
#include "gsp/GspSheets.h"
#include "printing/urptPrint.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using gsp::Register;

namespace {

// The drug-code column: it gets the drug lookup, a read-only spec row below it, the first focus,
// and the focus again after Enter saves.
const QString kPdtNo = QStringLiteral("PdtNo");

bool isDateColumn(const QString& column)
{
    // These four columns get date editors in makeField.
    return column == QLatin1String("BillDate") || column == QLatin1String("NotiDate") || column == QLatin1String("MakeDate")
           || column == QLatin1String("LiftDate");
}

} // namespace

// ============================================================================ list

TfrmGspRegister::TfrmGspRegister(Register r, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseList1(gsp::info(r).table, QStringLiteral("BillNo"), gsp::info(r).layoutClass, gsp::defaultLayout(r), db, parent),
      m_reg(r)
{
    const gsp::RegisterInfo& k = gsp::info(r);
    // mid(4) drops the class name's first four characters, so the object name is "frm" plus the
    // rest.
    setObjectName(QStringLiteral("frm") + k.listClass.mid(4));
    setWindowTitle(k.caption);
    PrintTitle = k.printTitle;
    // The toolbar button btnFilter is then hidden through the action that holds it, because a
    // widget in a QToolBar is shown or hidden by its action.
    HiddenCommands = {Cmd::Save, Cmd::Undo, Cmd::Audit, Cmd::Cancel};
    // "查找" is the advanced finder of the register; there is no filter.
    if (auto* bar = qobject_cast<QToolBar*>(btnFilter->parentWidget()))
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == btnFilter)
                a->setVisible(false);

    // m_data has to exist before the reload at the end of this constructor and before any dialog,
    // which keeps it by reference.
    m_data = std::make_unique<gsp::RegisterData>(r, connection(), &list(), this);
    m_data->wire(*MDataSet1);

    // Other registers never create m_from and m_to, so their period getters return invalid dates.
    if (r == Register::StockCheck) {
        // "统计期间": the checks dated in it.
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("pnlPeriod"));
        auto* h = new QHBoxLayout(panel);
        h->setContentsMargins(4, 0, 4, 0);
        h->addWidget(new QLabel(QStringLiteral("统计期间"), panel));
        const QDate today = QDate::currentDate();
        // The default period runs from the first of the current month to today; on the 17th, that
        // is the 1st to the 17th.
        m_from = new QDateEdit(QDate(today.year(), today.month(), 1), panel);
        m_to = new QDateEdit(today, panel);
        for (QDateEdit* e : {m_from, m_to}) {
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            e->setCalendarPopup(true);
        }
        m_from->setObjectName(QStringLiteral("dtpFrom"));
        m_to->setObjectName(QStringLiteral("dtpTo"));
        h->addWidget(m_from);
        h->addWidget(new QLabel(QStringLiteral("至"), panel));
        h->addWidget(m_to);
        h->addStretch(1);
        // The panel becomes the second item of the window's layout, under the first one.
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, panel);
        // Each date change reloads at once; setPeriod blocks these signals.
        connect(m_from, &QDateEdit::dateChanged, this, [this] { reload(); });
        connect(m_to, &QDateEdit::dateChanged, this, [this] { reload(); });

        mnuAutoMaintain = new QAction(QStringLiteral("自动养护"), this);
        mnuAutoMaintain->setObjectName(QStringLiteral("mnuAutoMaintain"));
        // Ctrl+H works anywhere in the window, and the action also appears in the mnuAct menu.
        mnuAutoMaintain->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
        mnuAutoMaintain->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(mnuAutoMaintain);
        mnuAct->addAction(mnuAutoMaintain);
        connect(mnuAutoMaintain, &QAction::triggered, this, &TfrmGspRegister::autoMaintain);
        if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1"))) {
            auto* b = new QToolButton(bar);
            b->setObjectName(QStringLiteral("btnAutoMaintain"));
            b->setDefaultAction(mnuAutoMaintain);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setFocusPolicy(Qt::NoFocus);
            // value(5) gives null when the bar has fewer than six actions, and insertWidget then
            // appends the button at the end.
            bar->insertWidget(bar->actions().value(5), b);
        }
    }
    reload();
    // The calculated columns exist only now: lay the grid out again.
    LoadGridLayout(connection(), DBGrid1, layoutKey(), gsp::defaultLayout(r));
    // The command states follow the data just opened.
    UpdateCommands();
}

TfrmGspRegister::~TfrmGspRegister() = default;

// A null m_from gives an invalid QDate, which registers without a period pass to open and
// findCatalogue.
QDate TfrmGspRegister::periodFrom() const { return m_from ? m_from->date() : QDate(); }
QDate TfrmGspRegister::periodTo() const { return m_to ? m_to->date() : QDate(); }

void TfrmGspRegister::setPeriod(const QDate& from, const QDate& to)
{
    // Registers without a period ignore the call.
    if (!m_from)
        return;
    // The blockers stop both dateChanged reloads, so a single reload runs once both dates are set,
    // never with the new start and the old end.
    const QSignalBlocker a(m_from), b(m_to);
    m_from->setDate(from);
    m_to->setDate(to);
    reload();
}

void TfrmGspRegister::reload()
{
    try {
        // Only a DbError is reported here; other exceptions pass to the caller. The command states
        // are updated in either case.
        m_data->open(periodFrom(), periodTo());
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("gsp register")), QStringLiteral("错误"), MsgIcon::Error);
    }
    UpdateCommands();
}

void TfrmGspRegister::autoMaintain()
{
    // This runs only for stock checks, and never while the dataset has unsaved changes.
    if (m_reg != Register::StockCheck || MDataSet1->hasPendingChanges())
        return;
    // The question defaults to No.
    if (!AskYesNo(gsp::kMaintainQuestion, gsp::kMaintainTitle, false))
        return;
    try {
        // The cursor is restored on success and on failure; only a std::exception is caught.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        gsp::autoMaintain(connection());
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowMsg(failure::describe(e, QStringLiteral("gsp maintain")), QStringLiteral("错误"), MsgIcon::Error);
    }
    // The list is read again even after a failure, then moves to the last record.
    reload();
    list().last();
}

// The dialog edits through the same RegisterData as the list.
TfrmBaseDialog* TfrmGspRegister::createDialog() { return new TfrmGspRegisterDlg(*m_data, this); }

// The finder's catalogue depends on the period shown.
SearchCatalogue TfrmGspRegister::findCatalogue() const { return gsp::findCatalogue(m_reg, periodFrom(), periodTo()); }

void TfrmGspRegister::PrintOut(bool print)
{
    try {
        // The print flag selects printing rather than a preview.
        printing::output(gsp::registerDocument(connection(), m_reg, list(), CompanyName), print, this);
    } catch (const std::exception& e) {
        ShowMsg(failure::describe(e, QStringLiteral("gsp print")), QStringLiteral("错误"), MsgIcon::Error);
    }
}

// ============================================================================ dialog

TfrmGspRegisterDlg::TfrmGspRegisterDlg(gsp::RegisterData& data, QWidget* parent) : TfrmBaseDialog(parent), m_data(data)
{
    const gsp::RegisterInfo& k = data.info();
    setObjectName(QStringLiteral("frm") + k.dialogClass.mid(4));
    setWindowTitle(k.caption);
    // The dialog hides modify, audit, cancel, find, custom, export and print.
    HiddenCommands = {Cmd::Modify, Cmd::Audit, Cmd::Cancel, Cmd::Find, Cmd::Custom, Cmd::Excel, Cmd::Preview, Cmd::Print};
    setConnection(data.database());
    setDataSet(&data.records(), QStringLiteral("BillNo"));
    // The dialog's dataset is wired to the same RegisterData records as the list.
    data.wire(*MDataSet1);

    for (const gsp::RegisterField& f : k.fields) {
        // Fields follow the order in the register's info.
        fieldsLayout->addRow(f.label, makeField(f.column));
        // What the drug is, beside its code.
        if (f.column == kPdtNo) {
            auto* spec = new TZtDBEdit(&data.records(), QStringLiteral("PdtSpec"), pnlFields);
            spec->setObjectName(QStringLiteral("edtPdtSpec"));
            // With NoFocus, Tab skips the spec field, which is only shown.
            spec->setFocusPolicy(Qt::NoFocus);
            fieldsLayout->addRow(QStringLiteral("规格"), spec);
        }
    }
    if (data.reg() == Register::BadPdt) {
        auto* amt = new TZtDBEdit(&data.records(), QStringLiteral("Amt"), pnlFields);
        amt->setObjectName(QStringLiteral("edtAmt"));
        amt->setFocusPolicy(Qt::NoFocus);
        // Row 8 counts the spec row added after the drug field.
        fieldsLayout->insertRow(8, QStringLiteral("金额"), amt);
    }
    // The drug's name and the amount follow what is typed.
    connect(&data.records(), &RowSet::valueChanged, this, [this] {
        // Both editors are looked up by object name; in registers without them, findChild finds
        // nothing and nothing is refreshed.
        for (const char* c : {"PdtSpec", "Amt"})
            if (auto* b = dynamic_cast<BoundControl*>(findChild<QWidget*>(QStringLiteral("edt") + QString::fromLatin1(c))))
                b->refresh();
    });
    // FirstControl is null when the register has no drug field.
    FirstControl = m_fields.value(kPdtNo);
    m_last = m_fields.value(k.lastField);
    // Key presses land in the inner edit of a date or lookup control, so the filter goes there.
    if (auto* d = qobject_cast<TZtDBEditDate*>(m_last))
        m_last = d->edit();
    if (auto* l = qobject_cast<TZtDBLookupComboBoxEx*>(m_last))
        m_last = l->edit();
    if (m_last)
        m_last->installEventFilter(this);
    UpdateCommands();
}

TZtDBLookupComboBoxEx* TfrmGspRegisterDlg::lookupBox(const QString& column, MasterKind kind)
{
    auto* box = new TZtDBLookupComboBoxEx(&m_data.records(), column, pnlFields);
    // The reference writes the new list into m_lists, so each master kind is loaded once and
    // shared: two EmpNo columns use one employee list. A failed load only warns, and the box gets
    // the list as it stands.
    QueryRows*& rows = m_lists[int(kind)];
    if (!rows) {
        rows = new QueryRows(this);
        try {
            rows->load(connection(), masterListQuery(kind));
        } catch (const DbError& e) {
            qWarning("lookup list: %s", qPrintable(e.detail()));
        }
    }
    box->ListSource = rows;
    box->KeyField = masterKeyField(kind);
    box->ListField = masterListField(kind);
    // Typed text is searched in the key field, the code.
    box->SearchField = box->KeyField;
    box->Enter2Tab = true;
    // A code the list does not know opens the finder with the typed text.
    auto find = [this, kind, column](TZtDBLookupComboBoxEx* b) {
        // The finder opens with the text typed in the box.
        FindMaster(kind, m_data.records(), column, b->text(), true, connection(), this);
    };
    box->OnBtnFindClick = find;
    box->OnSearchFailed = find;
    // A new master record is started for this column.
    box->OnBtnNewClick = [this, kind, column](TZtDBLookupComboBoxEx*) { NewMaster(kind, m_data.records(), column, this); };
    box->refresh();
    return box;
}

QWidget* TfrmGspRegisterDlg::makeField(const QString& column)
{
    QWidget* w = nullptr;
    // PdtNo gets the drug lookup. A column beginning with EmpNo, such as EmpNo1, gets the employee
    // lookup. The four date columns get a date editor, and any other column a plain edit.
    if (column == kPdtNo) {
        w = lookupBox(column, MasterKind::Pdt);
        w->setObjectName(QStringLiteral("lcbPdtNo"));
    } else if (column.startsWith(QLatin1String("EmpNo"))) {
        w = lookupBox(column, MasterKind::Emp);
        w->setObjectName(QStringLiteral("lcb") + column);
    } else if (isDateColumn(column)) {
        w = new TZtDBEditDate(&m_data.records(), column, pnlFields);
        w->setObjectName(QStringLiteral("dte") + column);
    } else {
        w = new TZtDBEdit(&m_data.records(), column, pnlFields);
        w->setObjectName(QStringLiteral("edt") + column);
    }
    // m_fields, keyed by column, serves FirstControl, m_last and the lookup refresh.
    m_fields.insert(column, w);
    return w;
}

void TfrmGspRegisterDlg::MDataSet1RefreshLookUp()
{
    // Every list loaded so far is read again, then every bound control refreshes so it shows the
    // new names.
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it) {
        try {
            it.value()->load(connection(), masterListQuery(MasterKind(it.key())));
        } catch (const DbError& e) {
            qWarning("lookup list: %s", qPrintable(e.detail()));
        }
    }
    for (QWidget* w : std::as_const(m_fields))
        if (auto* b = dynamic_cast<BoundControl*>(w))
            b->refresh();
}

bool TfrmGspRegisterDlg::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the last field saves and starts the next record, back in the drug box.
    if (o == m_last && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only a plain Enter acts, and only while New is enabled; any other key goes on to the
        // base filter.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier
            && commandStates().isEnabled(Cmd::New)) {
            // The value being typed is written to the record before New runs.
            commitFocusedField();
            // If New fails, the focus stays in the last field.
            if (runCommand(Cmd::New))
                if (QWidget* drug = m_fields.value(kPdtNo)) {
                    auto* box = qobject_cast<TZtDBLookupComboBoxEx*>(drug);
                    (box ? static_cast<QWidget*>(box->edit()) : drug)->setFocus();
                }
            // Enter is consumed even when New fails, so it goes no further.
            return true;
        }
    }
    return TfrmBaseDialog::eventFilter(o, e);
}

// ============================================================================ registration

void registerGspWindows()
{
    WindowRegistry& r = WindowRegistry::instance();
    for (Register reg : gsp::allRegisters())
        r.add(gsp::info(reg).command, [reg] { return static_cast<QWidget*>(new TfrmGspRegister(reg)); });
    // The temperature windows are registered together with the registers.
    registerTempWindows();
}
