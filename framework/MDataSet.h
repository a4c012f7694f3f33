#pragma once
// TMDataSet: the editing buffer through which a window creates, saves, deletes, undoes and
// re-reads one record together with its item rows.
//
// It owns no data: it works on the window's row sets (a master set, up to two item sets linked
// to it) and runs their save as one writing transaction on the connection it is given. The
// window plugs its rules in through the events; a handler that finds something wrong throws
// ValidationError with the message to show (collected with ValidationMessages).
//
// A save or delete that fails for any reason leaves the database as it was and the record as
// the user typed it (still changed, new rows still new, the master key and every value as
// before the attempt), so the next save can succeed and nothing is dropped silently.

#include "core/DbError.h"
#include "framework/RowSet.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>

// A rule of the record refused the save; the text is shown as it is.
class ValidationError : public BusinessError {
public:
    explicit ValidationError(const QString& message) : BusinessError(message, QStringLiteral("Error")) {}
};

// Collects the failing rules of one record, one message per line, and throws once.
class ValidationMessages {
public:
    void add(const QString& message) { m_list << message; }
    void check(bool failed, const QString& message)
    {
        if (failed)
            m_list << message;
    }
    bool isEmpty() const { return m_list.isEmpty(); }
    QString text() const { return m_list.join(QLatin1Char('\n')); }
    void throwIfAny() const
    {
        if (!m_list.isEmpty())
            throw ValidationError(text());
    }

private:
    QStringList m_list;
};

// The two messages of a failed save and delete; shown in English, as the system always has.
inline const QString kSaveConflictMsg =
    QStringLiteral("When you save the data,then data is being used by other user,try again later please.");
inline const QString kDeleteConflictMsg =
    QStringLiteral("When you delete the data,then data is being used by other user,try again later please.");
inline const QString kErrorCaption = QStringLiteral("Error");

class TMDataSet : public QObject {
    Q_OBJECT
public:
    explicit TMDataSet(QObject* parent = nullptr);

    // ---- wiring ----
    RowSet* MasterDataSource = nullptr;
    RowSet* Item1DataSource = nullptr;
    RowSet* Item2DataSource = nullptr;
    QString MasterID;        // key column of the master, e.g. "BillNo"
    QString Item1MasterID;   // column of item set 1 holding the master key
    QString Item2MasterID;
    QString Sum1Field, Sum2Field;
    double Sum1 = 0, Sum2 = 0;

    // Bills: the state column checked inside every writing transaction. An update or delete of
    // the master then carries "AND IsAudit=0" and must touch exactly one row, so an approved
    // bill is never changed, whatever a window shows.
    QString GuardColumn;
    // The record kind's message when a save breaks a uniqueness rule (e.g. "单号不能重复!").
    QString DuplicateMessage;

    // Links the item sets to the master (each item set holds the rows of the current master
    // record) and sets the key names. Call after setting the sources.
    void link(RowSet* master, const QString& masterId, RowSet* item1 = nullptr, const QString& item1MasterId = QString(),
              RowSet* item2 = nullptr, const QString& item2MasterId = QString());

    // ---- events ----
    using Handler = std::function<void(TMDataSet&)>;
    Handler PrepareSave;   // first inside the save's transaction (a bill draws its number here)
    Handler Validate, ValidateItem, ValidateItem2;
    Handler BeforeNew, AfterNew;
    Handler BeforeDelete, AfterDelete;
    Handler BeforeSave, AfterSave;
    Handler BeforeSaveItem, AfterSaveItem;
    Handler BeforeSaveItem2, AfterSaveItem2;
    Handler BeforeCommit, AfterCommit;
    Handler RefreshLookUp;

    // ---- operations ----
    // Saves pending changes; true when there was nothing to save or the save succeeded.
    bool Save(const QSqlDatabase& db);
    // Saves, then appends a new master row; false when the save failed (nothing appended).
    bool New(const QSqlDatabase& db);
    // Deletes the master row and all its item rows; true when done.
    bool Delete(const QSqlDatabase& db);
    void Undo();
    void Refresh();
    void ItemNew();
    void ItemDelete();
    void Item2New();
    void Item2Delete();

    // ---- state of the record ----
    enum class RecordState { NoRecord, Clean, Changed, Saving };
    RecordState recordState() const;
    bool isSaving() const { return m_saving; }
    bool hasPendingChanges() const;
    // Pending changes the user made: a new record nobody typed into (only its defaults, no item
    // row typed) has none, and closing or leaving it needs no question.
    bool hasUserChanges() const;

signals:
    // After a save, delete, undo or refresh finished (either way).
    void operationDone();

private:
    struct Snap {
        RowSet::Snapshot master, item1, item2;
    };
    Snap take() const;
    void putBack(const Snap& s);
    void itemPass(RowSet* items, const Handler& validate, const QString& keyColumn);
    static bool isDuplicateKey(const std::exception& e);
    static QString failureMessage(const std::exception& e, const QString& where, const QString& conflictMessage);

    bool m_saving = false;
};
