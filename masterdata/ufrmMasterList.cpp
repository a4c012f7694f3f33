/*
 * Sets up the list window of one master kind from md::info: object name, caption, print title,
 * hidden commands and filter catalogue. It owns a MasterData built on the list's own record set,
 * so the dialogs it opens edit the list's rows directly. The list shows only records with a code,
 * and the grid is laid out again once the lookup columns exist. When MasterListNotifier reports a
 * change of this window's own kind, the data set is refreshed.
 */
#include "masterdata/ufrmMasterList.h"

#include "core/uPublic_Var.h"
#include "framework/ui_GridTools.h"
#include "framework/ui_Lookups.h"
#include "masterdata/ufrmMasterDlg.h"
#include "masterdata/ufrmPdtDlg.h"

#include <QTableView>
#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace {

MasterKind frameworkKind(md::Kind k)
{
    switch (k) {
    case md::Kind::Pdt: return MasterKind::Pdt;
    case md::Kind::Emp: return MasterKind::Emp;
    case md::Kind::Client: return MasterKind::Client;
    case md::Kind::Provider: return MasterKind::Provider;
    case md::Kind::Store: return MasterKind::Store;
    }
    // Any value the switch does not name falls back to Pdt.
    return MasterKind::Pdt;
}

} // namespace

TfrmMasterList::TfrmMasterList(md::Kind kind, const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseList1(md::info(kind).table, md::info(kind).key, md::info(kind).layoutClass, md::defaultLayout(kind), db, parent),
      m_kind(kind)
{
    const md::KindInfo& k = md::info(kind);
    setObjectName(QStringLiteral("frm") + k.listClass.mid(4));
    setWindowTitle(k.caption);
    PrintTitle = k.printTitle;
    HiddenCommands = {Cmd::Save, Cmd::Undo, Cmd::Audit, Cmd::Cancel};
    // With no catalogue, Find is hidden too, since commandTriggered sends Find to filter().
    if (k.filter.isEmpty())
        HiddenCommands.insert(Cmd::Find);
    // "查找" is the filter here.
    if (auto* bar = btnFilter->parentWidget())
        for (QAction* a : bar->actions())
            if (static_cast<QToolBar*>(bar)->widgetForAction(a) == btnFilter)
                a->setVisible(false);

    // Built on &list(), the list's own set, unlike the separate sets of the lookup boxes' dialogs.
    m_data = std::make_unique<MasterData>(kind, connection(), &list(), this);
    m_data->wire(*MDataSet1);
    // Lookups are refreshed before the selection and filter open the list, and the detail is
    // opened after it.
    m_data->refreshLookups();
    // The list shows the records with a code; the filter is joined to that.
    setBaseSelection({k.key + QStringLiteral("<>''"), {}});
    applyFilter({});
    m_data->openDetail();
    // The names shown for codes are columns only now: lay the grid out again.
    LoadGridLayout(connection(), DBGrid1, layoutKey(), md::defaultLayout(kind));

    // A record made from a bill's lookup box shows up here too.
    connect(&MasterListNotifier::instance(), &MasterListNotifier::changed, this, [this](MasterKind changed) {
        // The framework's kind is compared through frameworkKind, so only a change of this
        // window's kind refreshes it.
        if (changed == frameworkKind(m_kind))
            MDataSet1->Refresh();
    });
    UpdateCommands();
}

TfrmMasterList::~TfrmMasterList() = default;

TfrmBaseDialog* TfrmMasterList::createDialog()
{
    // Drugs get the drug dialog without the counter flag; every other kind gets the plain record
    // dialog.
    if (m_kind == md::Kind::Pdt)
        return new TfrmPdtDlg(*m_data, this);
    return new TfrmMasterDlg(*m_data, this);
}

QList<CatalogueEntry> TfrmMasterList::conditionCatalogue() const { return md::info(m_kind).filter; }

void TfrmMasterList::commandTriggered(Cmd c)
{
    if (c == Cmd::Find) {
        filter();
        return;
    }
    // New is refused without the kind's right; every other command goes to the base list.
    if (c == Cmd::New && !md::checkRight(m_kind))
        return;
    TfrmBaseList1::commandTriggered(c);
}
