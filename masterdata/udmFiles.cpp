/*
 * Keeps the master records of each kind (Pdt, Emp, customers, suppliers, stores) in a row set,
 * with the Pdt units as a detail set linked by PdtNo, and supplies the rules a TMDataSet runs when
 * it saves and deletes them. wire() gives the data set both row sets and hooks validation,
 * pre-save, post-save, pre-delete and lookup-refresh handlers onto it. The calculated name column
 * reads a code-to-name map that only open(), openKey() or the refresh handler fills. Saves trim
 * codes, check widths and duplicates against the database, and refuse to change a code or unit
 * other rows use. Deletes first remove or refuse dependent rows, and TdmFiles creates one
 * MasterData per kind on demand.
 */
#include "masterdata/udmFiles.h"

#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/YqString.h"
#include "core/udmSys.h"
#include "core/uPublic_Var.h"
#include "masterdata/Licenses.h"
#include "masterdata/Pinyin.h"
#include "schema/SchemaDef.h"

#include <QDate>
#include <cmath>

using namespace md;

namespace {

const QString kId = QStringLiteral("ID");

// A null ID is a row not yet saved; callers treat 0 as "nothing stored" and skip the checks tied
// to a stored row.
qint64 idOf(const RowSet& s)
{
    const QVariant v = s.value(kId);
    return v.isNull() ? 0 : v.toLongLong();
}

QString trimmedText(const RowSet& s, const QString& column) { return s.value(column).toString().trimmed(); }

// Sets a text column to its trimmed value when it differs (codes and unit names are saved trimmed).
void storeTrimmed(RowSet& s, const QString& column)
{
    const QVariant v = s.value(column);
    if (v.isNull())
        return;
    // A null value stays null instead of becoming an empty string; " A01 " is written back as
    // "A01", while "A01" causes no setValue at all.
    const QString t = v.toString().trimmed();
    if (t != v.toString())
        s.setValue(column, t);
}

// Columns in neither list get the plain format.
FieldFormat formatOf(const QString& column)
{
    static const QStringList qty = {QStringLiteral("LowerLimit"), QStringLiteral("UpperLimit"), QStringLiteral("Quantity")};
    static const QStringList amt = {QStringLiteral("SalePrice1"), QStringLiteral("SalePrice2"), QStringLiteral("SalePrice3"),
                                    QStringLiteral("SalePrice4"), QStringLiteral("BuyPrice"),   QStringLiteral("Cost"),
                                    QStringLiteral("Amount"),     QStringLiteral("GSP_JobPrice")};
    if (qty.contains(column))
        return FieldFormat::Quantity;
    if (amt.contains(column))
        return FieldFormat::Amount;
    return FieldFormat::Plain;
}

} // namespace

// ============================================================================ MasterData

MasterData::MasterData(Kind kind, const QSqlDatabase& db, QObject* parent)
    : QObject(parent), m_kind(kind), m_db(db), m_ownMaster(std::make_unique<RowSet>(info().table, RowSet::Mode::Immediate))
{
    // Every method goes through m_master, which points either at this owned set or at the borrowed
    // one from the other constructor.
    m_master = m_ownMaster.get();
    init();
}

MasterData::MasterData(Kind kind, const QSqlDatabase& db, RowSet* master, QObject* parent)
    : QObject(parent), m_kind(kind), m_db(db), m_master(master)
{
    // A null set or one of another table is refused before init() touches it; table names are
    // compared regardless of case.
    if (!master || master->table().compare(info().table, Qt::CaseInsensitive) != 0)
        throw std::invalid_argument("row set of another table");
    init();
}

void MasterData::init()
{
    // The unit set must exist before setupFields(), which labels its columns, so it is created
    // first; only Pdt gets one, so every later test of m_units is also a test for Pdt.
    const int kind = int(m_kind);
    m_master->setOrder({info().key});
    if (kind == int(Kind::Pdt))
        m_units = std::make_unique<RowSet>(QStringLiteral("TF_PdtUnit"), RowSet::Mode::Batch);
    setupFields();
    m_master->onNewRecord = [this](RowSet& s) { newRecordDefaults(s); };
    if (m_units) {
        m_units->onNewRecord = [](RowSet& s) { s.setValue(QStringLiteral("Rate"), 1); };
        // A new unit starts with Rate 1, and the set follows the current master row through PdtNo.
        m_units->setMasterLink(m_master, QStringLiteral("PdtNo"), QStringLiteral("PdtNo"));
    }
}

MasterData::~MasterData() = default;

// Every stored column is hidden, then only the kind's list columns are shown with their widths and
// titles.
void MasterData::setupFields()
{
    const KindInfo& k = info();
    RowSet& s = *m_master;
    for (int c = 0; c < s.storedColumnCount(); ++c) {
        FieldDef& f = s.fieldRef(s.columnName(c));
        f.label = labelOf(m_kind, f.name);
        f.visible = false;
        f.format = formatOf(f.name);
    }
    // The name shown for a code of a graded dictionary.
    QString calcName, codeColumn;
    switch (m_kind) {
    case Kind::Pdt: calcName = QStringLiteral("PdtClsName"); codeColumn = QStringLiteral("PdtClsNo"); break;
    case Kind::Emp: calcName = QStringLiteral("DeptName"); codeColumn = QStringLiteral("DeptNo"); break;
    case Kind::Client:
    case Kind::Provider: calcName = QStringLiteral("AreaName"); codeColumn = QStringLiteral("AreaNo"); break;
    case Kind::Store: break;
    }
    // The name column is added only when the table has none of its own; its label is the code
    // column's label, and its value comes from m_names, which stays empty until refreshLookups()
    // runs.
    if (!calcName.isEmpty() && s.indexOf(calcName) < 0) {
        FieldDef f;
        f.name = calcName;
        f.label = labelOf(m_kind, codeColumn);
        f.readOnly = true;
        f.visible = false;
        f.calc = [this, codeColumn](const RowSet& set, int row) {
            return QVariant(nameOf(m_names, set.value(row, codeColumn)));
        };
        s.addCalculated(f);
    }
    for (const ListColumn& lc : k.listColumns) {
        if (s.indexOf(lc.column) < 0)
            continue;
        FieldDef& f = s.fieldRef(lc.column);
        f.visible = true;
        f.width = lc.width;
        f.label = lc.title;
    }
    if (m_units) {
        RowSet& u = *m_units;
        const QList<QPair<QString, QString>> labels = {
            {QStringLiteral("UnitName"), QStringLiteral("计量单位")}, {QStringLiteral("Rate"), QStringLiteral("换算比例")},
            {QStringLiteral("SalePrice1"), QStringLiteral("零售价")}, {QStringLiteral("SalePrice2"), QStringLiteral("批发价")},
            {QStringLiteral("SalePrice3"), QStringLiteral("会员价")}, {QStringLiteral("SalePrice4"), QStringLiteral("特价")},
            {QStringLiteral("BuyPrice"), QStringLiteral("进货价")},
        };
        // In the unit set every column is hidden except the seven labelled below, which also get
        // the quantity or amount format.
        for (int c = 0; c < u.storedColumnCount(); ++c)
            u.fieldRef(u.columnName(c)).visible = false;
        for (const auto& [col, label] : labels) {
            FieldDef& f = u.fieldRef(col);
            f.label = label;
            f.visible = true;
            f.format = formatOf(col);
        }
    }
}

QString MasterData::nameOf(const QHash<QString, QString>& names, const QVariant& code) const
{
    // Keys are trimmed and uppercased exactly as refreshLookups() stores them, so " d01 " finds
    // the entry kept under "D01"; an empty code returns an empty name without a lookup.
    const QString key = code.toString().trimmed().toUpper();
    return key.isEmpty() ? QString() : names.value(key);
}

void MasterData::newRecordDefaults(RowSet& s)
{
    switch (m_kind) {
    // A new Pdt starts with its numeric columns at 0, CYC at 180 and GSP_Validity at 24; a new Emp
    // gets a birthday 8030 days before today and joins today, both at the start of the day.
    case Kind::Pdt:
        for (const char* c : {"LowerLimit", "UpperLimit", "SalePrice1", "SalePrice2", "SalePrice3", "SalePrice4", "BuyPrice",
                              "Quantity", "Cost", "Amount", "GSP_JobPrice", "IsDoctor"})
            s.setValue(QString::fromLatin1(c), 0);
        s.setValue(QStringLiteral("CYC"), 180);
        s.setValue(QStringLiteral("GSP_Validity"), 24);
        break;
    case Kind::Emp: {
        const QDate today = QDate::currentDate();
        s.setValue(QStringLiteral("Birthday"), today.addDays(-8030).startOfDay());
        s.setValue(QStringLiteral("JoinDate"), today.startOfDay());
        break;
    }
    default:
        break;
    }
}

void MasterData::open(const SqlCondition& filter)
{
    m_filter = filter;
    // Rows with an empty code are always excluded, whatever filter the caller passes; names are
    // read before the rows so that the calculated column shows them on first display.
    const SqlCondition base{info().key + QStringLiteral("<>''"), {}};
    m_master->setSelection(SqlCondition::both(base, filter));
    refreshLookups();
    m_master->open(m_db);
    // The unit set is opened only once; later calls reuse it as it is.
    if (m_units && !m_units->isActive())
        m_units->open(m_db);
}

bool MasterData::openKey(const QString& code)
{
    // An empty code selects nothing (1=0); otherwise " ab1 " is looked up as "AB1" through the
    // dialect's code comparison. The caller's filter is dropped.
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty())
        m_master->setSelection({QStringLiteral("1=0"), {}});
    else
        m_master->setSelection({Dialect::of(m_db).codeEquals(info().key), {key}});
    m_filter = {};
    refreshLookups();
    m_master->open(m_db);
    if (m_units && !m_units->isActive())
        m_units->open(m_db);
    // False only when a non-empty code found no row.
    return key.isEmpty() || !m_master->isEmpty();
}

void MasterData::openDetail()
{
    if (m_units && !m_units->isActive())
        m_units->open(m_db);
}

void MasterData::refreshLookups()
{
    // Store has no graded dictionary and returns before clearing m_names.
    QString table, code, name;
    switch (m_kind) {
    case Kind::Pdt: table = QStringLiteral("TDT_PdtCls"); code = QStringLiteral("PdtClsNo"); name = QStringLiteral("PdtClsName"); break;
    case Kind::Emp: table = QStringLiteral("TDT_Dept"); code = QStringLiteral("DeptNo"); name = QStringLiteral("DeptName"); break;
    case Kind::Client:
    case Kind::Provider: table = QStringLiteral("TDT_Area"); code = QStringLiteral("AreaNo"); name = QStringLiteral("AreaName"); break;
    case Kind::Store: return;
    }
    m_names.clear();
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT %1, %2 FROM %3").arg(code, name, table));
    while (q.next())
        m_names.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toString());
}

void MasterData::wire(TMDataSet& mds)
{
    // Without units the detail link gets a null set and an empty column.
    mds.link(m_master, info().key, m_units.get(), m_units ? QStringLiteral("PdtNo") : QString());
    mds.DuplicateMessage = info().duplicateMsg;
    // For Pdt the BeforeSave below is checkUnitsInUse; for Store it is the code capture, and the
    // two kinds never both apply.
    mds.Validate = [this](TMDataSet&) { validateMaster(); };
    if (m_units) {
        mds.ValidateItem = [this](TMDataSet&) { validateUnit(); };
        mds.BeforeSave = [this](TMDataSet&) { checkUnitsInUse(); };
    }
    if (m_kind == Kind::Store) {
        // The store's code as stored before this save (empty for a new store), read before the
        // row is written so that its storage areas can follow a changed code.
        auto before = std::make_shared<QString>();
        // After the write the original value is gone, so it is kept in the shared string that
        // AfterSave reads.
        mds.BeforeSave = [this, before](TMDataSet&) {
            const RowSet& s = *m_master;
            *before = s.rowStatus(s.current()) == RowSet::RowStatus::Inserted
                          ? QString()
                          : s.originalValue(s.current(), s.indexOf(info().key)).toString().trimmed();
        };
        mds.AfterSave = [this, before](TMDataSet&) { keepStorageAreas(*before); };
    }
    mds.BeforeDelete = [this](TMDataSet&) { prepareDelete(); };
    // The window's own lookup refresh runs after the names are read again.
    TMDataSet::Handler windowRefresh = mds.RefreshLookUp;
    // Chains the handler the window set before wire(), keeping both.
    mds.RefreshLookUp = [this, windowRefresh](TMDataSet& m) {
        refreshLookups();
        if (windowRefresh)
            windowRefresh(m);
    };
}

bool MasterData::keyLocked() const
{
    const RowSet& s = *m_master;
    // A new, missing or inactive row is never locked.
    if (!s.isActive() || s.isEmpty() || s.rowStatus(s.current()) == RowSet::RowStatus::Inserted)
        return false;
    const int keyCol = s.indexOf(info().key);
    // The stored (original) code is checked, not the one being typed; it counts as used when
    // codeInUse finds it or it owns licences.
    const QString code = s.originalValue(s.current(), keyCol).toString();
    return codeInUse(m_db, info().table, code) || licenses::hasLicences(m_db, licenses::ownerOf(m_kind), code);
}

void MasterData::validateMaster()
{
    const KindInfo& k = info();
    RowSet& s = *m_master;
    // A kind with a right above 0 needs that right in CurrentRights before anything is checked.
    if (k.right > 0 && !TYqString::HasRight(CurrentRights, k.right))
        throw ValidationError(kNoRightMsg);

    storeTrimmed(s, k.key);
    if (m_kind == Kind::Pdt) {
        storeTrimmed(s, QStringLiteral("UnitName"));
        storeTrimmed(s, QStringLiteral("BarCode"));
    }
    const QString key = trimmedText(s, k.key);

    ValidationMessages m;
    // Missing code, name and (for Pdt) unit are gathered and reported together; widths are only
    // checked once these pass.
    m.check(key.isEmpty(), k.emptyKeyMsg);
    m.check(trimmedText(s, k.nameColumn).isEmpty(), k.emptyNameMsg);
    if (m_kind == Kind::Pdt)
        m.check(trimmedText(s, QStringLiteral("UnitName")).isEmpty(), QStringLiteral("核算单位不能为空!"));
    m.throwIfAny();

    // Texts longer than their columns: the database would refuse them with a message nobody can act on.
    for (int c = 0; c < s.storedColumnCount(); ++c) {
        // A width of 0 or less means no known limit, and the column is skipped.
        const int width = s.field(c).maxLength;
        if (width <= 0)
            continue;
        const QVariant v = s.value(c);
        if (!v.isNull() && v.toString().size() > width)
            m.add(tooLongMsg(labelOf(m_kind, s.columnName(c)), width));
    }
    m.throwIfAny();

    // For a new row id is 0, so "ID <> ?" compares the code with every stored row.
    const qint64 id = idOf(s);
    // Both checks are answered by an index: codes like the unique index compares them, barcodes
    // (stored trimmed) exactly when they hold no letters, as nearly all do.
    if (sql::hasRows(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE ID <> ? AND %2").arg(k.table, Dialect::of(m_db).codeEquals(k.key)),
                     {id, key}))
        throw ValidationError(k.duplicateMsg);
    if (m_kind == Kind::Pdt) {
        const QString barcode = trimmedText(s, QStringLiteral("BarCode"));
        // True when the barcode holds no cased letters: "6901234567890" uses the plain indexed
        // comparison, while "AB12" uses the dialect's case-blind text comparison.
        const bool caseless = barcode.toUpper() == barcode.toLower();
        if (!barcode.isEmpty()
            && sql::hasRows(m_db,
                            QStringLiteral("SELECT 1 FROM TF_Pdt WHERE ID <> ? AND %1")
                                .arg(caseless ? QStringLiteral("BarCode = ?") : Dialect::of(m_db).textEquals(QStringLiteral("BarCode"))),
                            {id, barcode}))
            throw ValidationError(QStringLiteral("条形码不能重复!"));
    }

    // A code other rows use stays as it is (checked against what the database holds now).
    if (id != 0) {
        // The code is read from the database rather than the row's original, so a change saved by
        // another workstation meanwhile is taken into account; renaming a stored "A01" to "A02" is
        // refused while "A01" is used or owns licences.
        const QVariant stored =
            sql::scalar(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(k.key, k.table), {id});
        if (stored.isValid() && stored.toString() != key
            && (codeInUse(m_db, k.table, stored.toString()) || licenses::hasLicences(m_db, licenses::ownerOf(m_kind), stored.toString())))
            throw ValidationError(codeInUseMsg(labelOf(m_kind, k.key)));
    }

    // An empty help code is filled from the pinyin initials of PdtName, cut to the column's width;
    // it stays empty when no initials result.
    if (m_kind == Kind::Pdt && trimmedText(s, QStringLiteral("HelpCode")).isEmpty()) {
        const QString code = pinyin::initials(s.value(QStringLiteral("PdtName")).toString(),
                                              textWidth(k.table, QStringLiteral("HelpCode")));
        if (!code.isEmpty())
            s.setValue(QStringLiteral("HelpCode"), code);
    }
}

void MasterData::validateUnit()
{
    if (!m_units)
        return;
    RowSet& u = *m_units;
    storeTrimmed(u, QStringLiteral("UnitName"));
    const QString name = trimmedText(u, QStringLiteral("UnitName"));
    ValidationMessages m;
    m.check(name.isEmpty(), QStringLiteral("计量单位不能为空!"));
    // Written as !(rate > 0) so that 0, negative rates and a value that does not convert (0) are
    // all refused.
    m.check(!(u.value(QStringLiteral("Rate")).toDouble() > 0), QStringLiteral("换算比例必须大于零!"));
    if (!name.isEmpty()) {
        const int width = textWidth(u.table(), QStringLiteral("UnitName"));
        if (name.size() > width)
            m.add(tooLongMsg(QStringLiteral("计量单位"), width));
        // Two rows for one unit would make the unit view return both and double every posting.
        if (unitKey(name) == unitKey(trimmedText(*m_master, QStringLiteral("UnitName")))) {
            m.add(kUnitSameAsBase);
        } else {
            // Every other row of the unit set is compared; the current row is skipped so a unit
            // does not clash with itself.
            for (int r = 0; r < u.count(); ++r) {
                if (r != u.current() && unitKey(u.value(r, QStringLiteral("UnitName")).toString()) == unitKey(name)) {
                    m.add(kUnitDuplicate);
                    break;
                }
            }
        }
    }
    m.throwIfAny();
}

void MasterData::checkUnitsInUse()
{
    if (m_kind != Kind::Pdt)
        return;
    RowSet& s = *m_master;
    const qint64 id = idOf(s);
    if (id == 0)
        return;
    // The code and base unit as stored now are what the bills refer to, not the row's edited
    // values.
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT PdtNo, UnitName FROM TF_Pdt WHERE ID = ?"), {id});
    if (!q.next())
        return;   // gone meanwhile: the write will say so
    const QString oldNo = q.value(0).toString();
    const QString oldBase = q.value(1).toString();
    const QString newNo = trimmedText(s, QStringLiteral("PdtNo"));

    const QSet<QString> used = unitsInApprovedBills(m_db, oldNo);
    if (!used.isEmpty()) {
        ValidationMessages m;
        // The base unit may only change when no approved bill uses it.
        if (used.contains(unitKey(oldBase)) && trimmedText(s, QStringLiteral("UnitName")) != oldBase.trimmed())
            m.add(kBaseUnitInUse);
        if (m_units && m_units->isActive()) {
            RowSet& u = *m_units;
            const int idCol = u.indexOf(kId);
            const RowSet::Snapshot snap = u.snapshot();
            QSqlQuery uq = sql::exec(
                m_db, QStringLiteral("SELECT ID, UnitName, Rate FROM TF_PdtUnit WHERE %1").arg(Dialect::of(m_db).codeEquals(QStringLiteral("PdtNo"))),
                {oldNo.trimmed()});
            // Each stored unit used by an approved bill is compared with the buffer: a loaded row
            // that changed its name (trimmed) or rate (beyond 1e-9), or a row the buffer deleted,
            // is refused. Rows never loaded are not checked.
            while (uq.next()) {
                const qint64 unitId = uq.value(0).toLongLong();
                const QString name = uq.value(1).toString();
                const double rate = uq.value(2).toDouble();
                if (!used.contains(unitKey(name)))
                    continue;
                bool changed = false;
                const int row = u.find(kId, unitId);
                if (row >= 0) {
                    changed = u.value(row, QStringLiteral("UnitName")).toString().trimmed() != name.trimmed()
                        || std::fabs(u.value(row, QStringLiteral("Rate")).toDouble() - rate) > 1e-9;
                } else {
                    for (const RowSet::Row& d : snap.deleted)
                        if (d.original.value(idCol).toLongLong() == unitId)
                            changed = true;
                }
                if (changed)
                    m.add(unitInUseMsg(name.trimmed()));
            }
        }
        m.throwIfAny();
    }

    // A renamed drug (one nothing else uses yet) takes along the units another workstation added.
    if (newNo != oldNo)
        sql::exec(m_db, QStringLiteral("UPDATE TF_PdtUnit SET PdtNo = ? WHERE PdtNo = ?"), {newNo, oldNo});
}

void MasterData::keepStorageAreas(const QString& codeBefore)
{
    // Runs after the write, so the current value is the saved code; before it is empty for a new
    // store.
    const QString code = trimmedText(*m_master, info().key);
    if (code.isEmpty())
        return;
    const QString match = Dialect::of(m_db).codeEquals(QStringLiteral("StoreNo"));
    // A renamed store takes its storage areas along before the check below, so it does not receive
    // a second, default set.
    if (!codeBefore.isEmpty() && codeBefore != code)
        sql::exec(m_db, QStringLiteral("UPDATE TF_StorageArea SET StoreNo=? WHERE ") + match, {code, codeBefore});
    // Only a store with no areas at all gets the default areas; existing ones are left as they
    // are.
    if (sql::hasRows(m_db, QStringLiteral("SELECT ID FROM TF_StorageArea WHERE ") + match, {code}))
        return;
    for (const schema::StorageArea& a : schema::defaultStorageAreas())
        sql::exec(m_db, QStringLiteral("INSERT INTO TF_StorageArea (StoreNo, AreaName, TempMin, TempMax, HumMin, HumMax) VALUES (?, ?, ?, ?, ?, ?)"),
                  {code, a.name, a.tempMin, a.tempMax, a.humMin, a.humMax});
}

void MasterData::prepareDelete()
{
    const KindInfo& k = info();
    // Deleting needs the same right as saving.
    if (k.right > 0 && !TYqString::HasRight(CurrentRights, k.right))
        throw ValidationError(kNoRightMsg);
    if (m_kind == Kind::Store) {
        // The storage areas go with the store; its temperature readings keep it.
        const QVariant stored = sql::scalar(m_db, QStringLiteral("SELECT StoreNo FROM TF_Store WHERE ID = ?"), {idOf(*m_master)});
        // A store that is no longer stored is left to the delete to report.
        if (!stored.isValid())
            return;
        const QString match = Dialect::of(m_db).codeEquals(QStringLiteral("StoreNo"));
        // Temperature readings block the delete; otherwise the storage areas are removed ahead of
        // the store.
        if (sql::hasRows(m_db, QStringLiteral("SELECT ID FROM T_GSP_TempReading WHERE ") + match, {stored.toString().trimmed()}))
            throw ValidationError(kStoreHasReadings);
        sql::exec(m_db, QStringLiteral("DELETE FROM TF_StorageArea WHERE ") + match, {stored.toString().trimmed()});
        return;
    }
    RowSet& s = *m_master;
    const qint64 id = idOf(s);
    if (id == 0)
        return;
    // Any other kind except Pdt only loses the licences owned by its stored code.
    if (m_kind != Kind::Pdt) {
        // A supplier's or customer's licences go with it.
        const QVariant stored = sql::scalar(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(k.key, k.table), {id});
        if (stored.isValid())
            licenses::dropOwner(m_db, licenses::ownerOf(m_kind), stored.toString());
        return;
    }
    const QVariant stored = sql::scalar(m_db, QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE ID = ?"), {id});
    if (!stored.isValid())
        return;   // gone meanwhile: the delete will say so
    const QString code = stored.toString().trimmed().toUpper();
    // Stock is checked before bill rows, so a drug with both reports its stock.
    if (pdtHasStock(m_db, code))
        throw ValidationError(kPdtHasStock);
    if (pdtHasBillRows(m_db, code))
        throw ValidationError(kPdtHasBills);

    // Units the buffer deletes itself (those loaded) are left to it; any others go here.
    QVariantList loaded;
    // IDs of loaded and buffer-deleted units are collected only when the unit set follows this
    // master; with units 5, 6, 7 stored and 5, 6 loaded, only 7 is deleted here and the buffer
    // deletes the others itself.
    if (m_units && m_units->isActive() && m_units->master() == m_master) {
        const int idCol = m_units->indexOf(kId);
        for (int r = 0; r < m_units->count(); ++r)
            if (!m_units->value(r, idCol).isNull())
                loaded << m_units->value(r, idCol);
        for (const RowSet::Row& d : m_units->snapshot().deleted)
            loaded << d.original.value(idCol);
    }
    // The rows that refer to the drug hold its stored code.
    const QString match = Dialect::of(m_db).codeEquals(QStringLiteral("PdtNo"));
    QString unitsText = QStringLiteral("DELETE FROM TF_PdtUnit WHERE ") + match;
    QVariantList binds{code};
    if (!loaded.isEmpty()) {
        unitsText += QStringLiteral(" AND ID NOT IN (%1)").arg(sql::placeholders(int(loaded.size())));
        binds += loaded;
    }
    sql::exec(m_db, unitsText, binds);
    // What the stock engine registered for a drug without stock or bills is stale.
    for (const char* t : {"TF_PdtBarcode", "TF_PdtPriceClient", "TF_PdtPriceProvider", "TF_PdtStockItem"})
        sql::exec(m_db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t), match), {code});
    licenses::dropOwner(m_db, license::kDrug, code);
}

// ============================================================================ TdmFiles

TdmFiles::TdmFiles(const QSqlDatabase& db, QObject* parent) : QObject(parent), m_db(db) {}

TdmFiles::~TdmFiles() = default;

TdmFiles& TdmFiles::instance()
{
    // Created on the first call over the dmSys connection and never deleted; without dmSys a
    // DbError is thrown and a later call tries again.
    static TdmFiles* one = nullptr;
    if (!one) {
        if (!dmSys)
            throw DbError(QStringLiteral("no database"));
        one = new TdmFiles(dmSys->cnn());
    }
    return *one;
}

MasterData& TdmFiles::data(Kind kind)
{
    auto it = m_data.find(int(kind));
    // Each kind is created on first request with this object as parent, and the same instance is
    // returned afterwards, so its filter and lookups are shared by all callers.
    if (it == m_data.end())
        it = m_data.insert(int(kind), new MasterData(kind, m_db, this));
    return **it;
}

bool md::checkRight(Kind kind)
{
    const int r = info(kind).right;
    // A right of 0 or less needs no permission; a missing right shows a warning and returns false.
    if (r <= 0 || TYqString::HasRight(CurrentRights, r))
        return true;
    ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
    return false;
}
