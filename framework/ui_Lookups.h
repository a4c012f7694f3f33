#pragma once
// The routines behind lookup boxes and item grids that open windows: the master-data finders,
// the new-record dialogs, and the drug, unit and batch pickers.

#include "framework/Lookups.h"

#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <optional>

class QWidget;
class RowSet;

// A finder over a catalogue, shown modally. With assign the target record gets the chosen key in
// the column; without it the target moves to the row whose column equals the key (letter case
// ignored). True when the user chose a row.
bool FindInCatalogue(const SearchCatalogue& catalogue, RowSet& target, const QString& column, const QString& text,
                     bool assign, const QSqlDatabase& db, QWidget* parent = nullptr);
bool FindMaster(MasterKind kind, RowSet& target, const QString& column, const QString& text, bool assign,
                const QSqlDatabase& db, QWidget* parent = nullptr);
bool FindDict(const QString& caption, RowSet& target, const QString& column, const QString& text, bool assign,
              const QSqlDatabase& db, QWidget* parent = nullptr);

// The record dialog that makes a new master record of a kind: it works on its own row set and
// returns the new record's key when it was saved. The master-data subsystem registers these.
using NewRecordDialog = std::function<std::optional<QString>(QWidget* parent)>;
void setNewRecordDialog(MasterKind kind, NewRecordDialog dialog);
// Checks the right, opens the kind's dialog, and when it saved: tells every open window to
// re-read its list of that kind and puts the new key into the target column.
bool NewMaster(MasterKind kind, RowSet& target, const QString& column, QWidget* parent = nullptr);

// Raised when the records of a kind changed; windows holding a list of that kind re-read it.
class MasterListNotifier : public QObject {
    Q_OBJECT
public:
    static MasterListNotifier& instance();
signals:
    void changed(MasterKind kind);
};

// Item grid pickers: each acts only on an editable item set with a row (the drug picker adds
// one to an empty set).
bool PickPdt(RowSet& items, const QString& pdtColumn, const QSqlDatabase& db, QWidget* parent = nullptr);
bool PickUnit(RowSet& items, const QString& unitColumn, const QString& pdtColumn, const QSqlDatabase& db);
bool PickBatch(RowSet& items, const QString& batchColumn, const QString& pdtColumn, bool inStockOnly,
               const QString& store, const QSqlDatabase& db, QWidget* parent = nullptr);
// The drug finder opened on typed text (focus on its search box).
bool FindPdtFor(RowSet& items, const QString& pdtColumn, const QString& text, const QSqlDatabase& db,
                QWidget* parent = nullptr);
