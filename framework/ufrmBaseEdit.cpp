/*
 * Implements the common editing window. The constructor builds one action per entry of the command
 * table, each running runCommand; item commands go into the grid menus, the others onto the window
 * and its action menu. UpdateCommands recomputes every action's enabled and visible state from
 * recordView() (master and item sets, hidden commands) and runs on row-set changes, on show, on
 * activation and after every command. runCommand checks that state, runs commandTriggered inside
 * the failure guard, then refreshes. The commands that save, move, print or close commit the
 * focused field first, so typed text reaches the buffer before the record is used.
 */
#include "framework/ufrmBaseEdit.h"

#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Question.h"
#include "core/ufrmMessageBox.h"
#include "core/udmSys.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {
// The hourglass while a command works.
struct Busy {
    // The destructor restores the cursor even when the command throws.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

bool isItemCommand(Cmd c) { return c == Cmd::ItemNew || c == Cmd::ItemDel || c == Cmd::Item2New || c == Cmd::Item2Del; }

// The window's command keys win over a text field's own use of the same key (Ctrl+A is 审核,
// not "select all"): a field's claim on a key an enabled command of its window holds is refused,
// so the key reaches the command. One filter for the whole program, installed by the first
// editing window.
class CommandKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // ShortcutOverride is the event a text field uses to claim a key before shortcuts are matched.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride || !o->isWidgetType())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // The nearest editing window above the widget decides; reaching another top-level window
        // first leaves the key alone.
        for (auto* w = static_cast<QWidget*>(o); w; w = w->parentWidget()) {
            if (auto* edit = qobject_cast<TfrmBaseEdit*>(w)) {
                // Only fields inside the window are refused; the window's own override event
                // passes through.
                if (w != o && edit->ownsKey(k)) {
                    // Ignoring the override and filtering it out sends the key on to shortcut
                    // matching, where the window's action fires.
                    e->ignore();
                    return true;
                }
                return false;
            }
            if (w->isWindow())
                return false;
        }
        return false;
    }
};
} // namespace

void mirrorVisibility(QAction* command, QAction* holder)
{
    if (!command || !holder)
        return;
    holder->setVisible(command->isVisible());
    QObject::connect(command, &QAction::changed, holder, [command, holder] { holder->setVisible(command->isVisible()); });
}

void installQuestionBox()
{
    // A handler already installed is kept.
    if (hasQuestionHandler())
        return;
    setQuestionHandler(&AskBoxYesNoCancel);
}

TfrmBaseEdit::TfrmBaseEdit(QWidget* parent) : QWidget(parent)
{
    installQuestionBox();
    // Static, so one filter serves the whole process; parented to qApp, it lives as long as the
    // application.
    static CommandKeyFilter* keys = nullptr;
    if (!keys && qApp) {
        keys = new CommandKeyFilter(qApp);
        qApp->installEventFilter(keys);
    }
    MDataSet1 = new TMDataSet(this);
    // The buffer's lookup refresh calls the virtual hook, so each window reloads its own lists.
    MDataSet1->RefreshLookUp = [this](TMDataSet&) { MDataSet1RefreshLookUp(); };
    mnuAct = new QMenu(this);
    mnuAct->setObjectName(QStringLiteral("mnuAct"));
    mnuItemAct = new QMenu(this);
    mnuItemAct->setObjectName(QStringLiteral("mnuItemAct"));
    mnuItem2Act = new QMenu(this);
    mnuItem2Act->setObjectName(QStringLiteral("mnuItem2Act"));
    for (const CommandInfo& info : commandTable()) {
        auto* a = new QAction(info.caption, this);
        a->setObjectName(QString::fromLatin1(info.objectName));
        const Cmd c = info.id;
        connect(a, &QAction::triggered, this, [this, c] { runCommand(c); });
        if (isItemCommand(c)) {
            // Shown with its key in the grid's menu; the grid itself handles the key.
            a->setShortcut(QKeySequence(info.shortcut));
            a->setShortcutContext(Qt::WidgetShortcut);
            (c == Cmd::ItemNew || c == Cmd::ItemDel ? mnuItemAct : mnuItem2Act)->addAction(a);
        } else {
            a->setShortcut(QKeySequence(info.shortcut));
            // Adding the action to the window makes its key live while focus is anywhere inside
            // it; mnuAct only lists it.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
            mnuAct->addAction(a);
        }
        // Indexed by the command's value; UpdateCommands reads every slot up to kCmdCount, so each
        // command needs an entry in the table.
        m_actions[size_t(c)] = a;
    }
}

TfrmBaseEdit::~TfrmBaseEdit() = default;

QSqlDatabase TfrmBaseEdit::connection() const
{
    if (m_db.isValid())
        return m_db;
    // With no connection set and no dmSys, an invalid default connection is returned.
    return dmSys ? dmSys->cnn() : QSqlDatabase();
}

RecordView TfrmBaseEdit::recordView() const
{
    RecordView v;
    v.master = stateOf(MDataSet1->MasterDataSource);
    v.item1 = stateOf(MDataSet1->Item1DataSource);
    v.item2 = stateOf(MDataSet1->Item2DataSource);
    v.hidden = HiddenCommands;
    return v;
}

// States come only from recordView(), so a window overriding it changes every command at once.
CommandStates TfrmBaseEdit::commandStates() const { return computeCommands(recordView()); }

void TfrmBaseEdit::UpdateCommands()
{
    const CommandStates s = commandStates();
    for (int i = 0; i < kCmdCount; ++i) {
        QAction* a = m_actions[size_t(i)];
        a->setEnabled(s.enabled[size_t(i)]);
        a->setVisible(s.visible[size_t(i)]);
    }
    // The audit action also takes its caption from the computed state.
    m_actions[size_t(Cmd::Audit)]->setText(s.auditCaption);
}

void TfrmBaseEdit::watch(RowSet* set)
{
    // A null set is ignored; watching the same set twice connects it twice.
    if (set)
        connect(set, &RowSet::changed, this, [this] { UpdateCommands(); });
}

void TfrmBaseEdit::attachItemGrid(TDBGrid* grid, bool second)
{
    // Through runCommand, so Shift+Ins and Shift+Del do nothing while the item command is
    // disabled.
    grid->onItemNew = [this, second] { runCommand(second ? Cmd::Item2New : Cmd::ItemNew); };
    grid->onItemDel = [this, second] { runCommand(second ? Cmd::Item2Del : Cmd::ItemDel); };
    // Moves focus to the next visible, enabled, tab-focusable widget after the grid; the loop
    // stops on coming back to the grid, so with no other candidate the focus stays.
    grid->leaveGrid = [this, grid] {
        grid->EnterPressed = false;
        QWidget* next = grid->nextInFocusChain();
        while (next && next != grid && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        if (next && next != grid)
            next->setFocus(Qt::TabFocusReason);
    };
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, second](const QPoint& p) {
        (second ? mnuItem2Act : mnuItemAct)->popup(grid->viewport()->mapToGlobal(p));
    });
}

bool TfrmBaseEdit::runCommand(Cmd c)
{
    // A disabled command returns false without running or refreshing anything.
    if (!commandStates().isEnabled(c))
        return false;
    // The window command's boundary: a failure of any kind is the system's message, the window
    // stays as it was and the program goes on.
    const bool done = failure::guard(QStringLiteral("command"), [&] { commandTriggered(c); });
    // Runs after a failed command too, so the commands match whatever state it left.
    UpdateCommands();
    return done;
}

bool TfrmBaseEdit::ownsKey(const QKeyEvent* k) const
{
    // Compared as a whole key combination, modifiers included: Ctrl+A matches only a shortcut of
    // exactly Ctrl+A.
    const QKeySequence typed(k->keyCombination());
    for (size_t i = 0; i < m_actions.size(); ++i) {
        const QAction* a = m_actions[i];
        // The slot index is the command's value, so Cmd(i) names the command of the action being
        // checked.
        if (!a || isItemCommand(Cmd(i)) || !a->isEnabled() || !a->isVisible())
            continue;
        if (a->shortcut() == typed)
            return true;
    }
    return false;
}

bool TfrmBaseEdit::runMessage(int message)
{
    const auto c = commandForMessage(message);
    // A number with no command gives no value and false.
    return c && runCommand(*c);
}

void TfrmBaseEdit::commitFocusedField()
{
    QWidget* f = QApplication::focusWidget();
    if (!f || !isAncestorOf(f))
        f = focusWidget();   // the field last focused here, while another window is active
    if (!f || !isAncestorOf(f))
        return;
    // Remembers the field that was committed.
    LastControl = f;
    for (QWidget* w = f; w && w != this; w = w->parentWidget()) {
        // Inside a grid the grid commits its open cell editor; any other field commits through its
        // binding.
        if (auto* g = qobject_cast<TDBGrid*>(w)) {
            g->commitEditor();
            return;
        }
    }
    commitBoundControl(f);
}

void TfrmBaseEdit::navigate(Cmd c)
{
    RowSet* m = MDataSet1->MasterDataSource;
    if (!m)
        return;
    commitFocusedField();
    Busy busy;
    // A failed save keeps the current row, with the typed values left for correction.
    if (!MDataSet1->Save(connection()))
        return;
    switch (c) {
    case Cmd::First: m->first(); break;
    case Cmd::Prior: m->prior(); break;
    case Cmd::Next: m->next(); break;
    case Cmd::Last: m->last(); break;
    default: break;
    }
}

void TfrmBaseEdit::commandTriggered(Cmd c)
{
    const QSqlDatabase db = connection();
    switch (c) {
    case Cmd::New: {
        commitFocusedField();
        {
            Busy busy;
            MDataSet1->New(db);
        }
        RowSet* m = MDataSet1->MasterDataSource;
        // Focus moves only when New really put the master into insert state and the first control
        // can take focus.
        if (m && m->state() == RowSet::State::Insert && FirstControl && FirstControl->isEnabled()
            && FirstControl->focusPolicy() != Qt::NoFocus)
            FirstControl->setFocus();
        break;
    }
    case Cmd::Save: {
        commitFocusedField();
        Busy busy;
        MDataSet1->Save(db);
        break;
    }
    case Cmd::Delete:
        commitFocusedField();
        if (AskYesNo(kDeleteQuestion, kDeleteQuestionCaption, true)) {
            Busy busy;
            MDataSet1->Delete(db);
        }
        break;
    case Cmd::Undo: {
        commitFocusedField();
        Busy busy;
        MDataSet1->Undo();
        break;
    }
    case Cmd::First:
    case Cmd::Prior:
    case Cmd::Next:
    case Cmd::Last: navigate(c); break;
    case Cmd::Refresh: {
        commitFocusedField();
        Busy busy;
        MDataSet1->Refresh();
        break;
    }
    case Cmd::Preview:
        commitFocusedField();
        PrintOut(false);
        break;
    case Cmd::Print:
        commitFocusedField();
        PrintOut(true);
        break;
    case Cmd::Close: close(); break;
    case Cmd::ItemNew: MDataSet1->ItemNew(); break;
    case Cmd::ItemDel: MDataSet1->ItemDelete(); break;
    case Cmd::Item2New: MDataSet1->Item2New(); break;
    case Cmd::Item2Del: MDataSet1->Item2Delete(); break;
    default: break;   // Modify, Audit, Cancel, Find, Custom, Excel: the windows decide
    }
}

void TfrmBaseEdit::SetControlsReadOnly(QWidget* container, bool flag)
{
    if (!container)
        return;
    for (QObject* o : container->children()) {
        // Only direct children are reached; controls inside nested panels need a call with that
        // panel.
        if (auto* b = dynamic_cast<BoundControl*>(o))
            b->setForcedReadOnly(flag);
        else if (auto* g = qobject_cast<TDBGrid*>(o))
            g->setReadOnlyGrid(flag);
    }
}

// The base window prints nothing; windows with prints override it.
void TfrmBaseEdit::PrintOut(bool) {}

bool TfrmBaseEdit::QuerySave()
{
    // Nothing pending: the caller may go on at once.
    if (!MDataSet1->hasPendingChanges())
        return true;
    if (!MDataSet1->hasUserChanges()) {
        // A new record nobody typed into goes without a question.
        MDataSet1->Undo();
        return true;
    }
    // Cancel is the default answer; anything but Yes or No returns false, so the caller stops, and
    // a failed save also returns false.
    switch (AskYesNoCancel(kQuerySaveQuestion, kQuerySaveCaption, Answer::Cancel)) {
    case Answer::Yes: {
        Busy busy;
        return MDataSet1->Save(connection());
    }
    case Answer::No:
        MDataSet1->Undo();
        return true;
    default: return false;
    }
}

void TfrmBaseEdit::keyPressEvent(QKeyEvent* e)
{
    // Enter in an edit field moves on to the next field; Enter on a button presses it, as Space
    // does: the editing windows' buttons are not auto-default (Enter in a field must not press
    // 确定), so the button itself leaves Enter to its window.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget* f = QApplication::focusWidget();
        // Only when focus is inside this window; otherwise Enter takes the normal route.
        if (f && isAncestorOf(f)) {
            if (auto* b = qobject_cast<QPushButton*>(f)) {
                if (b->isEnabled() && b->isVisible())
                    b->click();
            } else {
                focusNextChild();
            }
            // Accepted, so Enter goes no further than this window.
            e->accept();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TfrmBaseEdit::closeEvent(QCloseEvent* e)
{
    // Commits first, so text still in the focused field counts as a user change.
    commitFocusedField();
    // A new record nobody typed into is dropped without a question.
    if (MDataSet1->hasUserChanges()) {
        // Yes is the default answer.
        switch (AskYesNoCancel(kCloseQuestion, kCloseCaption, Answer::Yes)) {
        case Answer::Yes: {
            bool saved = false;
            {
                Busy busy;
                saved = MDataSet1->Save(connection());
            }
            if (!saved) {
                // The window stays open with the typed values.
                e->ignore();
                return;
            }
            break;
        }
        case Answer::No: runCommand(Cmd::Undo); break;
        default: e->ignore(); return;
        }
    }
    e->accept();
}

void TfrmBaseEdit::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Showing refreshes the commands, since the record state may have changed while the window was
    // hidden.
    UpdateCommands();
}

bool TfrmBaseEdit::event(QEvent* e)
{
    // Each activation recomputes the commands, so a window brought back to the front shows the
    // current state.
    if (e->type() == QEvent::WindowActivate)
        UpdateCommands();
    return QWidget::event(e);
}
