/*
 * Turns a bill session into JSON and fills and saves one from JSON. save wraps saveBill and turns
 * any thrown error into a shown message. saveBill checks the top-level shape, opens the named bill
 * or a new one through the Options callbacks, sets the header through setHeader and replaces every
 * item row. It then saves through the session's data set and returns the key column's value. Every
 * refusal goes through ShowMsg and yields nullopt. show writes the stored header columns and all
 * item columns through toJson and sums the Amt column into Amount.
 */
#include "bills/BillJson.h"

#include "core/BillKinds.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/Money.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "schema/SchemaDef.h"

#include <QDateTime>
#include <QJsonArray>

namespace billjson {

namespace {

const QString kErrorCaption = QStringLiteral("错误");

std::nullopt_t refuse(const QString& message)
{
    // Returning std::nullopt_t lets each optional-returning caller write return refuse(...).
    ShowMsg(message, kErrorCaption, MsgIcon::Error);
    return std::nullopt;
}

bool listed(const QStringList& list, const QString& name)
{
    // Names are compared without regard to letter case.
    return list.contains(name, Qt::CaseInsensitive);
}

QVariant fromJson(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return {};
    case QJsonValue::Bool: return v.toBool() ? 1 : 0;
    // Every JSON number arrives as a double, whole numbers included.
    case QJsonValue::Double: return v.toDouble();
    case QJsonValue::String: return v.toString();
    default: return QVariant(QStringLiteral("\x01"));   // arrays and objects are no field values
    }
}

// Why the row set did not take a value: the column's own words, else the generic refusal.
QString refusalOf(const RowSet& set, const QString& column, const QVariant& v, const QString& key)
{
    // Example: key "Qty", with no words from the column, gives kBadValue followed by "Qty".
    const QString why = set.refusal(column, v);
    return why.isEmpty() ? kBadValue + key : why;
}

bool isValue(const QJsonValue& v) { return !v.isArray() && !v.isObject(); }

// The trace codes of a row travel as a list of texts ("TraceCodes":["8100…", …]) and are stored
// as one text, comma-separated; the approval checks each code.
const QString kTraceCodes = QStringLiteral("TraceCodes");
std::optional<QJsonValue> codesText(const QJsonValue& v)
{
    // A non-array passes through unchanged, so one text already comma-separated is accepted. An
    // array with any non-string element gives nullopt, which the caller refuses. Example: [" a",
    // "b "] becomes "a,b".
    if (!v.isArray())
        return v;
    QStringList codes;
    for (const QJsonValue& c : v.toArray()) {
        if (!c.isString())
            return std::nullopt;
        codes << c.toString().trimmed();
    }
    return QJsonValue(codes.join(QLatin1Char(',')));
}

// The stored spelling of a code, found in any letter case; empty when there is none.

} // namespace

QJsonValue toJson(const QVariant& v)
{
    // Invalid and null variants both become JSON null.
    if (!v.isValid() || v.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(QLatin1String(kSqliteDateFormat));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    // All integer types are widened to a 64-bit integer.
    case QMetaType::ULongLong: return v.toLongLong();
    case QMetaType::Bool: return v.toBool();
    // Texts and any other type go out as their string form.
    default: return v.toString();
    }
}

namespace {
// Declared ahead so that save, defined above it, can call it.
std::optional<QString> saveBill(BillSession& s, const QJsonObject& bill, const Options& o);
}

bool setHeader(RowSet& h, const QString& keyColumn, const QJsonObject& header, const Options& o, const QSqlDatabase& db,
               QString* refusal)
{
    // refusal must not be null; the lambda stores the reason and returns false, so each refusal is
    // one return.
    auto refused = [refusal](const QString& why) {
        *refusal = why;
        return false;
    };
    for (auto it = header.constBegin(); it != header.constEnd(); ++it) {
        // Calculated fields a shown bill carries are ignored by name.
        if (listed(o.ignoredHeader, it.key()))
            continue;
        // The schema maps the input key to the column's stored spelling; an empty result means no
        // such column.
        const QString column = schema::canonicalColumn(h.table(), it.key());
        if (column.isEmpty())
            return refused(kUnknownField + it.key());
        // The ignored list is checked again with the canonical spelling, so either spelling of a
        // column is skipped.
        if (column == keyColumn || listed(o.ignoredHeader, column) || column == QLatin1String("ID"))
            continue;
        if (!isValue(it.value()) || it.value().isBool())
            return refused(kBadValue + it.key());
        QVariant v = fromJson(it.value());
        // Only a reference on this column with a non-empty value is looked up; the value is
        // replaced by the spelling storedCode finds.
        for (const Reference& r : o.references) {
            if (r.column != column || v.toString().trimmed().isEmpty())
                continue;
            const QString code = storedCode(db, r.table, r.key, v.toString());
            if (code.isEmpty())
                return refused(r.missing + v.toString());
            v = code;
        }
        if (!h.setValue(column, v))
            return refused(refusalOf(h, column, v, it.key()));
    }
    return true;
}

std::optional<QString> save(BillSession& s, const QJsonObject& bill, const Options& o)
{
    // A failure anywhere (a lookup of a row rule, the save) is a message; the save's transaction
    // has been rolled back by then, so nothing is written.
    try {
        return saveBill(s, bill, o);
    } catch (const BusinessError& e) {
        return refuse(failure::describe(e, QStringLiteral("bill save")));
    } catch (const std::exception& e) {
        return refuse(failure::describe(e, QStringLiteral("bill save")));
    } catch (...) {
        return refuse(failure::describeUnknown(QStringLiteral("bill save")));
    }
}

namespace {
std::optional<QString> saveBill(BillSession& s, const QJsonObject& bill, const Options& o)
{
    // Only "header" and "items" are allowed at the top level; either one may be absent.
    for (auto it = bill.constBegin(); it != bill.constEnd(); ++it)
        if (it.key() != QLatin1String("header") && it.key() != QLatin1String("items"))
            return refuse(kUnknownField + it.key());
    if (bill.contains(QLatin1String("header")) && !bill.value(QLatin1String("header")).isObject())
        return refuse(kBadJson + QStringLiteral("header"));
    if (bill.contains(QLatin1String("items")) && !bill.value(QLatin1String("items")).isArray())
        return refuse(kBadJson + QStringLiteral("items"));

    const BillDef& d = s.def();
    const QSqlDatabase db = s.db();
    // A missing header becomes an empty object, so no header value is set.
    const QJsonObject header = bill.value(QLatin1String("header")).toObject();

    QString billNo;
    // The key is matched in any letter case. If several spellings are present, the last in key
    // order wins: of "BillNo" and "billno", the value of "billno" is used.
    for (auto it = header.constBegin(); it != header.constEnd(); ++it)
        if (it.key().compare(d.keyColumn, Qt::CaseInsensitive) == 0)
            billNo = it.value().toVariant().toString().trimmed();
    // A given number must name a stored, unaudited bill. Without one a new bill is opened, and the
    // returned number is read from the header after saving.
    if (!billNo.isEmpty()) {
        if (!o.openBill(s, billNo))
            return refuse(billkinds::kNoSuchBill + billNo);
        if (s.isAudited())
            return refuse(kBillLocked);
    } else {
        o.openNew(s);
    }

    RowSet& h = s.head();
    QString why;
    if (!setHeader(h, d.keyColumn, header, o, db, &why))
        return refuse(why);

    if (bill.contains(QLatin1String("items"))) {
        RowSet& items = s.items();
        // The given rows replace the bill's rows.
        items.moveTo(0);
        // Deletes from the first row until none are left; a delete that fails or leaves the count
        // unchanged is refused rather than looping forever.
        while (!items.isEmpty()) {
            const int n = items.count();
            if (!items.deleteCurrent() || items.count() == n)
                return refuse(kBillLocked);
        }
        for (const QJsonValue& rowValue : bill.value(QLatin1String("items")).toArray()) {
            if (!rowValue.isObject())
                return refuse(kBadJson + QStringLiteral("items"));
            const QJsonObject row = rowValue.toObject();
            QList<QPair<QString, QJsonValue>> ordered;
            for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
                const QString column = schema::canonicalColumn(d.itemTable, it.key());
                // A name at or beyond the stored columns is calculated and skipped silently, so a
                // row produced by show can be given back.
                const bool calculated = items.indexOf(it.key()) >= items.storedColumnCount();
                if (column.isEmpty() && !calculated)
                    return refuse(kUnknownField + it.key());
                if (calculated || column == QLatin1String("ID") || column == d.keyColumn || listed(o.ignoredItem, column))
                    continue;
                const std::optional<QJsonValue> value = column == kTraceCodes ? codesText(it.value()) : it.value();
                if (!value || !isValue(*value) || value->isBool())
                    return refuse(kBadValue + it.key());
                ordered << qMakePair(column, *value);
            }
            // Columns named in itemOrder come first in that order, and the rest keep their key
            // order. Example: itemOrder [PdtNo, UnitName] and keys Price, PdtNo, UnitName give
            // PdtNo, UnitName, Price.
            std::stable_sort(ordered.begin(), ordered.end(), [&o](const auto& a, const auto& b) {
                auto rank = [&o](const QString& c) {
                    const int i = int(o.itemOrder.indexOf(c));
                    return i < 0 ? int(o.itemOrder.size()) : i;
                };
                return rank(a.first) < rank(b.first);
            });
            // A custom appender fills the row as the window would; the given values are then set
            // over it like typed values.
            if (o.appendRow) {
                QString why;
                if (!o.appendRow(s, row, &why))
                    return refuse(why);
            } else if (!items.append()) {
                return refuse(kBillLocked);
            }
            for (const auto& [column, value] : std::as_const(ordered))
                if (!items.setValue(column, fromJson(value)))
                    return refuse(refusalOf(items, column, fromJson(value), column));
            // Read after the values are set, so the drug and unit include anything the follow-up
            // rules filled in.
            const QString pdtNo = items.value(QStringLiteral("PdtNo")).toString();
            const QString unit = items.value(QStringLiteral("UnitName")).toString();
            // A drug the catalogue does not hold is named as such, not as a drug without a name.
            if (!pdtNo.trimmed().isEmpty() && !sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Pdt WHERE PdtNo=?"), {pdtNo}))
                return refuse(kNoSuchDrug + pdtNo.trimmed());
            // Only a drug the catalogue holds reaches the unit check; the check just above refused
            // any other.
            if (o.unitOfDrug && !pdtNo.trimmed().isEmpty()
                && sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Pdt WHERE PdtNo=?"), {pdtNo})
                && !o.unitOfDrug(db, pdtNo, unit))
                return refuse(kNotAUnit + unit + QStringLiteral(" (") + pdtNo + QLatin1Char(')'));
            // Each row is posted before the next one is appended.
            items.post();
        }
    }

    // A failed save returns nullopt without calling refuse.
    if (!s.ds().Save(db))
        return std::nullopt;
    return h.value(d.keyColumn).toString();
}
} // namespace

QJsonObject show(BillSession& s)
{
    const BillDef& d = s.def();
    RowSet& h = s.head();
    QJsonObject header;
    // Only stored header columns are written, and ID is left out.
    for (int c = 0; c < h.storedColumnCount(); ++c) {
        const QString name = h.columnName(c);
        if (name != QLatin1String("ID"))
            header.insert(name, toJson(h.value(c)));
    }
    RowSet& items = s.items();
    QJsonArray rows;
    // indexOf gives a negative value when there is no Amt column, and then no total is written.
    const int amt = items.indexOf(QStringLiteral("Amt"));
    Money total;
    for (int r = 0; r < items.count(); ++r) {
        QJsonObject row;
        for (int c = 0; c < items.columnCount(); ++c) {
            const QString name = items.columnName(c);
            if (name == QLatin1String("ID") || name == d.keyColumn)
                continue;
            if (name == kTraceCodes) {
                // The inverse of codesText: the stored comma-separated text is split back into a
                // list, and empty pieces are dropped.
                row.insert(name, QJsonArray::fromStringList(items.value(r, c).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)));
                continue;
            }
            row.insert(name, toJson(items.value(r, c)));
        }
        if (amt >= 0)
            total += Money::fromVariant(items.value(r, amt));
        rows.append(row);
    }
    QJsonObject out{{QStringLiteral("header"), header}, {QStringLiteral("items"), rows}};
    if (amt >= 0)
        out.insert(QStringLiteral("Amount"), total.toDouble());
    return out;
}

QString storedCode(const QSqlDatabase& db, const QString& table, const QString& column, const QString& code)
{
    // A blank code gives an empty result without querying.
    const QString c = code.trimmed();
    if (c.isEmpty())
        return {};
    // The exact spelling is tried first. Column and table are put in with arg because identifiers
    // cannot be bound.
    const QVariant exact = sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %1=?").arg(column, table), {c});
    if (exact.isValid())
        return exact.toString();
    // Falls back to the dialect's codeEquals condition, ordered by ID, so the earliest row wins
    // when several match.
    return sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY ID").arg(column, table, Dialect::of(db).codeEquals(column)),
                       {c})
        .toString();
}

} // namespace billjson
