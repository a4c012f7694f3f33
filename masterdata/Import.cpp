/*
 * Converts master-data tables to and from CSV text. For an import, `importCsv` decodes the bytes
 * (`decode`), splits them into rows (`parseCsv`) and maps the header cells to columns through the
 * `Columns` that `columnsFor` builds. It then feeds each record into a `MasterData` or `DictData`
 * buffer with `setCells` and saves it, all inside one write transaction that is rolled back as a
 * whole if any line fails. `exportCsv` goes the other way, selecting the same columns in the same
 * order and quoting cells with `csvField`. The licence table is handed to `licenses` in both
 * directions, and `targets`/`tableOf` turn the name a user gives into a table name.
 */
#include "masterdata/Import.h"

#include "core/ChangeLog.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/FieldRules.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "masterdata/Licenses.h"
#include "masterdata/udmDict.h"
#include "masterdata/udmFiles.h"

#include <QHash>
#include <QStringDecoder>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <vector>

using namespace md;

namespace mdimport {

namespace {

// The unit table is not a `Kind` of its own: its rows are a product's units, edited through the
// product's master data and keyed by `PdtNo` plus `UnitName`.
const QString kUnitTable = QStringLiteral("TF_PdtUnit");
// Licences: their own import (licenses::importCsv), rights per owner kind.
const QString kLicenseTable = QStringLiteral("TF_License");

// Column/label pairs for the unit table; their order is the export's column order, and `PdtNo`
// comes first as the key.
const QList<QPair<QString, QString>>& unitColumns()
{
    static const QList<QPair<QString, QString>> v = {
        {S("PdtNo"), S("药品编号")},       {S("UnitName"), S("计量单位")}, {S("Rate"), S("换算比例")},
        {S("SalePrice1"), S("零售价")},    {S("SalePrice2"), S("批发价")}, {S("SalePrice3"), S("会员价")},
        {S("SalePrice4"), S("特价")},      {S("BuyPrice"), S("进货价")},
    };
    return v;
}

// Column name -> label, and every accepted header text (upper-cased) -> column name.
struct Columns {
    // Columns in first-added order; used both as the export header and as the SELECT list, so the
    // two always line up.
    QStringList order;
    QHash<QString, QString> labels;
    // Keys are upper-cased so headers match without regard to case; both the column name and its
    // label are accepted.
    QHash<QString, QString> byHeader;
    void add(const QString& column, const QString& label)
    {
        // A repeated column keeps its first position and first label, while any further header
        // text for it is still accepted.
        if (!order.contains(column))
            order << column;
        if (!labels.contains(column))
            labels.insert(column, label);
        byHeader.insert(column.toUpper(), column);
        // An empty label adds no header alias.
        if (!label.isEmpty())
            byHeader.insert(label.toUpper(), column);
    }
};

// The key column is added first, then the fields. List titles are accepted only for columns that
// are already fields. A tree dictionary also takes `ParentNo`, under the extra header "从属于". A
// table that is none of these gets empty `Columns`, which both `exportCsv` and `importCsv` treat
// as not exchangeable.
Columns columnsFor(const QString& table)
{
    Columns c;
    Kind kind;
    Dict dict;
    if (kindOfTable(table, &kind)) {
        const KindInfo& k = info(kind);
        c.add(k.key, labelOf(kind, k.key));
        for (const Field& f : k.fields)
            c.add(f.column, f.label);
        // The list's titles too ("药品通用名" for "通用名").
        for (const ListColumn& lc : k.listColumns)
            if (c.labels.contains(lc.column))
                c.byHeader.insert(lc.title.toUpper(), lc.column);
    } else if (table == kUnitTable) {
        for (const auto& [col, label] : unitColumns())
            c.add(col, label);
    } else if (dictOfTable(table, &dict)) {
        const DictInfo& d = dictInfo(dict);
        c.add(d.codeColumn, S("编号"));
        c.add(d.nameColumn, S("名称"));
        if (d.tree) {
            c.add(S("ParentNo"), S("上级编号"));
            c.byHeader.insert(S("从属于"), S("ParentNo"));
        }
    }
    return c;
}

// The column that names a record; `importCsv` requires it in the header, and `exportCsv` orders
// rows by it. It is empty for an unknown table.
QString keyColumnOf(const QString& table)
{
    Kind kind;
    Dict dict;
    if (kindOfTable(table, &kind))
        return info(kind).key;
    if (dictOfTable(table, &dict))
        return dictInfo(dict).codeColumn;
    if (table == kUnitTable)
        return S("PdtNo");
    return {};
}

// Prefixes the 1-based line number and flattens line breaks, so each error stays on one line; for
// example `lineMsg(3, "a\nb ")` gives "第3行: a b".
QString lineMsg(int line, const QString& text)
{
    return QStringLiteral("第%1行: ").arg(line) + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

QString invalidValueMsg(const QString& label, const QString& value)
{
    return label + QStringLiteral("的值“") + value + QStringLiteral("”无效!");
}

// What the editing buffer said during one save, as one line.
QString said(const RecordingSink& sink)
{
    QStringList out;
    for (const auto& e : sink.entries)
        if (!e.question)
            out << e.text;
    return out.join(QLatin1Char(' '));
}

// One record of the file into its set; errors are collected, empty cells leave the field as it is.
bool setCells(RowSet& set, const QHash<int, QString>& cells, const QStringList& header, const Columns& cols,
              const QString& skipColumn, QStringList* problems)
{
    bool ok = true;
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        // `cells` only holds indices below the field count, and `importCsv` has already refused
        // rows with more fields than the header, so `at` stays in range.
        const QString& column = header.at(it.key());
        if (column == skipColumn || it.value().isEmpty())
            continue;
        if (!set.setValue(column, it.value())) {
            // A control character is named, never echoed back.
            if (fieldrules::hasControlCharacters(it.value(), true))
                *problems << set.refusal(column, it.value());
            else
                *problems << invalidValueMsg(cols.labels.value(column, column), it.value());
            ok = false;
        }
    }
    return ok;
}

} // namespace

// Each entry lists the names `tableOf` accepts besides the table name itself.
const QList<Target>& targets()
{
    static const QList<Target> v = {
        {S("TF_Pdt"), {S("drugs"), S("drug"), S("pdt"), S("药品资料")}},
        {kUnitTable, {S("units"), S("unit"), S("pdtunit"), S("拆零换算")}},
        {S("TF_Client"), {S("customers"), S("customer"), S("clients"), S("client"), S("客户资料")}},
        {S("TF_Provider"), {S("suppliers"), S("supplier"), S("providers"), S("provider"), S("供应商资料")}},
        {S("TF_Emp"), {S("employees"), S("employee"), S("emps"), S("emp"), S("员工资料")}},
        {S("TF_Store"), {S("stores"), S("store"), S("仓库资料")}},
        {S("TD_PayMode"), {S("paymodes"), S("paymode"), S("结算方式")}},
        {S("TDT_Dept"), {S("depts"), S("dept"), S("departments"), S("部门资料")}},
        {S("TDT_Area"), {S("areas"), S("area"), S("地区资料")}},
        {S("TDT_PdtCls"), {S("classes"), S("pdtcls"), S("药品类别")}},
        {S("TD_LicenseKind"), {S("licencekinds"), S("licensekinds"), S("证照类别")}},
        {kLicenseTable, {S("licences"), S("licenses"), S("licence"), S("license"), S("证照")}},
    };
    return v;
}

// Matching ignores case and surrounding spaces, and the first target that matches wins; an unknown
// name gives an empty string.
QString tableOf(const QString& name)
{
    const QString n = name.trimmed();
    for (const Target& t : targets()) {
        if (t.table.compare(n, Qt::CaseInsensitive) == 0)
            return t.table;
        for (const QString& alias : t.names)
            if (alias.compare(n, Qt::CaseInsensitive) == 0)
                return t.table;
    }
    return {};
}

// Units need the product right. Tables that are neither a kind nor units get 0, which `importCsv`
// takes as needing no right.
int rightOf(const QString& table)
{
    Kind kind = Kind::Pdt;
    if (table == kUnitTable)
        return info(Kind::Pdt).right;
    return kindOfTable(table, &kind) ? info(kind).right : 0;
}

QStringList columnsOf(const QString& table)
{
    if (table == kLicenseTable)
        return licenses::columns();
    return columnsFor(table).order;
}

// The file's text: UTF-8 (a byte-order mark dropped), else GB18030. A file that is neither is
// refused with the first line that neither reads (*badLine, 1-based), so no character is ever
// replaced silently. A line break never falls inside a character in either encoding.
QString decode(const QByteArray& bytes, int* badLine)
{
    *badLine = 0;
    // A copy, so dropping the byte-order mark leaves the caller's bytes as they are.
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // The whole buffer is decoded in one call, so `hasError` reports any invalid UTF-8 sequence in
    // it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(b);
    if (!utf8.hasError())
        return text;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("GB18030", &status);
    if (U_FAILURE(status)) {
        *badLine = 1;
        return QString();
    }
    // The STOP callback makes an illegal sequence fail the conversion instead of producing a
    // substitute character.
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QString out;
    // Decoding line by line is what lets the first unreadable line be named.
    const QList<QByteArray> lines = b.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        status = U_ZERO_ERROR;
        // Resetting keeps converter state from one line from carrying over into the next.
        ucnv_reset(conv);
        // A byte never yields more than one UTF-16 unit here: even a four-byte sequence gives at
        // most a surrogate pair. So twice the byte count plus a little slack always fits.
        std::vector<UChar> buf(size_t(line.size()) * 2 + 4);
        const int32_t n = ucnv_toUChars(conv, buf.data(), int32_t(buf.size()), line.constData(), int32_t(line.size()), &status);
        if (U_FAILURE(status)) {
            *badLine = i + 1;
            ucnv_close(conv);
            return QString();
        }
        // The lines are joined again with '\n'; a '\r' stays in the line's text and is handled by
        // `parseCsv`.
        if (i > 0)
            out += QLatin1Char('\n');
        out += QString(reinterpret_cast<const QChar*>(buf.data()), n);
    }
    ucnv_close(conv);
    return out;
}

QList<QStringList> parseCsv(const QString& text, QList<int>* lines)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    int line = 1;
    int rowLine = 1;
    auto endField = [&] {
        row << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        rows << row;
        if (lines)
            *lines << rowLine;
        row.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted field stands for one literal quote.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only at the field's very start; elsewhere it is kept
        // literally, and text after a closing quote is appended to the same field.
        if (c == QLatin1Char('"') && !fieldStarted && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one break, and a lone CR also ends a row.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
            rowLine = line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // This closes a last row that has no final line break. A trailing break adds no extra row, and
    // `fieldStarted` keeps a last row made only of `""`.
    if (!field.isEmpty() || !row.isEmpty() || fieldStarted)
        endRow();
    return rows;
}

// A value is quoted if it holds a separator, a quote or a line break, or if it starts or ends with
// whitespace. Inner quotes are doubled: `a"b` becomes `"a""b"`.
QString csvField(const QString& value)
{
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n'))
        || value.contains(QLatin1Char('\r')) || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!quote)
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString exportCsv(const QSqlDatabase& db, const QString& table)
{
    if (table == kLicenseTable)
        return licenses::exportCsv(db, CurrentRights);
    const Columns cols = columnsFor(table);
    if (cols.order.isEmpty())
        return {};
    const schema::Table* t = schema::findTable(table);
    // The header uses column names, which `importCsv` accepts through `byHeader`, so an exported
    // file can be read back in.
    QString out = cols.order.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const QString key = keyColumnOf(table);
    QString order = key;
    // Units are ordered by product and then unit name, so a product's units sit next to each
    // other.
    if (table == kUnitTable)
        order += QStringLiteral(", UnitName");
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(cols.order.join(QLatin1Char(',')), table, order));
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < cols.order.size(); ++i) {
            const QVariant v = q.value(i);
            schema::ColType type = schema::ColType::Text;
            // The type is looked up by name; a column not found in the schema is written as text.
            for (const schema::Column& c : t->columns)
                if (c.name == cols.order[i])
                    type = c.type;
            QString text;
            if (v.isNull()) {
            } else if (type == schema::ColType::DateTime) {
                const QDateTime dt = Dialect::readDate(v);
                // A value at midnight is written as a date alone, for example "2020-01-31"; any
                // other time is written in full.
                text = dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                                : dt.toString(QLatin1String(kSqliteDateFormat));
            } else if (type == schema::ColType::Double || type == schema::ColType::Money) {
                // Fifteen significant digits give short text for typical stored values, for
                // example 0.1 as "0.1".
                text = QString::number(v.toDouble(), 'g', 15);
            } else {
                text = v.toString();
            }
            fields << csvField(text);
        }
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

// Imports all or nothing. Header errors, a missing right or any failing line leave the database
// untouched and the counts at zero. With `update` set, records whose code already exists are
// changed instead of added.
Result importCsv(const QSqlDatabase& db, const QString& table, const QByteArray& content, bool update)
{
    if (table == kLicenseTable)
        return licenses::importCsv(db, content, update);
    Result r;
    const Columns cols = columnsFor(table);
    const QString keyColumn = keyColumnOf(table);
    if (cols.order.isEmpty()) {
        r.errors << S("不能导入的表: ") + table;
        return r;
    }
    QList<int> lines;
    int badLine = 0;
    const QString text = decode(content, &badLine);
    if (badLine > 0) {
        r.errors << lineMsg(badLine, S("文件编码无法识别(不是UTF-8也不是GB18030),没有导入任何数据!"));
        return r;
    }
    const QList<QStringList> rows = parseCsv(text, &lines);
    if (rows.isEmpty()) {
        r.errors << S("文件中没有标题行!");
        return r;
    }

    // The header: every column must be one the table takes.
    QStringList header;
    // A header cell that matches no column still takes its place in `header`, so positions stay
    // aligned while every header error is collected.
    for (const QString& h : rows.first()) {
        const QString name = cols.byHeader.value(h.trimmed().toUpper());
        if (name.isEmpty())
            r.errors << lineMsg(1, S("不能导入的列: ") + h.trimmed());
        else if (header.contains(name))
            r.errors << lineMsg(1, S("列重复: ") + h.trimmed());
        header << name;
    }
    // The key column is required, and units also need `UnitName`, since a unit is found by product
    // plus unit name.
    if (!header.contains(keyColumn))
        r.errors << lineMsg(1, S("缺少列: ") + cols.labels.value(keyColumn));
    if (table == kUnitTable && !header.contains(S("UnitName")))
        r.errors << lineMsg(1, S("缺少列: ") + cols.labels.value(S("UnitName")));
    if (!r.errors.isEmpty())
        return r;

    // Defaults only; `kindOfTable` and `dictOfTable` overwrite them when the table matches.
    Kind kind = Kind::Pdt;
    Dict dict = Dict::PayMode;
    const bool isKind = kindOfTable(table, &kind);
    const bool isUnits = table == kUnitTable;
    const bool isDict = dictOfTable(table, &dict);
    if (isUnits)
        kind = Kind::Pdt;
    // The right is checked before any row is touched.
    if (const int right = rightOf(table); right > 0 && !TYqString::HasRight(CurrentRights, right)) {
        r.errors << kNoRightMsg;
        return r;
    }

    // What the buffer says goes into the line's report, not onto the screen.
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    std::unique_ptr<MasterData> data;
    std::unique_ptr<DictData> dictData;
    // `Save` and `Undo` on `mds` act on whichever buffer was wired to it above.
    TMDataSet mds;
    RowSet* set = nullptr;
    if (isKind || isUnits) {
        data = std::make_unique<MasterData>(kind, db);
        data->wire(mds);
        set = &data->master();
    } else if (isDict) {
        dictData = std::make_unique<DictData>(dict, db);
        dictData->wire(mds);
        set = &dictData->entries();
    }

    try {
        // One transaction covers every line's save, so a later failure can still roll back the
        // records saved before it.
        WriteTransaction tx(db);
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList& fields = rows.at(i);
            // Falls back to the row index plus one if no start line was recorded.
            const int line = lines.value(i, i + 1);
            bool blank = true;
            for (const QString& f : fields)
                blank = blank && f.trimmed().isEmpty();
            if (blank)
                continue;
            // Rows with fewer fields than the header are allowed; the missing cells leave their
            // fields as they are.
            if (fields.size() > header.size()) {
                r.errors << lineMsg(line, S("字段比标题多!"));
                continue;
            }
            QHash<int, QString> cells;
            for (int c = 0; c < fields.size(); ++c)
                cells.insert(c, fields.at(c));
            // The header check above guarantees the key column is present; a row too short to
            // reach it gives an empty code.
            const QString code = cells.value(header.indexOf(keyColumn)).trimmed();
            sink.clear();
            QStringList problems;
            bool existing = false;

            if (isUnits) {
                if (code.isEmpty()) {
                    r.errors << lineMsg(line, info(Kind::Pdt).emptyKeyMsg);
                    continue;
                }
                // `openKey` loads the product; an empty master set means no product has this code.
                if (!data->openKey(code) || set->isEmpty()) {
                    r.errors << lineMsg(line, S("药品编号") + code + S("不存在!"));
                    continue;
                }
                RowSet& units = *data->units();
                const QString unit = cells.value(header.indexOf(S("UnitName"))).trimmed();
                int row = -1;
                // Only with `update` is an existing unit searched for, compared through `unitKey`;
                // otherwise every line appends a new unit.
                for (int u = 0; update && u < units.count() && row < 0; ++u)
                    if (unitKey(units.value(u, S("UnitName")).toString()) == unitKey(unit))
                        row = u;
                existing = row >= 0;
                if (existing ? !units.moveTo(row) : !units.append()) {
                    r.errors << lineMsg(line, S("无法编辑该药品的计量单位!"));
                    continue;
                }
                // `PdtNo` is never set from the cell: the code only chooses which product is open.
                setCells(units, cells, header, cols, S("PdtNo"), &problems);
                units.post();
            } else {
                // Without `update`, `lookFor` is empty, so every line adds a record and its key
                // comes from the file.
                const QString lookFor = update ? code : QString();
                if (isDict) {
                    dictData->open();
                    existing = update && !code.isEmpty() && set->locate(keyColumn, code);
                } else {
                    existing = !lookFor.isEmpty() && data->openKey(lookFor) && !set->isEmpty();
                    if (!existing)
                        data->openKey(QString());
                }
                if (!existing && !set->append()) {
                    r.errors << lineMsg(line, S("无法新增记录!"));
                    continue;
                }
                // The code names an existing record; it is not rewritten from the file.
                setCells(*set, cells, header, cols, existing ? keyColumn : QString(), &problems);
            }
            // The line's edits are undone so they are not saved together with a later line.
            if (!problems.isEmpty()) {
                r.errors << lineMsg(line, problems.join(QLatin1Char(' ')));
                mds.Undo();
                continue;
            }
            // A record that would not change is counted and not saved.
            if (!set->hasPendingChanges()) {
                ++r.unchanged;   // nothing differs from what the record holds
                continue;
            }
            if (!mds.Save(db)) {
                const QString msg = said(sink);
                r.errors << lineMsg(line, msg);
                mds.Undo();
                // After a refused write a PostgreSQL transaction takes no more statements.
                if (msg.contains(kSaveConflictMsg))
                    break;
                continue;
            }
            if (existing)
                ++r.updated;
            else
                ++r.inserted;
        }
        // Any line error rolls back every record saved so far, and the counts are reset so the
        // caller reports nothing as imported.
        if (!r.errors.isEmpty()) {
            tx.rollback();
            r.inserted = r.updated = r.unchanged = 0;
            return r;
        }
        // Each record's row is logged by its save; this row names the import as a whole.
        changelog::append(db, {changelog::kImport, table, QString(),
                               {{QStringLiteral("Added"), r.inserted}, {QStringLiteral("Updated"), r.updated},
                                {QStringLiteral("Unchanged"), r.unchanged}}});
        tx.commit();
        sql::optimizeStatistics(db);   // after many rows at once
    } catch (const std::exception& e) {
        r.errors << failure::describe(e, QStringLiteral("import"));
        r.inserted = r.updated = r.unchanged = 0;
        return r;
    }
    // `ok` is set only after the commit has gone through.
    r.ok = true;
    return r;
}

} // namespace mdimport
