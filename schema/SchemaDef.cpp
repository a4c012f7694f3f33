// DDL and seed rows generated from the table and view definitions, for either engine.

#include "schema/SchemaDef.h"

#include "bills/Catalogue.h"

#include <QRegularExpression>

#include <algorithm>

namespace schema {

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

int textWidth(const Column& c) { return c.size > 0 ? c.size : 20; }

bool isNumber(ColType t)
{
    return t == ColType::Long || t == ColType::Short || t == ColType::Byte || t == ColType::Double || t == ColType::Money;
}

// Splits "StoreNo,UPPER(TRIM(UnitName))" at the commas outside parentheses.
QStringList indexEntries(const QString& columns)
{
    QStringList out;
    int depth = 0;
    QString cur;
    for (QChar ch : columns) {
        if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')'))
            --depth;
        if (ch == QLatin1Char(',') && depth == 0) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

QString createTable(const Table& t, Engine e)
{
    QStringList parts;
    for (const Column& c : t.columns)
        parts << columnDefinition(c, e);
    for (const QString& chk : t.checks)
        parts << QStringLiteral("CHECK (%1)").arg(chk);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, parts.join(QStringLiteral(", ")));
}

QString createIndex(const Table& t, const Index& ix, Engine engine)
{
    static const QRegularExpression upperOf(QStringLiteral("^UPPER\\((\\w+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    // "StoreNo,PdtNo,BatchNo WHERE Quantity < -0.000000001": a partial index, over the rows where
    // the condition holds; a query uses it only when its own WHERE carries the same condition.
    static const QLatin1String partial(" WHERE ");
    const qsizetype where = ix.columns.indexOf(partial);
    QStringList entries = indexEntries(where < 0 ? ix.columns : ix.columns.left(where));
    for (QString& e : entries) {
        const QRegularExpressionMatch m = upperOf.match(e);
        if (engine == Engine::SQLite && m.hasMatch())
            e = m.captured(1) + QStringLiteral(" COLLATE NOCASE");
        else if (e.contains(QLatin1Char('(')))
            e = QLatin1Char('(') + e + QLatin1Char(')');  // PostgreSQL wants an expression in parentheses
    }
    QString text = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), ix.name, t.name, entries.join(QStringLiteral(", ")));
    if (where >= 0)
        text += ix.columns.mid(where);
    return text;
}

struct CodeName {
    const char* code;
    const char* name;
};

const CodeName kPayModes[] = {{"001", "现金"}, {"002", "支票"}, {"003", "转帐"}};
// Top-level drug classes; two-digit codes leave room for children such as 011, 012.
const CodeName kPdtClasses[] = {{"01", "西药"}, {"02", "中成药"}, {"03", "中药饮片"}, {"04", "医疗器械"}};
const CodeName kLicenseKinds[] = {{"001", "药品经营许可证"}, {"002", "药品生产许可证"}, {"003", "营业执照"},
                                  {"004", "医疗机构执业许可证"}, {"005", "法人委托书"}, {"006", "质量保证协议"},
                                  {"007", "药品注册证/批准文号"}};

// The licence kinds a party needs before its bills are approved, as TS_Setup keeps them.
const char* const kLicenseNeedProvider = "药品经营许可证/药品生产许可证,营业执照";
const char* const kLicenseNeedClient = "营业执照/医疗机构执业许可证";

// The default storage areas of every store, each where the store lacks it.
QStringList storageAreaSeeds()
{
    QStringList out;
    for (const StorageArea& a : defaultStorageAreas())
        out << QStringLiteral("INSERT INTO TF_StorageArea (StoreNo, AreaName, TempMin, TempMax, HumMin, HumMax) "
                              "SELECT s.StoreNo, '%1', %2, %3, %4, %5 FROM TF_Store s WHERE NOT EXISTS "
                              "(SELECT 1 FROM TF_StorageArea a WHERE a.StoreNo=s.StoreNo AND a.AreaName='%1')")
                   .arg(a.name)
                   .arg(a.tempMin)
                   .arg(a.tempMax)
                   .arg(a.humMin)
                   .arg(a.humMax);
    return out;
}

// Seeds of the quality controls that an upgraded store needs too: each only where it is missing.
QStringList qualitySeeds()
{
    QStringList out;
    for (const CodeName& k : kLicenseKinds)
        out << QStringLiteral("INSERT INTO TD_LicenseKind (LicenseKindNo, LicenseKindName) SELECT '%1', '%2' "
                              "WHERE NOT EXISTS (SELECT 1 FROM TD_LicenseKind WHERE LicenseKindName='%2')")
                   .arg(QString::fromUtf8(k.code), QString::fromUtf8(k.name));
    out << QStringLiteral("UPDATE TS_Setup SET LicenseNeedProvider='%1' WHERE LicenseNeedProvider=''").arg(QString::fromUtf8(kLicenseNeedProvider));
    out << QStringLiteral("UPDATE TS_Setup SET LicenseNeedClient='%1' WHERE LicenseNeedClient=''").arg(QString::fromUtf8(kLicenseNeedClient));
    return out;
}

} // namespace

const std::vector<StorageArea>& defaultStorageAreas()
{
    static const std::vector<StorageArea> areas{{QStringLiteral("常温库"), 10, 30, 35, 75},
                                                {QStringLiteral("阴凉库"), 0, 20, 35, 75},
                                                {QStringLiteral("冷藏库"), 2, 10, 35, 75}};
    return areas;
}

QString defaultLicenseNeed(bool provider)
{
    return QString::fromUtf8(provider ? kLicenseNeedProvider : kLicenseNeedClient);
}

QString storeName(Store store)
{
    switch (store) {
    case Store::Dat: return QStringLiteral("dat");
    case Store::Info: return QStringLiteral("inf");
    case Store::Temp: return QStringLiteral("tmp");
    }
    return {};
}

QString sqlType(const Column& c, Engine engine)
{
    const bool pg = engine == Engine::PostgreSQL;
    switch (c.type) {
    case ColType::Auto:
        return pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColType::Text: return pg ? QStringLiteral("VARCHAR(%1)").arg(textWidth(c)) : QStringLiteral("TEXT");
    case ColType::Long: return QStringLiteral("INTEGER");
    case ColType::Short:
    case ColType::Byte: return pg ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER");
    case ColType::Double: return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case ColType::Money: return pg ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("REAL");
    case ColType::DateTime: return pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT");
    case ColType::Memo: return QStringLiteral("TEXT");
    case ColType::Binary: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    return {};
}

QString columnDefinition(const Column& c, Engine engine)
{
    const bool pg = engine == Engine::PostgreSQL;
    QString d = c.name + QLatin1Char(' ') + sqlType(c, engine);
    if (c.type == ColType::Auto)
        return d;
    if (isNumber(c.type)) {
        d += QStringLiteral(" NOT NULL DEFAULT ") + (c.defaultValue.isEmpty() ? QStringLiteral("0") : c.defaultValue);
    } else if (c.type == ColType::Text && c.notNull) {
        d += QStringLiteral(" NOT NULL DEFAULT ") + (c.defaultValue.isEmpty() ? QStringLiteral("''") : c.defaultValue);
    } else if (!c.defaultValue.isEmpty()) {
        d += QStringLiteral(" DEFAULT ") + c.defaultValue;
    }
    // SQLite keeps whatever it is given; these make it refuse what PostgreSQL's types refuse.
    // A byte is unsigned on both.
    if (c.type == ColType::Text && !pg)
        d += QStringLiteral(" CHECK (length(%1) <= %2)").arg(c.name).arg(textWidth(c));
    else if (c.type == ColType::Byte)
        d += QStringLiteral(" CHECK (%1 BETWEEN 0 AND 255)").arg(c.name);
    else if (c.type == ColType::Short && !pg)
        d += QStringLiteral(" CHECK (%1 BETWEEN -32768 AND 32767)").arg(c.name);
    else if (c.type == ColType::Long && !pg)
        d += QStringLiteral(" CHECK (%1 BETWEEN -2147483648 AND 2147483647)").arg(c.name);
    return d;
}

const Table* findTable(const QString& name)
{
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const View* findView(const QString& name)
{
    for (const View& v : views())
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

QString canonicalColumn(const QString& table, const QString& column)
{
    const QString wanted = column.trimmed();
    if (const Table* t = findTable(table)) {
        for (const Column& c : t->columns)
            if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
                return c.name;
        return {};
    }
    if (const View* v = findView(table)) {
        for (const QString& c : v->columns)
            if (c.compare(wanted, Qt::CaseInsensitive) == 0)
                return c;
    }
    return {};
}

namespace {
QString createView(const View& v, Engine engine)
{
    return QStringLiteral("CREATE VIEW %1 AS %2").arg(v.name, engine == Engine::PostgreSQL && !v.postgres.isEmpty() ? v.postgres : v.sqlite);
}
} // namespace

QStringList viewStatements(const QString& name, Engine engine)
{
    const View* v = findView(name);
    if (!v)
        return {};
    return {QStringLiteral("DROP VIEW IF EXISTS %1").arg(v->name), createView(*v, engine)};
}

QStringList createStatements(Store store, Engine engine)
{
    QStringList out;
    for (const Table& t : tables())
        if (t.store == store)
            out << createTable(t, engine);
    for (const Table& t : tables())
        if (t.store == store)
            for (const Index& ix : t.indexes)
                out << createIndex(t, ix, engine);
    for (const View& v : views())
        if (v.store == store)
            out << createView(v, engine);
    out << QStringLiteral("INSERT INTO TS_SchemaVersion (Version) VALUES (%1)").arg(currentVersion(store));
    return out;
}

QStringList seedStatements(Store store, Engine engine)
{
    Q_UNUSED(engine);
    QStringList out;
    if (store != Store::Dat)
        return out;
    // The number rule of every bill kind, in the order the settings window lists them. Settlement
    // and prepayment of one side share a header table and are told apart by their numbers' prefix.
    QList<const bills::BillKind*> kinds;
    for (const bills::BillKind& k : bills::catalogue())
        kinds << &k;
    std::sort(kinds.begin(), kinds.end(), [](const bills::BillKind* a, const bills::BillKind* b) { return a->sort < b->sort; });
    for (const bills::BillKind* k : kinds)
        out << QStringLiteral("INSERT INTO TS_BillNo (mSort, BillName, HeadChar, TableName, Month) VALUES (%1, '%2', '%3', '%4', '')")
                   .arg(k->sort)
                   .arg(k->name, k->prefix, k->header);
    // Many constant lists select from this table, so it must never be empty.
    out << QStringLiteral("INSERT INTO TS_Setup (UserName, QtyPoint, AmtPoint) VALUES ('', 2, 2)");
    for (const CodeName& m : kPayModes)
        out << QStringLiteral("INSERT INTO TD_PayMode (PayModeNo, PayModeName) VALUES ('%1', '%2')").arg(q(m.code), q(m.name));
    for (const CodeName& c : kPdtClasses)
        out << QStringLiteral("INSERT INTO TDT_PdtCls (PdtClsNo, PdtClsName, ParentNo) VALUES ('%1', '%2', '')")
                   .arg(q(c.code), q(c.name));
    out << qualitySeeds();
    return out;
}

int currentVersion(Store store)
{
    return store == Store::Dat ? 19 : store == Store::Info ? 2 : 2;
}

QStringList tableStatements(const QString& name, Engine engine)
{
    QStringList out;
    const Table* t = findTable(name);
    if (!t)
        return out;
    out << createTable(*t, engine);
    for (const Index& ix : t->indexes)
        out << createIndex(*t, ix, engine);
    return out;
}

QString addColumnStatement(const QString& table, const QString& column, Engine engine)
{
    if (const Table* t = findTable(table))
        for (const Column& c : t->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t->name, columnDefinition(c, engine));
    return {};
}

namespace {
// Business store 2: wrong-password counts per account (TS_LoginFail).
QStringList datTo2(Engine engine) { return tableStatements(QStringLiteral("TS_LoginFail"), engine); }

// Business store 3: batch dates (ManuDate, AbateDate) typed as 2028-10-31, 2028.10.31 or
// 2028/10/31 become yyyymmdd. No statement: the rows are rewritten by the program's one date rule
// (core/BatchDate, batchdate::convertStoredRows), which core/SchemaSetup runs as this step's data
// step in the same transaction.
QStringList datTo3(Engine) { return {}; }

// Business store 4: the open amounts of receipts and deliveries (v_Buy_Cope, v_Sale_Cope).
QStringList datTo4(Engine engine)
{
    return viewStatements(QStringLiteral("v_Buy_Cope"), engine) + viewStatements(QStringLiteral("v_Sale_Cope"), engine);
}

// Business store 5: the movement views the reports read (v_Buy_Item, v_Sale_Item, v_Store_Item,
// v_Buy_Flow, v_Sale_Flow), made again from their one definition.
QStringList datTo5(Engine engine)
{
    QStringList out;
    for (const char* name : {"v_Buy_Item", "v_Sale_Item", "v_Store_Item", "v_Buy_Flow", "v_Sale_Flow"})
        out << viewStatements(QString::fromLatin1(name), engine);
    return out;
}

// Business store 6: a patient number is unique regardless of letter case (the medical records).
QStringList datTo6(Engine engine)
{
    QStringList out;
    if (const Table* t = findTable(QStringLiteral("T_Ill_Doc")))
        for (const Index& ix : t->indexes)
            if (ix.unique)   // a store made by a later build may hold it already
                out << createIndex(*t, ix, engine).replace(QStringLiteral("CREATE UNIQUE INDEX "),
                                                           QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS "));
    return out;
}

// Business store 7: the partners' accounts (v_Finance_CopeBuy, v_Finance_CopeSale).
QStringList datTo7(Engine engine)
{
    return viewStatements(QStringLiteral("v_Finance_CopeBuy"), engine) + viewStatements(QStringLiteral("v_Finance_CopeSale"), engine);
}

// Business store 8: indexes on the drug code whatever its letter case, in every bill and stock
// table, so that asking whether a drug code is used reads an index instead of every bill row.
// IF NOT EXISTS: a store whose version was set back runs the step over indexes it has.
// The business store's indexes whose name ends in suffix (of one table, or of all), each
// CREATE INDEX IF NOT EXISTS: a store whose version was set back runs the step over indexes it has.
QStringList indexesIfMissing(const char* suffix, Engine engine, const char* table = nullptr)
{
    QStringList out;
    for (const Table& t : tables())
        if (t.store == Store::Dat && (!table || t.name == QLatin1String(table)))
            for (const Index& ix : t.indexes)
                if (ix.name.endsWith(QLatin1String(suffix)))
                    out << createIndex(t, ix, engine).replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS "));
    return out;
}

QStringList datTo8(Engine engine) { return indexesIfMissing("_pdtno_ci", engine); }

// Business store 11: the same for the tables that had none yet (a drug's package barcodes, the two
// partner price lists and TF_StockTemp), the last four the "is this code used" check read row by
// row; the step makes every missing one.
QStringList datTo11(Engine engine) { return datTo8(engine); }

// Business store 9: a stop-sale notice is lifted from its lift date (T_GSP_SaleStop.LiftDate,
// added by the step's column list); no statement beyond it.
QStringList datTo9(Engine) { return {}; }

// CREATE TABLE and CREATE INDEX of tables at the current version, each IF NOT EXISTS: a store
// whose version was set back runs the step over tables it has.
QStringList tablesIfMissing(std::initializer_list<const char*> names, Engine engine)
{
    QStringList out;
    for (const char* name : names)
        for (QString st : tableStatements(QString::fromLatin1(name), engine))
            out << st.replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "))
                       .replace(QStringLiteral("CREATE UNIQUE INDEX "), QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS "))
                       .replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS "));
    return out;
}

// Business store 10: the change log (TS_ChangeLog), made only where it is missing.
QStringList datTo10(Engine engine) { return tablesIfMissing({"TS_ChangeLog"}, engine); }

// Business store 12: drug trace codes. The register and the movements of each code
// (TF_TraceCode, TF_TraceFlow); the drug's "需扫追溯码" (TF_Pdt.NeedTrace), the codes scanned per bill
// row (TraceCodes of the receipt, purchase return, delivery and sales return rows) and whether a
// sale without its codes is refused at the counter (TS_Setup.TraceForce) come from the column list.
// IF NOT EXISTS: a store whose version was set back runs the step over tables it has.
QStringList datTo12(Engine engine) { return tablesIfMissing({"TF_TraceCode", "TF_TraceFlow"}, engine); }

// Business store 13: the expired list reads the stock batches by their expiry date
// (ix_tf_pdtstockitem_abatedate) instead of every batch. IF NOT EXISTS: a store whose version was
// set back runs the step over the index it has.
QStringList datTo13(Engine engine) { return indexesIfMissing("_abatedate", engine, "TF_PdtStockItem"); }

// Business store 14: the change log keeps only its index on the time. The indexes on the table
// and key and on the operator served only the report's filters, which read a period first, and
// cost every logged change (each counter sale) two more index pages.
QStringList datTo14(Engine)
{
    return {QStringLiteral("DROP INDEX IF EXISTS ix_ts_changelog_tablekey"), QStringLiteral("DROP INDEX IF EXISTS ix_ts_changelog_operacc")};
}

// Business store 15: the approved bill lines summed per day (TS_DaySum), made where missing and
// filled from the movement views (a store whose version was set back is filled again).
QStringList datTo15(Engine engine)
{
    return tablesIfMissing({"TS_DaySum"}, engine) << QStringLiteral("DELETE FROM TS_DaySum") << daySumFill(engine);
}

// Business store 16: the batches below zero per store and drug (ix_tf_pdtstockitem_short, a
// partial index holding only those rows), so the short-stock warning after every delivery reads a
// few index entries instead of every batch of the bill's drugs. IF NOT EXISTS: a store whose
// version was set back runs the step over the index it has.
QStringList datTo16(Engine engine) { return indexesIfMissing("_short", engine, "TF_PdtStockItem"); }

// Business store 17: grid layouts are kept per class number and grid (TS_Custom.FormName, added
// by the step's column list), so the one-row-per-class index gives way to one over both. The rows
// already stored keep an empty FormName: the windows read such a layout only when its columns are
// theirs. IF EXISTS / IF NOT EXISTS: a store whose version was set back runs the step again.
QStringList datTo17(Engine engine)
{
    QStringList out{QStringLiteral("DROP INDEX IF EXISTS ux_ts_custom_classno")};
    if (const Table* t = findTable(QStringLiteral("TS_Custom")))
        for (const Index& ix : t->indexes)
            out << createIndex(*t, ix, engine)
                       .replace(QStringLiteral("CREATE UNIQUE INDEX "), QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS "))
                       .replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS "));
    return out;
}

// Business store 18: the help code is always read whatever its letter case, so its index is the
// case-blind one (ix_tf_pdt_helpcode_ci) and the plain one no read used goes. IF EXISTS / IF NOT
// EXISTS: a store whose version was set back runs the step again.
QStringList datTo18(Engine engine)
{
    return QStringList{QStringLiteral("DROP INDEX IF EXISTS ix_tf_pdt_helpcode")} + indexesIfMissing("_helpcode_ci", engine, "TF_Pdt");
}

// Scratch store 2: the trace codes scanned on a counter line (TMP_PosItem.TraceCodes), so that a
// held bill keeps them; the column list adds it.
QStringList tmpTo2(Engine) { return {}; }

// Business store 19: the quality controls. Licences and their kinds (TD_LicenseKind, TF_License),
// storage areas and their readings (TF_StorageArea, T_GSP_TempReading), the three areas for each
// store, the licence kinds; the switches in TS_Setup (all off), the first-business approval of
// suppliers and drugs, the ephedrine flag, the retail customer and the buyer of a sale come from
// the column list. IF NOT EXISTS / NOT EXISTS: a store whose version was set back runs it again.
QStringList datTo19(Engine engine)
{
    QStringList out = tablesIfMissing({"TD_LicenseKind", "TF_License", "TF_StorageArea", "T_GSP_TempReading"}, engine);
    out << qualitySeeds();
    out << storageAreaSeeds();
    return out;
}

// Workstation store 2: the remembered window sizes.
QStringList infTo2(Engine engine) { return tableStatements(QStringLiteral("TST_Window"), engine); }
} // namespace

const std::vector<Upgrade>& upgrades()
{
    // Steps in the order they run.
    static const std::vector<Upgrade> steps{{2, Store::Dat, &datTo2}, {3, Store::Dat, &datTo3}, {4, Store::Dat, &datTo4}, {5, Store::Dat, &datTo5}, {6, Store::Dat, &datTo6},
                                                 {7, Store::Dat, &datTo7}, {8, Store::Dat, &datTo8},
                                                 {9, Store::Dat, &datTo9, {{"T_GSP_SaleStop", "LiftDate"}}}, {10, Store::Dat, &datTo10}, {11, Store::Dat, &datTo11},
                                                 {12, Store::Dat, &datTo12,
                                                  {{"TF_Pdt", "NeedTrace"}, {"TS_Setup", "TraceForce"}, {"T_Buy_PickItem", "TraceCodes"},
                                                   {"T_Buy_BackItem", "TraceCodes"}, {"T_Sale_PickItem", "TraceCodes"},
                                                   {"T_Sale_BackItem", "TraceCodes"}}},
                                                 {13, Store::Dat, &datTo13},
                                                 {14, Store::Dat, &datTo14},
                                                 {15, Store::Dat, &datTo15},
                                                 {16, Store::Dat, &datTo16},
                                                 {17, Store::Dat, &datTo17, {{"TS_Custom", "FormName"}}},
                                                 {18, Store::Dat, &datTo18},
                                                 {19, Store::Dat, &datTo19,
                                                  {{"TF_Pdt", "FirstState"}, {"TF_Pdt", "FirstOper"}, {"TF_Pdt", "FirstDate"},
                                                   {"TF_Pdt", "Ephedrine"}, {"TF_Provider", "FirstState"}, {"TF_Provider", "FirstOper"},
                                                   {"TF_Provider", "FirstDate"}, {"TF_Client", "IsRetail"}, {"TS_Setup", "LicenseCheck"},
                                                   {"TS_Setup", "LicenseNeedProvider"}, {"TS_Setup", "LicenseNeedClient"},
                                                   {"TS_Setup", "LicenseWarnDays"}, {"TS_Setup", "FirstCheck"},
                                                   {"TS_Setup", "EphedrineLimit"}, {"TS_Setup", "EphedrineDaily"},
                                                   {"T_Sale_Pick", "BuyerName"}, {"T_Sale_Pick", "BuyerIdNo"},
                                                   {"T_Sale_Pos", "BuyerName"}, {"T_Sale_Pos", "BuyerIdNo"}}},
                                                 {2, Store::Info, &infTo2},
                                                 {2, Store::Temp, &tmpTo2, {{"TMP_PosItem", "TraceCodes"}}}};
    return steps;
}

} // namespace schema
