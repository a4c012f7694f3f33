#pragma once
// The master files: drugs with their units, employees, customers, suppliers and stores.
//
// MasterData is one kind's editable record set with its rules. A list window and its record
// dialog share one (so a record saved in the dialog is at once current in the list); the bills'
// new and edit buttons make their own for one record. Its rules are installed into whatever
// editing buffer edits it (wire), so a window, the lookups and the import all save through the
// same validation, in one transaction per save.
//
// Rules beyond the plain checks of each kind:
// - Codes are saved trimmed; a code is unique regardless of letter case (backed by the unique
//   index), and no longer changes once other rows use it (bills, stock, barcodes, prices, other
//   master records): renaming it would cut those rows off.
// - Every text is checked against its column width with a message naming the field.
// - Drug units: a unit name is saved trimmed and may not repeat the base unit or another unit of
//   the drug (letter case ignored); a unit that approved bills use keeps its name and rate, and
//   the base unit its name, so that withdrawing an approval reverses what the approval posted.
// - A drug with stock or bill rows is not deleted; deleting one removes its units (and its
//   leftover barcode, price and empty stock rows) in the same transaction.
// - A new store gets the three default storage areas (常温库, 阴凉库, 冷藏库) in the transaction
//   that saves it; the areas follow a changed store code and go when the store is deleted.
// - An empty help code is filled with the pinyin initials of the drug name on save.
// - A save writes only the columns the user changed, so the stock totals that the stock engine
//   keeps on the drug (Quantity, Cost, Amount) are never overwritten by a stale copy.

#include "framework/MDataSet.h"
#include "framework/RowSet.h"
#include "masterdata/MasterKinds.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <memory>

inline const QString kStoreHasReadings = QStringLiteral("该仓库已有温湿度记录,不能删除!");

class MasterData : public QObject {
    Q_OBJECT
public:
    MasterData(md::Kind kind, const QSqlDatabase& db, QObject* parent = nullptr);
    // Over a row set of the kind's table that someone else owns (a list window's): its fields get
    // their labels and calculated names, its new rows the defaults, and the drug's units link to it.
    MasterData(md::Kind kind, const QSqlDatabase& db, RowSet* master, QObject* parent = nullptr);
    ~MasterData() override;

    md::Kind kind() const { return m_kind; }
    const md::KindInfo& info() const { return md::info(m_kind); }
    QSqlDatabase database() const { return m_db; }

    RowSet& master() { return *m_master; }
    const RowSet& master() const { return *m_master; }
    RowSet* units() { return m_units.get(); }   // drugs only; nullptr otherwise

    // The list: every record with a non-empty code, narrowed by the list filter, ordered by code.
    void open(const SqlCondition& filter = {});
    SqlCondition filter() const { return m_filter; }
    // Only the record with this code (edit from a bill), or no record at all for an empty code
    // (new from a bill). False when a code was given and no such record exists.
    bool openKey(const QString& code);

    // Opens the drug's unit set (it then follows the current drug).
    void openDetail();

    // Links the sets to the buffer and installs the rules.
    void wire(TMDataSet& mds);

    // Whether the current record's code can no longer be changed (other rows use it). A new
    // record's code is always free.
    bool keyLocked() const;

    // Re-reads the names shown for codes (drug class, department, area).
    void refreshLookups();

    // ---- the rules, as the buffer runs them (also callable on their own) ----
    // Checks and normalises the current master record; throws ValidationError.
    void validateMaster();
    // Checks and normalises the current unit row; throws ValidationError.
    void validateUnit();
    // After the unit rows passed: units and base unit used by approved bills stay as they are.
    void checkUnitsInUse();
    // Before a drug is deleted: refused with stock or bill rows; removes what belongs to it. A
    // store takes its storage areas with it, and is refused while it has temperature readings.
    void prepareDelete();
    // After a store was written, inside its save: its storage areas follow a changed code, and a
    // store without any (a new one) gets the default three (schema::defaultStorageAreas).
    void keepStorageAreas(const QString& codeBefore);

private:
    void init();
    void setupFields();
    void newRecordDefaults(RowSet& s);
    QString nameOf(const QHash<QString, QString>& names, const QVariant& code) const;

    md::Kind m_kind;
    QSqlDatabase m_db;
    std::unique_ptr<RowSet> m_ownMaster;
    RowSet* m_master = nullptr;
    std::unique_ptr<RowSet> m_units;
    SqlCondition m_filter;
    QHash<QString, QString> m_names;   // upper-cased code -> name of the class/department/area
};

// The master-data module of a program: the shared record sets of the list windows and the
// read-only lists the lookups show.
class TdmFiles : public QObject {
    Q_OBJECT
public:
    explicit TdmFiles(const QSqlDatabase& db, QObject* parent = nullptr);
    ~TdmFiles() override;

    // The program's instance, on dmSys->cnn(), made on first use.
    static TdmFiles& instance();

    QSqlDatabase database() const { return m_db; }
    MasterData& data(md::Kind kind);

private:
    QSqlDatabase m_db;
    QHash<int, MasterData*> m_data;
};

namespace md {

// Whether the operator may work on this kind (rights string of CurrentRights); shows the missing-
// right warning and returns false otherwise. Kinds without a right always pass.
bool checkRight(Kind kind);

// Messages of the drug rules that go beyond the plain checks.
inline const QString kUnitSameAsBase = QStringLiteral("计量单位不能与核算单位相同!");
inline const QString kUnitDuplicate = QStringLiteral("计量单位不能重复!");
inline const QString kBaseUnitInUse = QStringLiteral("核算单位已被审核的单据使用,不能更改!");
inline QString unitInUseMsg(const QString& unit)
{
    return QStringLiteral("计量单位") + unit + QStringLiteral("已被审核的单据使用,不能更改或删除!");
}
inline const QString kPdtHasStock = QStringLiteral("该药品还有库存,不能删除!");
inline const QString kPdtHasBills = QStringLiteral("该药品已有单据,不能删除!");

} // namespace md
