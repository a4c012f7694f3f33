/*
 * Implements the settlement and prepayment windows of a trade side on TfrmBaseBill1, each built
 * from the side's bill definitions in paybill. Both send approval to paybill::audit instead of the
 * base handling. The settlement window also adds a payment type choice, a command that opens a
 * tick selection of open bills from paybill::copeCatalogue and adds the chosen keys, and a prepaid
 * balance label. That label is refreshed whenever the header row or a header value changes, and it
 * is cached by party. registerPayWindows adds both windows to the WindowRegistry under the names
 * of the side's kinds.
 */
#include "trade/ufrmPayBill.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/ufrmShowChild.h"
#include "framework/ufrmFindSelect.h"
#include "framework/ui_GridTools.h"
#include "trade/ufrmTradeBill.h"
#include "bills/ui_BillExtras.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

TfrmPayBill::TfrmPayBill(const trade::Side& side, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseBill1(paybill::settleDef(side), TfrmTradeBill::business(db), parent), m_side(side)
{
    // The registered window name without its first character becomes the object name.
    setObjectName(paybill::settlement(side).window.mid(1));
    cbxPayType = billui::addChoice(this, QStringLiteral("PayType"), side.payTypeLabel, side.payTypes);
    mnuUsePick = billui::addCommand(this, "mnuUsePick", side.usePickCaption, QStringLiteral("Ctrl+O"), true,
                                    [this] { useOpenBills(); });
    // The party's prepaid balance, under the header.
    auto* g = qobject_cast<QGridLayout*>(Panel15->layout());
    lblBalance = new QLabel(Panel15);
    lblBalance->setObjectName(QStringLiteral("lblBalance"));
    // The label goes in a new row below every existing header row and spans six columns, aligned
    // left.
    g->addWidget(lblBalance, g->rowCount(), 0, 1, 6, Qt::AlignLeft);
    // A row change and a value edit can both change the party. showBalance returns early when the
    // party is the same, so these extra signals cost no query.
    connect(&head(), &RowSet::currentChanged, this, [this] { showBalance(); });
    connect(&head(), &RowSet::valueChanged, this, [this] { showBalance(); });
    UpdateCommands();
    showBalance();
}

void TfrmPayBill::UpdateCommands()
{
    TfrmBaseBill1::UpdateCommands();
    // mnuUsePick is null until the constructor creates it, so earlier calls update only the base
    // commands.
    if (mnuUsePick)
        billui::updateCommands(this, mnuUsePick, nullptr, QString(), nullptr);
}

void TfrmPayBill::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        // Typed text still in the focused editor is written into the bill first, so approval
        // checks what the user sees.
        commitFocusedField();
        paybill::audit(bill());
        UpdateCommands();
        // Forgetting the cached party makes showBalance query again after approval, even for the
        // same party.
        m_balanceParty.clear();
        showBalance();
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void TfrmPayBill::useOpenBills()
{
    const auto catalogue = paybill::copeCatalogue(bill(), m_side);
    // No catalogue means there is nothing to select, and the command ends quietly.
    if (!catalogue)
        return;
    TfrmFindSelect f(*catalogue, connection(), this);
    f.OpenSearch(QString());
    // Rows are added only when the dialog was accepted and a selection was confirmed.
    if (f.exec() != QDialog::Accepted || !f.confirmed())
        return;
    paybill::addOpenBills(bill(), m_side, f.resultKeys());
    UpdateCommands();
}

void TfrmPayBill::showBalance()
{
    if (!lblBalance)
        return;
    // An empty header or a blank party column gives an empty party.
    const QString party = head().isEmpty() ? QString() : head().value(m_side.partyColumn).toString().trimmed();
    // The check on the label's text makes the first call always fill the label, even when the
    // cached party and the current one are both empty.
    if (party == m_balanceParty && !lblBalance->text().isEmpty())
        return;
    m_balanceParty = party;
    if (party.isEmpty()) {
        lblBalance->setText(m_side.balanceLabel);
        return;
    }
    try {
        lblBalance->setText(m_side.balanceLabel + paybill::prepaidBalance(connection(), m_side, party).toString(2));
    } catch (const DbError& e) {
        lblBalance->setText(m_side.balanceLabel);
        qWarning("prepaid balance: %s", qPrintable(e.detail()));
    }
}

TfrmPayPreBill::TfrmPayPreBill(const trade::Side& side, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseBill1(paybill::preDef(side), TfrmTradeBill::business(db), parent)
{
    setObjectName(paybill::prepayment(side).window.mid(1));
    HiddenCommands.insert(Cmd::Custom);
    // A header-only bill: no grid; the header keeps its height and the room below stays empty.
    DBGrid1->hide();
    if (auto* v = qobject_cast<QBoxLayout*>(layout())) {
        Panel15->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        v->insertStretch(v->indexOf(DBGrid1), 1);
    }
    UpdateCommands();
}

void TfrmPayPreBill::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        commitFocusedField();
        paybill::audit(bill());
        UpdateCommands();
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void registerPayWindows(const trade::Side& side)
{
    // The registry keeps only this address, so the side must outlive the registry, as the function
    // statics of TradeSide do.
    const trade::Side* p = &side;
    WindowRegistry::instance().add(paybill::settlement(side).name, [p] { return static_cast<QWidget*>(new TfrmPayBill(*p)); });
    WindowRegistry::instance().add(paybill::prepayment(side).name, [p] { return static_cast<QWidget*>(new TfrmPayPreBill(*p)); });
}
