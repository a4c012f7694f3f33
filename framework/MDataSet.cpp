/*
 * Drives one master RowSet and up to two item RowSets linked to it as a single editable record:
 * saving, creating, deleting, undoing and refreshing. Each operation calls optional handlers at
 * fixed points, so forms add checks and writes without changing the order. Save and Delete
 * snapshot all three sets first, put them back on any failure, and mark the record as saving while
 * they run. Delete, Undo and Refresh always end by emitting operationDone, and Save does so
 * whenever it attempts a write.
 */
#include "framework/MDataSet.h"

#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Transaction.h"

namespace {
// An unset handler is skipped; an exception from a handler propagates, which in Save and Delete
// leads to the rollback path.
void raise(const TMDataSet::Handler& h, TMDataSet& ds)
{
    if (h)
        h(ds);
}

// Clears a flag when the scope ends, whatever way.
struct Flag {
    bool& f;
    // Setting the flag on construction makes recordState report Saving from the first hook on, and
    // the destructor clears it even when a hook throws.
    explicit Flag(bool& flag) : f(flag) { f = true; }
    ~Flag() { f = false; }
};
} // namespace

TMDataSet::TMDataSet(QObject* parent) : QObject(parent) {}

// Stores the three sets and their key column names and hands each non-null item set the master and
// both key columns; a null item set is stored but not linked.
void TMDataSet::link(RowSet* master, const QString& masterId, RowSet* item1, const QString& item1MasterId, RowSet* item2,
                     const QString& item2MasterId)
{
    MasterDataSource = master;
    MasterID = masterId;
    Item1DataSource = item1;
    Item1MasterID = item1MasterId;
    Item2DataSource = item2;
    Item2MasterID = item2MasterId;
    if (item1)
        item1->setMasterLink(master, masterId, item1MasterId);
    if (item2)
        item2->setMasterLink(master, masterId, item2MasterId);
}

// Each missing set leaves its part of the Snap default; putBack skips the same missing sets, so
// the links must not change between take and putBack.
TMDataSet::Snap TMDataSet::take() const
{
    Snap s;
    if (MasterDataSource)
        s.master = MasterDataSource->snapshot();
    if (Item1DataSource)
        s.item1 = Item1DataSource->snapshot();
    if (Item2DataSource)
        s.item2 = Item2DataSource->snapshot();
    return s;
}

void TMDataSet::putBack(const Snap& s)
{
    if (MasterDataSource)
        MasterDataSource->restore(s.master);
    if (Item1DataSource)
        Item1DataSource->restore(s.item1);
    if (Item2DataSource)
        Item2DataSource->restore(s.item2);
}

// Only the master's state counts, so item edits alone do not make the record pending, and Save
// then writes nothing.
bool TMDataSet::hasPendingChanges() const
{
    return MasterDataSource && MasterDataSource->hasPendingChanges();
}

bool TMDataSet::hasUserChanges() const
{
    // User changes are sought only when the master is pending; a user change in any of the three
    // sets then answers true.
    if (!hasPendingChanges())
        return false;
    for (const RowSet* set : {MasterDataSource, Item1DataSource, Item2DataSource})
        if (set && set->hasUserChanges())
            return true;
    return false;
}

// Saving takes precedence, so hooks that ask during Save or Delete see Saving; a missing, closed
// or empty master is NoRecord.
TMDataSet::RecordState TMDataSet::recordState() const
{
    if (m_saving)
        return RecordState::Saving;
    if (!MasterDataSource || !MasterDataSource->isActive() || MasterDataSource->isEmpty())
        return RecordState::NoRecord;
    return MasterDataSource->hasPendingChanges() ? RecordState::Changed : RecordState::Clean;
}

// keyColumn names the item set's column for the master key; every row gets the master's current
// MasterID value, so rows added under a new master carry its key. A name that is not found skips
// the assignment but not validation.
void TMDataSet::itemPass(RowSet* items, const Handler& validate, const QString& keyColumn)
{
    if (!items || !items->isActive())
        return;
    // A row the user appended but never typed into is dropped, as leaving it would.
    if (items->state() == RowSet::State::Insert && !items->isModified())
        items->cancel();
    else
        items->post();
    // The empty test follows the cancel, so a set whose only row was an untouched new row skips
    // validation.
    if (items->isEmpty())
        return;
    const int keyCol = items->indexOf(keyColumn);
    const QVariant key = MasterDataSource->value(MasterID);
    const int remembered = items->current();
    // EndBulk ends bulk mode in its destructor, so a validate handler that throws still leaves the
    // set out of bulk mode.
    items->beginBulk();
    struct EndBulk {
        RowSet* s;
        ~EndBulk() { s->endBulk(); }
    } end{items};
    for (int r = 0; r < items->count(); ++r) {
        // Each row is made current before validate runs, so the handler reads and edits the
        // current row; its edits are posted before the next row.
        items->moveTo(r);
        raise(validate, *this);
        items->post();
        if (keyCol >= 0)
            items->assign(r, keyCol, key);
    }
    items->moveTo(remembered);
}

// Example: a busy or locked cause returns conflictMessage, as does an unrecognised error; a
// full-disk or lost-connection cause returns that cause's own text.
QString TMDataSet::failureMessage(const std::exception& e, const QString& where, const QString& conflictMessage)
{
    // A row changed or locked elsewhere is what the system's conflict message says; a damaged,
    // read-only or full file, or a lost connection, is named; anything else is the conflict message.
    const QString cause = failure::knownCause(e, where);
    if (cause.isEmpty() || cause == failure::kBusyMsg)
        return conflictMessage;
    return cause;
}

// Only DbError is inspected; its detail and message are searched for "UNIQUE constraint failed",
// "duplicate key" and SQLSTATE 23505, the standard unique-violation code.
bool TMDataSet::isDuplicateKey(const std::exception& e)
{
    const auto* d = dynamic_cast<const DbError*>(&e);
    if (!d)
        return false;
    const QString t = d->detail() + QLatin1Char(' ') + d->message();
    return t.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)
        || t.contains(QLatin1String("duplicate key"), Qt::CaseInsensitive) || t.contains(QLatin1String("23505"));
}

// Inside one write transaction the steps run as PrepareSave, Validate, both item passes,
// BeforeSave, the master write guarded by GuardColumn, AfterSave, each active item set's updates
// between its own hooks, BeforeCommit and commit. Any throw before the commit restores the
// snapshot, shows a message and returns false.
bool TMDataSet::Save(const QSqlDatabase& db)
{
    if (!MasterDataSource || !MasterDataSource->hasPendingChanges())
        return true;
    // The snapshot is taken before the flag and the transaction, so putBack restores the sets as
    // they were before any hook ran.
    const Snap before = take();
    try {
        Flag saving(m_saving);
        WriteTransaction tx(db);
        raise(PrepareSave, *this);
        raise(Validate, *this);
        itemPass(Item1DataSource, ValidateItem, Item1MasterID);
        itemPass(Item2DataSource, ValidateItem2, Item2MasterID);
        raise(BeforeSave, *this);
        MasterDataSource->writeCurrent(db, GuardColumn);
        raise(AfterSave, *this);
        if (Item1DataSource && Item1DataSource->isActive()) {
            raise(BeforeSaveItem, *this);
            Item1DataSource->applyUpdates(db);
            raise(AfterSaveItem, *this);
        }
        if (Item2DataSource && Item2DataSource->isActive()) {
            raise(BeforeSaveItem2, *this);
            Item2DataSource->applyUpdates(db);
            raise(AfterSaveItem2, *this);
        }
        raise(BeforeCommit, *this);
        tx.commit();
    } catch (const BusinessError& e) {
        putBack(before);
        ShowMsg(e.message(), kErrorCaption, MsgIcon::Error);
        emit operationDone();
        return false;
    } catch (const std::exception& e) {
        putBack(before);
        // DuplicateMessage is used only when the form set one and the error is a unique violation;
        // otherwise failureMessage chooses between a known cause and kSaveConflictMsg.
        if (!DuplicateMessage.isEmpty() && isDuplicateKey(e)) {
            failure::knownCause(e, QStringLiteral("save"));
            ShowMsg(DuplicateMessage, kErrorCaption, MsgIcon::Error);
        } else {
            ShowMsg(failureMessage(e, QStringLiteral("save"), kSaveConflictMsg), kErrorCaption, MsgIcon::Error);
        }
        emit operationDone();
        return false;
    } catch (...) {
        putBack(before);
        ShowMsg(failure::describeUnknown(QStringLiteral("save"), kSaveConflictMsg), kErrorCaption, MsgIcon::Error);
        emit operationDone();
        return false;
    }
    // The record is written; a failure of a follow-up step cannot undo that.
    try {
        // Business errors show their own caption and others go to failure::describe; neither
        // changes the true result.
        raise(AfterCommit, *this);
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), e.caption());
    } catch (const std::exception& e) {
        failure::describe(e, QStringLiteral("after save"));
    } catch (...) {
        failure::describeUnknown(QStringLiteral("after save"));
    }
    emit operationDone();
    return true;
}

// Any pending record is saved first; a failed save or a refused append returns false, and AfterNew
// runs only once the new row exists.
bool TMDataSet::New(const QSqlDatabase& db)
{
    if (!MasterDataSource || !MasterDataSource->isActive())
        return false;
    if (!Save(db))
        return false;
    raise(BeforeNew, *this);
    if (!MasterDataSource->append())
        return false;
    raise(AfterNew, *this);
    return true;
}

bool TMDataSet::Delete(const QSqlDatabase& db)
{
    if (!MasterDataSource || MasterDataSource->isEmpty())
        return false;
    const Snap before = take();
    // A master row inserted only locally has nothing in the database to guard, so it is deleted
    // without a transaction and its item sets are left alone.
    const bool neverWritten =
        MasterDataSource->rowStatus(MasterDataSource->current()) == RowSet::RowStatus::Inserted;
    try {
        Flag saving(m_saving);
        if (neverWritten) {
            raise(BeforeDelete, *this);
            MasterDataSource->deleteCurrentIn(db);
        } else {
            WriteTransaction tx(db);
            raise(BeforeDelete, *this);
            // Item rows go before the master in the same transaction; each set's pending edit is
            // cancelled, then rows are removed from the first until the set is empty.
            for (RowSet* items : {Item1DataSource, Item2DataSource}) {
                if (!items || !items->isActive())
                    continue;
                struct Filling {
                    RowSet* s;
                    explicit Filling(RowSet* set) : s(set) { s->beginBulk(); }
                    ~Filling() { s->endBulk(); }
                } filling(items);
                items->cancel();
                items->moveTo(0);
                while (!items->isEmpty()) {
                    const int n = items->count();
                    items->deleteCurrent();
                    // A delete that leaves the count unchanged would loop forever, so it throws
                    // instead and enters the failure path.
                    if (items->count() == n)
                        throw ConflictError(QStringLiteral("items cannot be deleted"));
                }
                items->applyUpdates(db);
            }
            MasterDataSource->deleteCurrentIn(db, GuardColumn);
            tx.commit();
        }
    } catch (const std::exception& e) {
        putBack(before);
        if (const auto* b = dynamic_cast<const BusinessError*>(&e))
            ShowMsg(b->message(), kErrorCaption, MsgIcon::Error);
        else
            ShowMsg(failureMessage(e, QStringLiteral("delete"), kDeleteConflictMsg), kErrorCaption, MsgIcon::Error);
        // Show what the database holds now (an approved or vanished bill), unless edits are
        // pending: those are never dropped by a re-read.
        try {
            // A failing refresh is only reported, so the delete's own message stays the one the
            // user sees.
            Refresh();
        } catch (const std::exception& e2) {
            failure::describe(e2, QStringLiteral("refresh after delete"));
        }
        emit operationDone();
        return false;
    }
    try {
        raise(AfterDelete, *this);
    } catch (const std::exception& e) {
        failure::describe(e, QStringLiteral("after delete"));
    }
    emit operationDone();
    return true;
}

// Item sets drop their cached updates and read again before the master is cancelled; the master is
// left alone when it has nothing pending.
void TMDataSet::Undo()
{
    for (RowSet* items : {Item1DataSource, Item2DataSource}) {
        if (!items || !items->isActive())
            continue;
        items->cancelUpdates();
        items->reopen();
    }
    if (MasterDataSource && MasterDataSource->hasPendingChanges())
        MasterDataSource->cancel();
    emit operationDone();
}

// Example: on the record with key B, B is located again after the reopen; if B vanished elsewhere
// the first record becomes current, and an empty result stays empty. RefreshLookUp runs even when
// pending edits prevented the reread.
void TMDataSet::Refresh()
{
    if (!MasterDataSource)
        return;
    const bool pending = MasterDataSource->hasPendingChanges();
    if (!pending && MasterDataSource->isActive()) {
        QVariant key;
        const bool hadRow = !MasterDataSource->isEmpty();
        if (hadRow)
            key = MasterDataSource->value(MasterID);
        // Reopening the master reloads the linked item sets for its current record.
        MasterDataSource->reopen();
        if (hadRow && !MasterDataSource->isEmpty() && !MasterDataSource->locate(MasterID, key))
            MasterDataSource->first();
        // Item sets linked to a master were reloaded with it; only unlinked active sets are
        // reopened here.
        for (RowSet* items : {Item1DataSource, Item2DataSource})
            if (items && items->isActive() && !items->master())
                items->reopen();
    }
    raise(RefreshLookUp, *this);
    emit operationDone();
}

// New needs an active set and Delete only a non-empty one; both act on the current item row
// without saving.
void TMDataSet::ItemNew()
{
    if (Item1DataSource && Item1DataSource->isActive())
        Item1DataSource->append();
}

void TMDataSet::ItemDelete()
{
    if (Item1DataSource && !Item1DataSource->isEmpty())
        Item1DataSource->deleteCurrent();
}

void TMDataSet::Item2New()
{
    if (Item2DataSource && Item2DataSource->isActive())
        Item2DataSource->append();
}

void TMDataSet::Item2Delete()
{
    if (Item2DataSource && !Item2DataSource->isEmpty())
        Item2DataSource->deleteCurrent();
}
