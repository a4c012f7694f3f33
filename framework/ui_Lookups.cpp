/*
 * Opens the lookup windows for master data, dictionaries, new records and item-grid pickers, and
 * writes the chosen key back into a RowSet. Each catalogue finder goes through FindInCatalogue,
 * which runs a modal finder and then either sets the column or moves the row set to the key.
 * New-record dialogs live in a process-wide table that setNewRecordDialog fills and NewMaster
 * reads. NewMaster raises MasterListNotifier's changed signal before writing the key.
 */
#include "framework/ui_Lookups.h"

#include "core/ufrmSelectDlg.h"
#include "framework/RowSet.h"
#include "framework/ufrmFind.h"
#include "framework/ufrmFindPdt.h"

#include <QHash>

namespace {
// Keyed by the kind's int value. A later registration for the same kind replaces the earlier one.
QHash<int, NewRecordDialog>& dialogs()
{
    static QHash<int, NewRecordDialog> d;
    return d;
}

// Each master kind maps to its own catalogue or to a dictionary catalogue chosen by caption. A
// kind outside the switch gives no catalogue, and FindMaster then returns false.
std::optional<SearchCatalogue> catalogueOf(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Emp: return FindEmpCatalogue();
    case MasterKind::Client: return FindClientCatalogue();
    case MasterKind::Provider: return FindProviderCatalogue();
    case MasterKind::Pdt: return FindPdtCatalogue();
    case MasterKind::Store: return FindStoreCatalogue();
    case MasterKind::PayMode: return FindDictCatalogue(QStringLiteral("结算方式"));
    case MasterKind::Dept: return FindDictCatalogue(QStringLiteral("部门资料"));
    case MasterKind::Area: return FindDictCatalogue(QStringLiteral("地区资料"));
    case MasterKind::PdtCls: return FindDictCatalogue(QStringLiteral("药品类别"));
    }
    return std::nullopt;
}
} // namespace

MasterListNotifier& MasterListNotifier::instance()
{
    static MasterListNotifier n;
    return n;
}

bool FindInCatalogue(const SearchCatalogue& catalogue, RowSet& target, const QString& column, const QString& text,
                     bool assign, const QSqlDatabase& db, QWidget* parent)
{
    TfrmFind f(catalogue, db, parent);
    // If the search cannot be opened, the dialog is never shown.
    if (!f.OpenSearch(text))
        return false;
    // The dialog must be accepted and the finder must report a confirmed choice.
    if (f.exec() != QDialog::Accepted || !f.confirmed())
        return false;
    if (assign)
        return target.setValue(column, f.resultKey());
    return target.locate(column, f.resultKey());
}

bool FindMaster(MasterKind kind, RowSet& target, const QString& column, const QString& text, bool assign,
                const QSqlDatabase& db, QWidget* parent)
{
    const auto c = catalogueOf(kind);
    return c && FindInCatalogue(*c, target, column, text, assign, db, parent);
}

bool FindDict(const QString& caption, RowSet& target, const QString& column, const QString& text, bool assign,
              const QSqlDatabase& db, QWidget* parent)
{
    const auto c = FindDictCatalogue(caption);
    return c && FindInCatalogue(*c, target, column, text, assign, db, parent);
}

void setNewRecordDialog(MasterKind kind, NewRecordDialog dialog) { dialogs().insert(int(kind), std::move(dialog)); }

bool NewMaster(MasterKind kind, RowSet& target, const QString& column, QWidget* parent)
{
    if (!CheckNewRecordRight(kind))
        return false;
    if (!target.isActive() || target.isEmpty())
        return false;
    // A kind with no registered dialog gives an empty function, and false.
    const NewRecordDialog d = dialogs().value(int(kind));
    if (!d)
        return false;
    const std::optional<QString> key = d(parent);
    if (!key)
        return false;
    // The signal goes out before the key is written, so listeners re-read their lists even if
    // setValue then fails.
    emit MasterListNotifier::instance().changed(kind);
    return target.setValue(column, *key);
}

bool PickPdt(RowSet& items, const QString& pdtColumn, const QSqlDatabase& db, QWidget* parent)
{
    if (!items.canEdit())
        return false;
    // An empty editable set gets one row first, so the picker has a row to write into.
    if (items.isEmpty() && !items.append())
        return false;
    TfrmFindPdt f(db, parent);
    return f.pick(&items, pdtColumn, items.value(pdtColumn).toString(), true);
}

bool FindPdtFor(RowSet& items, const QString& pdtColumn, const QString& text, const QSqlDatabase& db, QWidget* parent)
{
    if (!items.canEdit())
        return false;
    TfrmFindPdt f(db, parent);
    return f.pick(&items, pdtColumn, text, false);
}

bool PickUnit(RowSet& items, const QString& unitColumn, const QString& pdtColumn, const QSqlDatabase& db)
{
    if (!items.canEdit() || items.isEmpty())
        return false;
    // The unit list is bound to the current row's drug code. When no unit is chosen, the row is
    // unchanged and false is returned.
    const auto unit = PickValue(db, UnitListSql(),
                                QStringLiteral("UnitName"), {items.value(pdtColumn).toString()});
    return unit && items.setValue(unitColumn, *unit);
}

bool PickBatch(RowSet& items, const QString& batchColumn, const QString& pdtColumn, bool inStockOnly,
               const QString& store, const QSqlDatabase& db, QWidget* parent)
{
    if (!items.canEdit() || items.isEmpty())
        return false;
    // The batch catalogue is limited to the store and the current drug, and to stock on hand when
    // asked. The chosen batch is assigned, with no search text to start from.
    return FindInCatalogue(BatchCatalogue(store, items.value(pdtColumn).toString(), inStockOnly), items, batchColumn,
                           QString(), true, db, parent);
}
