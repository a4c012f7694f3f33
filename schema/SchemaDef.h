#pragma once
// The one definition of every table, index, view and seed row of the three databases,
// from which the DDL of each engine is generated.

#include <QString>
#include <QStringList>
#include <vector>

namespace schema {

enum class Engine { SQLite, PostgreSQL };

// The three databases: business data (shared), workstation settings, workstation scratch.
enum class Store { Dat, Info, Temp };

enum class ColType {
    Auto,      // auto-number ID, assigned by the database
    Text,      // text(size); width enforced on both engines
    Long,      // 32-bit integer
    Short,     // 16-bit integer
    Byte,      // 0/1 flag or small number
    Double,    // quantities
    Money,     // fixed point, four decimals
    DateTime,  // date and time
    Memo,      // long text
    Binary     // long binary
};

struct Column {
    QString name;
    ColType type = ColType::Text;
    int size = 0;           // text width; 0 means 20
    bool notNull = false;   // for Text: NOT NULL DEFAULT ''. Numbers are always NOT NULL DEFAULT 0.
    QString defaultValue;   // SQL literal overriding the default ('0' for numbers, none for text)
};

struct Index {
    QString name;
    // "StoreNo,PdtNo,BatchNo"; an entry may be UPPER(col) for a key that ignores letter case.
    // SQLite gets "col COLLATE NOCASE" for it instead: SQLite 3.40 can return wrong rows for a
    // join that uses an index on an expression, so SQLite indexes never hold expressions.
    QString columns;
    bool unique = false;
};

struct Table {
    QString name;
    Store store = Store::Dat;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    QStringList checks;     // extra CHECK expressions, e.g. "Rate > 0"
};

struct View {
    QString name;
    Store store = Store::Dat;
    QString sqlite;         // the SELECT for SQLite
    QString postgres;       // the SELECT for PostgreSQL (empty: same as sqlite)
    QStringList columns;    // the view's columns in order, canonical spelling
};

const std::vector<Table>& tables();
const std::vector<View>& views();
const Table* findTable(const QString& name);             // case-insensitive; nullptr when unknown
const View* findView(const QString& name);               // case-insensitive; nullptr when unknown
// "pdtno" -> "PdtNo" for a column of a table or view (both names case-insensitive).
// Empty when the table or view is unknown or has no such column, so callers can also use it
// to ask whether a column exists.
QString canonicalColumn(const QString& table, const QString& column);

// DDL for one store at the current version, in execution order: tables, indexes, views, and
// last the one TS_SchemaVersion row holding currentVersion(store). The version row belongs
// here rather than to the seeds because a store without it is not a store of this schema.
QStringList createStatements(Store store, Engine engine);
// Rows a newly created store starts with (constants only). Run right after createStatements,
// in the same transaction. Info and Temp start empty: the one TST_Setup row is made by start-up,
// and its colour columns take their defaults (the preset schemes) from the table definition.
QStringList seedStatements(Store store, Engine engine);

// Schema versions. A new database is created at currentVersion(); an older one is brought
// up by the upgrade steps, each step in one transaction, in order.
//
// Changing the schema later: change tables()/views() so that a new store is created in the new
// shape, raise currentVersion() of that store, and append one Upgrade {newVersion, store, fn}
// whose statements take a store of the previous version to the new one (ALTER TABLE, CREATE
// INDEX, DROP VIEW + CREATE VIEW, data fixes), for both engines. Never edit or reorder steps
// that have shipped. The caller sets TS_SchemaVersion after each step.
int currentVersion(Store store);
// A column a step adds to a table, in its current definition. It is added only where the table
// lacks it, so a store whose version was set back runs the step again without harm (SQLite has no
// ADD COLUMN IF NOT EXISTS).
struct NewColumn {
    const char* table;
    const char* column;
};
struct Upgrade {
    int toVersion;
    Store store;
    QStringList (*statements)(Engine);
    std::vector<NewColumn> columns = {};   // added before the statements run
};
const std::vector<Upgrade>& upgrades();
// CREATE TABLE and CREATE INDEX of one table at the current version (for upgrade steps).
QStringList tableStatements(const QString& table, Engine engine);
// ALTER TABLE … ADD COLUMN of one column in its current definition (empty when unknown).
QString addColumnStatement(const QString& table, const QString& column, Engine engine);
// DROP VIEW IF EXISTS and CREATE VIEW of one view at the current version (for upgrade steps).
QStringList viewStatements(const QString& view, Engine engine);

// The kept sums of the approved bill lines per day (TS_DaySum): the lines of v_Buy_Item,
// v_Sale_Item and v_Store_Item summed per day, bill type, store, partner, salesman, drug, unit and
// direction (Dir 1: quantity > 0), with Lines the number of lines summed. Quantities stay in the
// line's unit and the view's sign; Amt and CostAmt are the sums of the views' per-line amounts.
// The views' lines grouped the way TS_DaySum keeps them, its columns by name (to fill it, to check it).
QString daySumLines(Engine engine);
// INSERT INTO TS_DaySum of daySumLines: the kept sums of an empty TS_DaySum made from the bills.
QString daySumFill(Engine engine);
// The statements that add (approving) or take away one bill's lines, read from the same branches
// as the views, whatever the bill's IsAudit; each binds the bill number once. Empty for a header
// no movement view reads.
QStringList daySumPosting(const QString& headerTable, bool approving, Engine engine);
// The bill types (BillType) a movement view gives, e.g. "进货入库", "进货退货" for v_Buy_Item.
QStringList movementTypes(const QString& view);

// The storage areas a store starts with (常温库, 阴凉库, 冷藏库) and their ranges.
struct StorageArea {
    QString name;
    double tempMin, tempMax, humMin, humMax;
};
const std::vector<StorageArea>& defaultStorageAreas();
// The licence kinds a supplier (provider) or customer needs by default, as TS_Setup keeps them:
// "a/b,c" is a or b, and c.
QString defaultLicenseNeed(bool provider);

QString storeName(Store store);   // "dat", "inf", "tmp"
// The column's type on the engine: "VARCHAR(15)", "TEXT", "NUMERIC(19,4)", and for Auto the
// whole key clause ("INTEGER PRIMARY KEY AUTOINCREMENT" / "... GENERATED BY DEFAULT AS IDENTITY ...").
QString sqlType(const Column& c, Engine engine);
// The whole column clause of CREATE TABLE: name, type, NOT NULL, DEFAULT and the range or width
// CHECK that makes both engines refuse the same values, e.g.
// "PdtNo TEXT NOT NULL DEFAULT '' CHECK (length(PdtNo) <= 15)".
QString columnDefinition(const Column& c, Engine engine);

} // namespace schema
