#pragma once
// RowSet: the rows of one table that a window edits, held in memory.
//
// Two kinds:
// - Immediate (a master set: bill headers, master-data records). The current row is edited in
//   place; writeCurrent()/deleteCurrent() write it to the database inside the caller's
//   transaction. While the current row is being edited or inserted the set does not move, so
//   an edit can only leave the row through the editing buffer's save or undo.
// - Batch (an item set: the rows of one master row). Inserts, edits and deletes stay in a cache
//   until applyUpdates() writes them all, inside the caller's transaction.
//
// The table and its columns come from the schema definition only; a name the schema does not
// know is refused when the set is made. Values are bound on every read and write.
//
// An item set can be linked to a master set: it then holds the rows whose key column equals the
// master's key, is reloaded whenever the master's current record changes, and any change made
// to it through the editing calls puts the master row into edit state (unless the set is being
// filled by the program), so that an item change alone counts as a change of the record.

#include "framework/FieldDef.h"
#include "framework/SqlCondition.h"
#include "schema/SchemaDef.h"

#include <QJsonObject>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <stdexcept>

// A write the database did not take as expected (a guarded row changed or gone meanwhile).
class ConflictError : public std::runtime_error {
public:
    explicit ConflictError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

class RowSet : public QObject {
    Q_OBJECT
public:
    enum class Mode { Immediate, Batch };
    enum class State { Inactive, Browse, Edit, Insert };
    enum class RowStatus { Clean, Inserted, Modified };

    // Throws std::invalid_argument when the schema has no such table.
    RowSet(const QString& table, Mode mode, QObject* parent = nullptr);
    ~RowSet() override;

    QString table() const { return m_table->name; }
    Mode mode() const { return m_mode; }

    // ---- columns: the table's columns in schema order, then calculated fields ----
    int columnCount() const { return int(m_fields.size()); }
    int storedColumnCount() const { return m_stored; }
    int indexOf(const QString& name) const;          // case-insensitive; -1 when unknown
    QString columnName(int col) const { return m_fields.at(col).name; }
    const FieldDef& field(int col) const { return m_fields.at(col); }
    const FieldDef& field(const QString& name) const;
    FieldDef& fieldRef(const QString& name);          // to set labels, widths, formats
    bool isStored(int col) const { return col >= 0 && col < m_stored; }
    // Adds a calculated (not stored) field; returns its column index.
    int addCalculated(const FieldDef& def);

    // ---- selection (master sets) ----
    // Extra WHERE condition of the selection (e.g. a list filter), and the order (column names of
    // the table, checked against the schema; "ID" by default).
    void setSelection(const SqlCondition& condition) { m_selection = condition; }
    SqlCondition selection() const { return m_selection; }
    // A condition every selection of the set keeps (a bill kind that shares its table with
    // another, e.g. settlements and prepayments); ANDed with the selection.
    void setFixedCondition(const SqlCondition& condition) { m_fixed = condition; }
    void setOrder(const QStringList& columns);

    // Links an item set to its master: rows with itemColumn = master's masterColumn.
    void setMasterLink(RowSet* master, const QString& masterColumn, const QString& itemColumn);
    RowSet* master() const { return m_master; }

    // ---- opening ----
    void open(const QSqlDatabase& db);   // reads the rows (of the master's current record when linked)
    void close();
    void reopen();                        // again, on the connection it was opened with
    // Reads one stored column of the rows again (a posting wrote it in the database): the rows of
    // a master's record without changes of their own take the stored values by their ID, and the
    // current row stays; anything else (changes pending, rows added or removed meanwhile) is
    // read whole, as reopen() does.
    void rereadColumn(const QString& column);
    bool isActive() const { return m_active; }
    QSqlDatabase database() const { return m_db; }

    // ---- position ----
    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int current() const { return m_cur; }
    bool atBeginning() const { return m_rows.isEmpty() || m_cur <= 0; }
    bool atEnd() const { return m_rows.isEmpty() || m_cur >= count() - 1; }
    bool first() { return moveTo(0); }
    bool prior() { return moveTo(m_cur - 1); }
    bool next() { return moveTo(m_cur + 1); }
    bool last() { return moveTo(count() - 1); }
    // False when the row does not exist, or (immediate sets) the current row is being edited.
    bool moveTo(int row);
    // Moves to the first row whose column equals value (texts trimmed, letter case ignored).
    bool locate(const QString& column, const QVariant& value);
    int find(const QString& column, const QVariant& value) const;

    // ---- state ----
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }
    // The record (immediate) or the cache (batch) holds something not yet written.
    bool hasPendingChanges() const;
    // The same, except that a new row holding only its defaults (appended, never typed into) is
    // no change: there is nothing of the user's to lose.
    bool hasUserChanges() const;
    bool hasCachedUpdates() const;
    RowStatus rowStatus(int row) const { return m_rows.at(row).status; }

    // Read-only of the whole set (a list opened for looking only).
    void setReadOnly(bool ro);
    bool isReadOnly() const { return m_readOnly; }
    // Read-only of the current record (an approved bill): no edit of it, no change of its items.
    // For an item set the master's current record decides.
    void setRecordLock(std::function<bool(const RowSet&)> locked) { m_lockFn = std::move(locked); }
    bool isRecordLocked() const;
    // Whether the editing calls may change the current record now.
    bool canEdit() const;

    // ---- values ----
    QVariant value(const QString& column) const;
    QVariant value(int col) const { return value(m_cur, col); }
    QVariant value(int row, int col) const;
    QVariant value(int row, const QString& column) const { return value(row, indexOf(column)); }
    QVariant originalValue(int row, int col) const;
    // Sets a value of the current row, entering edit state first. False (and nothing changes)
    // when the set or record is read-only, the column is calculated or unknown, or the value
    // cannot be a value of the column (a word typed for a number).
    bool setValue(const QString& column, const QVariant& v);
    bool setValue(int col, const QVariant& v);
    // Why a value cannot be stored in a column, in the system's words ("数量不正确！",
    // "批号不能含有控制字符!", "备注不能超过80个字符!"); empty when it can.
    QString refusal(const QString& column, const QVariant& v) const;
    QString refusal(int col, const QVariant& v) const;
    // Sets a value of a given row (the grid edits rows without moving the current one first).
    bool setValueAt(int row, int col, const QVariant& v);
    // Sets a value as the program does (the master key copied into item rows): no read-only
    // check, no follow-up rules, no change of the master's state.
    void assign(int row, int col, const QVariant& v);
    // Sets the stored value and the original at once: the row stays as clean as it was. For values
    // the database already holds (a state flag just written by a conditional update).
    void setStoredValue(int row, const QString& column, const QVariant& v);
    // Sum of a column over all rows (numbers; calculated columns included).
    double sum(int col) const;

    // ---- editing ----
    bool edit();
    bool append();        // a new row at the end, made current, in insert state
    void post();          // batch: ends the row edit (kept in the cache); immediate: no-op unless writing
    void cancel();        // drops the edit of the current row; an inserted row goes away
    bool deleteCurrent(); // batch: into the cache; immediate: only a never-written row (see deleteCurrentIn)

    // Marks that the program is filling the set: its changes then do not touch the master.
    void setFilling(bool on) { m_filling = on; }
    bool filling() const { return m_filling; }
    // Rows come into being only while the program fills the set: append() refuses otherwise,
    // so a row a user tries to add (a key, a command, moving past the last row) never appears.
    void setProgramRowsOnly(bool on) { m_programRowsOnly = on; }

    // Defaults of a new row (bill number, date, quantity 1, ...). Runs inside append().
    std::function<void(RowSet&)> onNewRecord;
    // After a value was changed by setValue (not by the program while filling): the window's
    // follow-up rules (drug changed -> unit, unit changed -> price).
    std::function<void(RowSet&, int row, const QString& column)> onFieldChange;

    // ---- writing (inside the caller's transaction) ----
    // Immediate sets: writes the current row. A new row is inserted (its ID read back with
    // RETURNING); an existing one updated in its changed columns only. With a guard column (e.g.
    // "IsAudit") the update and delete carry "AND guard=0" and must touch exactly one row,
    // otherwise ConflictError; an edit that changed no column still checks the guard.
    void writeCurrent(const QSqlDatabase& db, const QString& guardColumn = QString());
    // Immediate sets: deletes the current row from the database (guarded as above) and from the
    // set. A row never written is only dropped.
    void deleteCurrentIn(const QSqlDatabase& db, const QString& guardColumn = QString());
    // Batch sets: writes the cache (deletes, then updates of changed columns, then inserts).
    void applyUpdates(const QSqlDatabase& db);
    // Batch sets: drops the whole cache (the rows stay as they are until reopened).
    void cancelUpdates();

    // ---- snapshots: a failed save puts everything back exactly as it was ----
    struct Row {
        QVariantList values;
        QVariantList original;
        RowStatus status = RowStatus::Clean;
    };
    struct Snapshot {
        QVector<Row> rows;
        QVector<Row> deleted;
        int cur = -1;
        int beforeInsert = -1;
        State state = State::Inactive;
        bool modified = false;
        bool active = false;
        Row editStart;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot& s);

    // Display of the set suspended (many value changes come as one reset).
    void beginBulk();
    void endBulk();

signals:
    void aboutToReset();
    void resetDone();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void valueChanged(int row, int col);
    // The current record is another one (moved, opened, appended, removed). Not raised by
    // restore(): a restored set is the same record as before.
    void currentChanged(int row);
    void stateChanged();
    // Anything changed that a window's command states may depend on.
    void changed();

private:
    void load();
    void loadRows(const QString& text, const QVariantList& binds);
    void emitReset();
    void touchMaster();
    void writeValue(int row, int col, const QVariant& v);
    void removeRow(int row);
    bool convertInput(int col, const QVariant& in, QVariant* out) const;
    // The column rules of core/FieldRules over the values a write would store (all of a new row,
    // the changed ones of an edited row); throws BusinessError listing every refusal.
    void checkRow(const Row& r, QStringList* messages) const;
    QString labelOf(int col) const;
    void checkBeforeWrite(const QVector<Row>& rows) const;
    bool sameValue(int col, const QVariant& a, const QVariant& b) const;
    QVariant bindValue(int col, const QVariant& v) const;
    QVariant readValue(int col, const QVariant& v) const;
    QString columnList() const;
    QVariant keyOfMaster() const;
    void linkCurrentChanged();
    // The change log (core/ChangeLog): the row's key as the log names it, the changed fields of
    // a row about to be written, and whether this table's writes are logged at all.
    bool logged() const;
    QString logKey(const Row& r) const;
    QJsonObject logChanges(const Row& r, bool deleted) const;

    const schema::Table* m_table = nullptr;
    Mode m_mode;
    QVector<FieldDef> m_fields;
    QVector<schema::ColType> m_types;
    QVector<bool> m_batchDate;   // ManuDate/AbateDate: yyyymmdd text (core/BatchDate)
    int m_stored = 0;
    int m_idCol = -1;
    SqlCondition m_selection;
    SqlCondition m_fixed;
    QStringList m_order;

    RowSet* m_master = nullptr;
    int m_masterCol = -1;
    int m_linkCol = -1;

    QSqlDatabase m_db;
    bool m_active = false;
    QVector<Row> m_rows;
    QVector<Row> m_deleted;
    int m_cur = -1;
    int m_beforeInsert = -1;
    State m_state = State::Inactive;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_filling = false;
    bool m_programRowsOnly = false;
    bool m_inNewRecord = false;
    Row m_editStart;
    int m_bulk = 0;
    bool m_bulkDirty = false;
    std::function<bool(const RowSet&)> m_lockFn;
};
