/*
 * Adds extra editors and commands to a bill window: a combo box tied to a header column, actions
 * with an optional tool bar button, and dialogs for choosing a bill, a drug's stock and price
 * history. TBillChoiceBox keeps box and row in step both ways. A user's choice writes through
 * commit, and the link's refreshNeeded repaints the box from the row. The helpers expect the
 * window's Panel15 grid and its ToolBar2 to exist already; addChoice dereferences the grid without
 * checking it.
 */
#include "bills/ui_BillExtras.h"

#include "core/Failure.h"
#include "core/CommandTable.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/ufrmShowChild.h"
#include "framework/ufrmFindAdvanced.h"
#include "stock/ufrmPdtStockView.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

// Each item carries its stored value as item data, so findData can map a stored value back to an
// index.
TBillChoiceBox::TBillChoiceBox(RowSet* set, const QString& column, const billfamily::Choices& choices, QWidget* parent)
    : QComboBox(parent), m_link(new FieldLink(this, set, column)), m_choices(choices)
{
    setObjectName(QStringLiteral("cbx") + m_link->column());
    for (const billfamily::Choice& c : m_choices)
        addItem(c.text, c.value);
    // Only a user's choice emits activated; refresh's setCurrentIndex does not, so repainting
    // never writes back.
    connect(this, &QComboBox::activated, this, [this] { commit(); });
    connect(m_link, &FieldLink::refreshNeeded, this, &TBillChoiceBox::refresh);
    refresh();
}

bool TBillChoiceBox::commit()
{
    // With no item chosen there is nothing to write, and the call counts as a success.
    if (currentIndex() < 0)
        return true;
    const int want = currentData().toInt();
    const QVariant have = m_link->value();
    // Skips the write when the row already holds the value. A null column counts as different, so
    // choosing 0 on a null column still writes 0.
    if (!have.isNull() && have.toInt() == want)
        return true;
    // When the write is refused, refresh puts the box back on the stored value.
    if (!m_link->write(want)) {
        refresh();
        return false;
    }
    return true;
}

void TBillChoiceBox::refresh()
{
    setEnabled(m_link->editable());
    const QSignalBlocker b(this);
    const QVariant v = m_link->value();
    // A null or off-list value gives index -1, so the box shows blank.
    setCurrentIndex(billfamily::isChoice(m_choices, v) ? findData(int(v.toDouble())) : -1);
}

void TBillChoiceBox::setForcedReadOnly(bool ro)
{
    m_link->forcedReadOnly = ro;
    // refresh re-reads editable(), so the enabled state follows the new flag at once.
    refresh();
}

namespace billui {

TBillChoiceBox* addChoice(TfrmBaseBill1* w, const QString& column, const QString& label, const billfamily::Choices& choices)
{
    auto* box = new TBillChoiceBox(&w->head(), column, choices, w->Panel15);
    auto* g = qobject_cast<QGridLayout*>(w->Panel15->layout());
    // After the declared fields, three to a line (label and editor each).
    int row = g->rowCount() - 1, col = 0;
    while (col < 6 && g->itemAtPosition(row, col))
        col += 2;
    if (col >= 6) {
        ++row;
        col = 0;
    }
    g->addWidget(new QLabel(label, w->Panel15), row, col, Qt::AlignRight);
    g->addWidget(box, row, col + 1);
    return box;
}

QAction* addCommand(TfrmBaseBill1* w, const char* objectName, const QString& caption, const QString& shortcut,
                    bool toolButton, std::function<void()> run)
{
    auto* a = new QAction(caption, w);
    a->setObjectName(QString::fromLatin1(objectName));
    // The action is added to the window with WidgetWithChildrenShortcut, so the key works only
    // while focus is inside the window. Without a shortcut the action is reachable from the menu
    // and button only.
    if (!shortcut.isEmpty()) {
        a->setShortcut(QKeySequence(shortcut));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        w->addAction(a);
    }
    // The focused field is committed first, so a value still being typed reaches the row before
    // the command reads it.
    QObject::connect(a, &QAction::triggered, w, [w, run = std::move(run)] {
        w->commitFocusedField();
        run();
    });
    w->mnuAct->addAction(a);
    if (toolButton) {
        if (auto* bar = w->findChild<QToolBar*>(QStringLiteral("ToolBar2"))) {
            auto* b = new QToolButton(bar);
            // The button's name drops the action name's first three characters; for example,
            // "actCopy" gives "btnCopy".
            b->setObjectName(QStringLiteral("btn") + QString::fromLatin1(objectName).mid(3));
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setFocusPolicy(Qt::NoFocus);
            // Before the close button.
            const QList<QAction*> acts = bar->actions();
            bar->insertWidget(acts.isEmpty() ? nullptr : acts.last(), b);
        }
    }
    return a;
}

// A second button for an existing command, with its own caption. Returns nullptr when the window
// has no ToolBar2.
QToolButton* addToolButton(TfrmBaseBill1* w, const char* objectName, QAction* command, const QString& caption)
{
    auto* bar = w->findChild<QToolBar*>(QStringLiteral("ToolBar2"));
    if (!bar)
        return nullptr;
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QToolButton::clicked, command, &QAction::trigger);
    const QList<QAction*> acts = bar->actions();
    QAction* placed = bar->insertWidget(acts.isEmpty() ? nullptr : acts.last(), b);
    // The tool bar shows and hides its widgets through their actions.
    auto sync = [b, placed, command] {
        b->setEnabled(command->isEnabled());
        placed->setVisible(command->isVisible());
    };
    // The button is the connection's context, so the link ends when the button is destroyed.
    QObject::connect(command, &QAction::changed, b, sync);
    sync();
    return b;
}

// Re-adds the GatheringTerm editor in its own cell, left-aligned with a width of at most 60. It
// then puts "天" in the same cell with a left margin of 66, so the label sits just past the editor.
// Does nothing without that editor or a grid layout.
void addDaysLabel(TfrmBaseBill1* w)
{
    QWidget* term = w->headerEditor(QStringLiteral("GatheringTerm"));
    auto* g = qobject_cast<QGridLayout*>(w->Panel15->layout());
    if (!term || !g)
        return;
    int row = 0, col = 0, rs = 0, cs = 0;
    g->getItemPosition(g->indexOf(term), &row, &col, &rs, &cs);
    term->setMaximumWidth(60);
    g->addWidget(term, row, col, Qt::AlignLeft);
    auto* days = new QLabel(QStringLiteral("天"), w->Panel15);
    days->setObjectName(QStringLiteral("lblDays"));
    days->setContentsMargins(66, 0, 0, 0);
    g->addWidget(days, row, col, Qt::AlignLeft);
}

// Each action may be null and is then skipped. Price history is enabled only while a window is
// registered for priceCommand.
void updateCommands(TfrmBaseBill1* w, QAction* copyRows, QAction* priceHistory, const QString& priceCommand, QAction* stockView)
{
    BillSession& s = w->bill();
    if (copyRows)
        copyRows->setEnabled(billfamily::takesRows(s));
    if (stockView)
        stockView->setEnabled(!billfamily::currentPdtNo(s).isEmpty());
    if (priceHistory)
        priceHistory->setEnabled(WindowRegistry::instance().has(priceCommand));
}

QString chooseBill(const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent)
{
    TfrmFindAdvanced f(catalogue, db, parent);
    f.OpenSearch(QString());
    // Returns the chosen key only when the dialog is accepted and the choice confirmed; otherwise
    // it returns an empty string.
    if (f.exec() == QDialog::Accepted && f.confirmed())
        return f.resultKey();
    return {};
}

void showStockStatus(const QString& pdtNo, const QSqlDatabase& db, QWidget* parent)
{
    if (pdtNo.isEmpty())
        return;
    // A DbError raised while loading or showing is reported as a message rather than passed on;
    // other exceptions still propagate.
    try {
        TfrmPdtStockView v(db, parent);
        v.LoadPdtStock(pdtNo);
        v.exec();
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ui_BillExtras")), QStringLiteral("错误"), MsgIcon::Error);
    }
}

void showPriceHistory(const QString& command, const billfamily::PriceHistoryRequest& request)
{
    const FormFactory make = WindowRegistry::instance().factory(command);
    const commands::Command* c = commands::find(command);
    // With no registered factory or no such command, nothing opens and nothing is shown.
    if (!make || !c)
        return;
    QWidget* w = ShowChild(c->windowClass, make, ShowMode::NonModal);
    // The request is passed on only if the window opened is a PriceHistoryView; any other window
    // opens without it.
    if (auto* v = dynamic_cast<billfamily::PriceHistoryView*>(w))
        v->showHistory(request);
}

} // namespace billui
