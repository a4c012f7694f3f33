/*
 * Builds one bill window for any of the four stock bills, driven by TdmStore's declaration of that
 * kind. Each window owns its TdmStore, which is created on the business connection when none is
 * given. The count window adds "自动盘点", which asks for a scope in TfrmSelectPdt and then lets the
 * data module refill the rows. The other windows add the stock view of the current row's drug.
 * Approval goes to TdmStore::audit instead of the base window, and UpdateCommands enables both
 * added commands.
 */
#include "stock/bills/ufrmStoreBill.h"

#include "core/udmSys.h"
#include "core/ufrmShowChild.h"
#include "stock/bills/ufrmSelectPdt.h"
#include "bills/BillFamily.h"
#include "bills/ui_BillExtras.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolButton>

namespace {

// Uses the given connection when it is valid, else dmSys's connection, else an invalid one.
QSqlDatabase business(const QSqlDatabase& db) { return db.isValid() ? db : dmSys ? dmSys->cnn() : QSqlDatabase(); }

const char* objectNameOf(StoreBill k)
{
    switch (k) {
    case StoreBill::In: return "frmStoreIn";
    case StoreBill::Out: return "frmStoreOut";
    case StoreBill::Check: return "frmStoreCheck";
    case StoreBill::Shift: return "frmStoreShift";
    }
    // Reached only for a value outside the four enum cases.
    return "";
}

} // namespace

TfrmStoreBill::TfrmStoreBill(StoreBill kind, const QSqlDatabase& db, QWidget* parent)
    : TfrmStoreBill(kind, new TdmStore(business(db)), db, parent)
{
}

TfrmStoreBill::TfrmStoreBill(StoreBill kind, TdmStore* dm, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseBill1(dm->def(kind), db, parent), m_kind(kind), m_dm(dm)
{
    // Making the module a child of the window ties its lifetime to the window.
    dm->setParent(this);
    setObjectName(QString::fromLatin1(objectNameOf(kind)));
    // Goods leave in a stock-out: a typed batch must have stock, the list shows stock on hand. A
    // counted batch must have a stock row in the store, whatever its quantity.
    IssuesStock = kind == StoreBill::Out || kind == StoreBill::Check;
    InStockOnly = kind == StoreBill::Out;
    StoreColumn = storeColumnOf(kind);
    if (kind == StoreBill::Check) {
        // Registered under the object name "mnuAutoCount" with the shortcut Ctrl+H.
        mnuAutoCount = billui::addCommand(this, "mnuAutoCount", QStringLiteral("自动盘点"), QStringLiteral("Ctrl+H"), true,
                                          [this] { autoCount(); });
        if (auto* b = findChild<QToolButton*>(QStringLiteral("btnAutoCount")))
            b->setToolTip(QStringLiteral("Ctrl+H"));
        // The count shows no total: gains and losses of different drugs do not add up to anything.
        if (sumLabel) {
            sumLabel->hide();
            // Hides every label that reads "合计:", so the caption does not stay next to a missing
            // total.
            for (QLabel* l : findChildren<QLabel*>())
                if (l->text() == QStringLiteral("合计:"))
                    l->hide();
        }
    } else {
        mnuStockView = billui::addCommand(this, "mnuStockView", billui::kStockStatusCaption, QStringLiteral("Ctrl+T"), true, [this] {
            // Does nothing when the current row has no drug.
            const QString pdt = billfamily::currentPdtNo(bill());
            if (!pdt.isEmpty())
                billui::showStockStatus(pdt, connection(), this);
        });
    }
    // Sets the commands' first enabled states once both added commands exist.
    UpdateCommands();
}

void TfrmStoreBill::UpdateCommands()
{
    // The base states come first, because the lines below read commandStates().
    TfrmBaseBill1::UpdateCommands();
    if (m_kind == StoreBill::Check) {
        // The count's number may be typed while the bill may be changed.
        MSDBEdit1->setForcedReadOnly(bill().isAudited());
        MSDBEdit1->setFocusPolicy(Qt::StrongFocus);
    }
    if (mnuAutoCount)
        mnuAutoCount->setEnabled(commandStates().isEnabled(Cmd::Delete));
    if (mnuStockView)
        mnuStockView->setEnabled(!billfamily::currentPdtNo(bill()).isEmpty());
}

void TfrmStoreBill::commandTriggered(Cmd c)
{
    if (c == Cmd::Audit) {
        // The value being typed must reach the bill before audit() saves it.
        commitFocusedField();
        m_dm->audit(bill());
        UpdateCommands();
        return;
    }
    TfrmBaseBill1::commandTriggered(c);
}

void TfrmStoreBill::MDataSet1RefreshLookUp()
{
    // Cached drugs are dropped before the base window reloads its lookups.
    m_dm->refreshLookups();
    TfrmBaseBill1::MDataSet1RefreshLookUp();
}

std::optional<QString> TfrmStoreBill::countScope()
{
    TfrmSelectPdt dlg(connection(), this);
    // Cancelling, or closing without OK, gives nullopt; "every drug" gives an empty string.
    if (dlg.exec() != QDialog::Accepted || !dlg.confirmed())
        return std::nullopt;
    return dlg.allDrugs() ? QString() : dlg.pdtNo();
}

void TfrmStoreBill::autoCount()
{
    // The store check comes before the dialog, so no scope is asked for a count without a store.
    if (!TdmStore::canAutoCount(bill()) || !TdmStore::countStoreChosen(bill()))
        return;
    const auto scope = countScope();
    if (!scope)
        return;
    // The wait cursor covers the save and the replacement of the rows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_dm->autoCount(bill(), *scope);
    QApplication::restoreOverrideCursor();
    // The bill may have been saved and its rows replaced, so the commands are re-evaluated.
    UpdateCommands();
}

void registerStoreWindows()
{
    // Each window class is added under its bill kind's name.
    WindowRegistry& r = WindowRegistry::instance();
    r.add<TfrmStoreIn>(kStoreInKind);
    r.add<TfrmStoreOut>(kStoreOutKind);
    r.add<TfrmStoreCheck>(kStoreCheckKind);
    r.add<TfrmStoreShift>(kStoreShiftKind);
}
