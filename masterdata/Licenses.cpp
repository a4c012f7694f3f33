/*
 * Stores, checks, lists and imports the licences of suppliers, customers and drugs held in
 * TF_License. Every change goes through write or erase, which issue the SQL and add one change-log
 * row per licence. problems is the one check used both by the dialog save (replace) and by each
 * import row. replace and importCsv check everything before writing and run inside one
 * WriteTransaction of their own, while write, erase and dropOwner run inside whatever transaction
 * the caller holds. Rights go through mayEdit, which accepts the owner kind's right or right 5.
 */
#include "masterdata/Licenses.h"

#include "core/ChangeLog.h"
#include "core/CodeLookup.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/FieldRules.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "framework/MDataSet.h"
#include "masterdata/MasterKinds.h"

#include <QHash>
#include <optional>

using license::Licence;

namespace licenses {

namespace {

// Names the table in change-log rows and in the text-width lookup of problems.
const QString kTable = QStringLiteral("TF_License");

struct Col {
    const char* column;
    const char* label;
};
// The order here is the file's column order: columns() writes it as the export header, and the
// export SELECT lists the same nine columns in the same order, so changing one needs the other.
// Each label is the alternative header importCsv accepts for its column.
const Col kColumns[] = {{"OwnerKind", "证照所属"}, {"OwnerNo", "所属编号"}, {"LicenseKind", "证照类别"},
                        {"LicenseNo", "证照编号"}, {"Issuer", "发证机关"},   {"ValidFrom", "有效期起"},
                        {"ValidTo", "有效期至"},   {"FilePath", "扫描件"},   {"Memo", "备注"}};

// Prefixes a message with its 1-based line; line breaks in the text become spaces so a message
// stays on one output line, e.g. lineMsg(3, "a\nb") gives "第3行: a b".
QString lineMsg(int line, const QString& text)
{
    return QStringLiteral("第%1行: ").arg(line) + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

// The lookup used to find an owner's stored code; nullopt for any other owner kind, which problems
// reports as an invalid owner kind.
std::optional<lookup::Coded> codedOf(const QString& ownerKind)
{
    if (ownerKind == license::kProvider)
        return lookup::Coded::Provider;
    if (ownerKind == license::kClient)
        return lookup::Coded::Client;
    if (ownerKind == license::kDrug)
        return lookup::Coded::Drug;
    return std::nullopt;
}

// The label of the owner's code in messages: drugs use the drug-code label, the other kinds their
// own name followed by "编号".
QString codeLabel(const QString& ownerKind)
{
    return ownerKind == license::kDrug ? QStringLiteral("药品编号") : ownerKind + QStringLiteral("编号");
}

QVariant dateOf(const QSqlDatabase& db, const QDate& d) { return Dialect::of(db).dateValue(d); }

// The nine bind values in the column order of the INSERT and of the SET list of the UPDATE in
// write; dates go through the dialect so each database gets its own date value.
QVariantList values(const QSqlDatabase& db, const Licence& l)
{
    return {l.ownerKind, l.ownerNo, l.kind, l.number, l.issuer, dateOf(db, l.validFrom), dateOf(db, l.validTo), l.filePath, l.memo};
}

// The change-log key: owner kind, owner code and licence kind joined by '/', the three values that
// identify a row.
QString keyOf(const Licence& l) { return l.ownerKind + QLatin1Char('/') + l.ownerNo + QLatin1Char('/') + l.kind; }

// A missing side is compared as a default Licence, so an addition lists every filled field and a
// removal every field that had a value. Empty texts and invalid dates become null values, so empty
// and absent never count as a change. The key fields are not compared.
QJsonObject changesOf(const std::optional<Licence>& before, const std::optional<Licence>& after)
{
    QJsonObject out;
    const Licence empty;
    const Licence& a = before ? *before : empty;
    const Licence& b = after ? *after : empty;
    auto date = [](const QDate& d) { return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(); };
    auto txt = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    const QList<std::tuple<const char*, QVariant, QVariant>> fields = {
        {"LicenseNo", txt(a.number), txt(b.number)},     {"Issuer", txt(a.issuer), txt(b.issuer)},
        {"ValidFrom", date(a.validFrom), date(b.validFrom)}, {"ValidTo", date(a.validTo), date(b.validTo)},
        {"FilePath", txt(a.filePath), txt(b.filePath)},  {"Memo", txt(a.memo), txt(b.memo)}};
    for (const auto& [name, o, n] : fields)
        if (o != n)
            changelog::addChange(out, QString::fromLatin1(name), o, n);
    return out;
}

// Writes one licence inside the caller's transaction: replaces `before` (same owner and kind)
// or adds it; one change-log row.
void write(const QSqlDatabase& db, const Licence& l, const std::optional<Licence>& before, const QString& action)
{
    const Dialect d = Dialect::of(db);
    // A stored licence equal to the new one is left as it is: no SQL and no change-log row.
    if (before) {
        if (*before == l)
            return;
        QVariantList binds = values(db, l);
        // The stored row's key is bound after the nine new values, matching the three placeholders
        // of the WHERE.
        binds << before->ownerKind << before->ownerNo << before->kind;
        const int n = sql::execAffected(
            db,
            QStringLiteral("UPDATE TF_License SET OwnerKind=?, OwnerNo=?, LicenseKind=?, LicenseNo=?, Issuer=?, ValidFrom=?,"
                           " ValidTo=?, FilePath=?, Memo=? WHERE OwnerKind=? AND %1 AND LicenseKind=?")
                .arg(d.codeEquals(QStringLiteral("OwnerNo"))),
            binds);
        // Anything other than one changed row means the stored row differs from what was read
        // before; the throw stops the caller before its commit.
        if (n != 1)
            throw BusinessError(kSaveConflictMsg);
    } else {
        sql::exec(db,
                  QStringLiteral("INSERT INTO TF_License (OwnerKind, OwnerNo, LicenseKind, LicenseNo, Issuer, ValidFrom, ValidTo,"
                                 " FilePath, Memo) VALUES (?,?,?,?,?,?,?,?,?)"),
                  values(db, l));
    }
    changelog::append(db, {action, kTable, keyOf(l), changesOf(before, l)});
}

// Removes the row by its key and logs its old values as removed, inside the caller's transaction.
void erase(const QSqlDatabase& db, const Licence& l)
{
    sql::exec(db,
              QStringLiteral("DELETE FROM TF_License WHERE OwnerKind=? AND %1 AND LicenseKind=?")
                  .arg(Dialect::of(db).codeEquals(QStringLiteral("OwnerNo"))),
              {l.ownerKind, l.ownerNo, l.kind});
    changelog::append(db, {changelog::kDelete, kTable, keyOf(l), changesOf(l, std::nullopt)});
}

// The owner's licence of exactly this kind; nullopt when the owner has none of it.
std::optional<Licence> stored(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo, const QString& kind)
{
    for (const Licence& l : license::ofOwner(db, ownerKind, ownerNo))
        if (l.kind == kind)
            return l;
    return std::nullopt;
}

// The owner's right or the quality manager's (GSP, 5).
bool mayEdit(const QString& rights, const QString& ownerKind)
{
    // An unknown owner kind needs no right here (rightOf gives 0); problems then refuses it as an
    // invalid owner kind.
    const int right = rightOf(ownerKind);
    return right == 0 || TYqString::HasRight(rights, right) || TYqString::HasRight(rights, 5);
}

} // namespace

// An empty or blank text gives a null date, which is a value, not nullopt. The formats are tried
// in order, so a text with slashes fails both dashed forms and is read by yyyy/M/d.
std::optional<QDate> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    for (const char* f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// The checks run in this order, so an expired licence is never reported as not yet valid or as
// ending soon. With validTo 30 days after the day and warnDays 30, daysTo gives 30 and the result
// is "即将到期"; with warnDays 29 it is "有效".
QString stateOf(const Licence& l, const QDate& day, int warnDays)
{
    if (l.validTo.isValid() && l.validTo < day)
        return QStringLiteral("已过期");
    if (l.validFrom.isValid() && day < l.validFrom)
        return QStringLiteral("未生效");
    if (!l.validTo.isValid())
        return QStringLiteral("长期有效");
    if (day.daysTo(l.validTo) <= warnDays)
        return QStringLiteral("即将到期");
    return QStringLiteral("有效");
}

// Employees, stores and any other kind give an empty owner kind.
QString ownerOf(md::Kind kind)
{
    switch (kind) {
    case md::Kind::Provider: return license::kProvider;
    case md::Kind::Client: return license::kClient;
    case md::Kind::Pdt: return license::kDrug;
    default: return {};
    }
}

// An empty owner kind or a blank code gives false without a query; the trimmed code is compared
// through the dialect's code comparison.
bool hasLicences(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo)
{
    if (ownerKind.isEmpty() || ownerNo.trimmed().isEmpty())
        return false;
    return sql::hasRows(db,
                        QStringLiteral("SELECT 1 FROM TF_License WHERE OwnerKind = ? AND %1 LIMIT 1")
                            .arg(Dialect::of(db).codeEquals(QStringLiteral("OwnerNo"))),
                        {ownerKind, ownerNo.trimmed()});
}

// Each licence is erased on its own, so each one gets its change-log row; the caller must hold the
// transaction.
void dropOwner(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo)
{
    if (ownerKind.isEmpty())
        return;
    for (const Licence& l : license::ofOwner(db, ownerKind, ownerNo))
        erase(db, l);
}

QStringList columns()
{
    QStringList out;
    for (const Col& c : kColumns)
        out << QString::fromLatin1(c.column);
    return out;
}

// Matches the column name in any letter case; a name not in kColumns is returned unchanged.
QString labelOf(const QString& column)
{
    for (const Col& c : kColumns)
        if (column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.label);
    return column;
}

const QStringList& ownerKinds()
{
    static const QStringList v = {license::kProvider, license::kClient, license::kDrug};
    return v;
}

// Any text other than the three owner kinds gives 0, which mayEdit takes as no right needed.
int rightOf(const QString& ownerKind)
{
    if (ownerKind == license::kProvider)
        return 14;
    if (ownerKind == license::kClient)
        return 13;
    if (ownerKind == license::kDrug)
        return 12;
    return 0;
}

// Reads the dictionary on every call, trimmed and in code order; problems calls it once per
// licence checked.
QStringList kindNames(const QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT LicenseKindName FROM TD_LicenseKind ORDER BY LicenseKindNo"));
    while (q.next())
        out << text(q, 0).trimmed();
    return out;
}

// The owner check has three exclusive outcomes: invalid kind, blank code, or a code lookup.
// *storedNo is set only when the code exists. The licence kind must equal a dictionary name after
// trimming. The texts are checked against the schema's column widths, and the period only when
// both dates are set.
QStringList problems(const QSqlDatabase& db, const Licence& l, QString* storedNo)
{
    QStringList out;
    const std::optional<lookup::Coded> coded = codedOf(l.ownerKind);
    if (!coded) {
        out << QStringLiteral("证照所属必须是供应商、客户或药品!");
    } else if (l.ownerNo.trimmed().isEmpty()) {
        out << codeLabel(l.ownerKind) + QStringLiteral("不能为空!");
    } else {
        const QString code = lookup::storedCode(db, *coded, l.ownerNo);
        if (code.isEmpty())
            out << codeLabel(l.ownerKind) + l.ownerNo.trimmed() + QStringLiteral("不存在!");
        else if (storedNo)
            *storedNo = code;
    }
    if (l.kind.trimmed().isEmpty())
        out << QStringLiteral("证照类别不能为空!");
    else if (!kindNames(db).contains(l.kind.trimmed()))
        out << QStringLiteral("证照类别“") + l.kind.trimmed() + QStringLiteral("”不存在!");
    const QList<QPair<const char*, QString>> texts = {
        {"LicenseNo", l.number}, {"Issuer", l.issuer}, {"FilePath", l.filePath}, {"Memo", l.memo}};
    for (const auto& [column, value] : texts) {
        const QString c = QString::fromLatin1(column);
        if (auto m = fieldrules::checkText(c, value, md::textWidth(kTable, c), c == QLatin1String("Memo"), labelOf(c)))
            out << *m;
    }
    if (l.validFrom.isValid() && l.validTo.isValid() && l.validTo < l.validFrom)
        out << QStringLiteral("有效期至不能早于有效期起!");
    return out;
}

// Nothing is written unless every licence passes. Then the stored licences whose kind is missing
// from the list are deleted, and the rest are written; write skips those that did not change.
void replace(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo, const QList<Licence>& list)
{
    if (!mayEdit(CurrentRights, ownerKind))
        throw BusinessError(kNoRightMsg);
    QStringList errors;
    QList<Licence> wanted;
    QStringList kinds;
    // Each licence is copied, so trimming and code replacement leave the caller's list untouched.
    for (Licence l : list) {
        l.ownerKind = ownerKind;
        l.ownerNo = ownerNo.trimmed();
        l.kind = l.kind.trimmed();
        l.number = l.number.trimmed();
        l.issuer = l.issuer.trimmed();
        l.filePath = l.filePath.trimmed();
        QString code;
        const QStringList p = problems(db, l, &code);
        // Messages are kept only once, so two licences with the same problem give one line in the
        // thrown error.
        for (const QString& m : p)
            if (!errors.contains(m))
                errors << m;
        // An empty kind is not counted as a duplicate; problems already reports it.
        if (!l.kind.isEmpty() && kinds.contains(l.kind)) {
            const QString m = QStringLiteral("证照类别“") + l.kind + QStringLiteral("”重复!");
            if (!errors.contains(m))
                errors << m;
        }
        kinds << l.kind;
        // The owner code as stored replaces the typed one, so the rows carry the owner's code in
        // its stored form.
        if (!code.isEmpty())
            l.ownerNo = code;
        wanted << l;
    }
    if (!errors.isEmpty())
        throw BusinessError(errors.join(QLatin1Char('\n')));

    WriteTransaction tx(db);
    const QList<Licence> before = license::ofOwner(db, ownerKind, ownerNo);
    for (const Licence& old : before)
        if (!kinds.contains(old.kind))
            erase(db, old);
    for (const Licence& l : wanted) {
        std::optional<Licence> old;
        // The stored licence is matched by kind; when several match, the last one wins.
        for (const Licence& b : before)
            if (b.kind == l.kind)
                old = b;
        write(db, l, old, changelog::kSave);
    }
    tx.commit();
}

// Checks the encoding, then the header, and returns at once on any fault there. Then every row is
// checked and written in one transaction, which is rolled back with all counts set to zero if any
// row failed.
mdimport::Result importCsv(const QSqlDatabase& db, const QByteArray& content, bool update)
{
    mdimport::Result r;
    int badLine = 0;
    const QString text = mdimport::decode(content, &badLine);
    if (badLine > 0) {
        r.errors << lineMsg(badLine, QStringLiteral("文件编码无法识别(不是UTF-8也不是GB18030),没有导入任何数据!"));
        return r;
    }
    QList<int> lines;
    const QList<QStringList> rows = mdimport::parseCsv(text, &lines);
    if (rows.isEmpty()) {
        r.errors << QStringLiteral("文件中没有标题行!");
        return r;
    }
    // Column names are keyed in upper case and labels as they are; the lookup tries the
    // upper-cased header first and then the exact header, so "ownerno" and "所属编号" both mean
    // OwnerNo.
    QHash<QString, QString> byHeader;
    for (const Col& c : kColumns) {
        byHeader.insert(QString::fromLatin1(c.column).toUpper(), QString::fromLatin1(c.column));
        byHeader.insert(QString::fromUtf8(c.label), QString::fromLatin1(c.column));
    }
    QStringList header;
    for (const QString& h : rows.first()) {
        const QString name = byHeader.value(h.trimmed().toUpper(), byHeader.value(h.trimmed()));
        if (name.isEmpty())
            r.errors << lineMsg(1, QStringLiteral("不能导入的列: ") + h.trimmed());
        else if (header.contains(name))
            r.errors << lineMsg(1, QStringLiteral("列重复: ") + h.trimmed());
        // An unknown or repeated header is still appended, so header positions stay aligned with
        // the field positions of each row.
        header << name;
    }
    // Only the three key columns are required; a missing optional column reads as empty in every
    // row.
    for (const char* needed : {"OwnerKind", "OwnerNo", "LicenseKind"})
        if (!header.contains(QString::fromLatin1(needed)))
            r.errors << lineMsg(1, QStringLiteral("缺少列: ") + labelOf(QString::fromLatin1(needed)));
    if (!r.errors.isEmpty())
        return r;

    try {
        WriteTransaction tx(db);
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList& fields = rows.at(i);
            // When parseCsv gave no line number for the row, the row index plus one is used.
            const int line = lines.value(i, i + 1);
            // A row whose fields are all blank is skipped and counted nowhere.
            bool blank = true;
            for (const QString& f : fields)
                blank = blank && f.trimmed().isEmpty();
            if (blank)
                continue;
            // A row with fewer fields than the header is allowed: the missing cells read as empty
            // through fields.value.
            if (fields.size() > header.size()) {
                r.errors << lineMsg(line, QStringLiteral("字段比标题多!"));
                continue;
            }
            auto cell = [&](const char* column) {
                const int c = header.indexOf(QString::fromLatin1(column));
                return c >= 0 ? fields.value(c) : QString();
            };
            QStringList problemsOfLine;
            Licence l;
            l.ownerKind = cell("OwnerKind").trimmed();
            l.ownerNo = cell("OwnerNo").trimmed();
            l.kind = cell("LicenseKind").trimmed();
            l.number = cell("LicenseNo").trimmed();
            l.issuer = cell("Issuer").trimmed();
            l.filePath = cell("FilePath").trimmed();
            l.memo = cell("Memo");
            // A bad date does not stop the row's checks, so all of its problems are reported
            // together.
            for (const auto& [column, target] : {std::pair{"ValidFrom", &l.validFrom}, std::pair{"ValidTo", &l.validTo}}) {
                const QString value = cell(column);
                if (const std::optional<QDate> d = parseDate(value))
                    *target = *d;
                else
                    problemsOfLine << labelOf(QString::fromLatin1(column)) + QStringLiteral("的值“") + value.trimmed()
                            + QStringLiteral("”无效!");
            }
            // Rights are checked per row, since each row may name another owner kind; a row
            // without the right reports only that.
            if (!mayEdit(CurrentRights, l.ownerKind)) {
                r.errors << lineMsg(line, kNoRightMsg);
                continue;
            }
            QString code;
            // The problems from problems come first and the date problems after them, joined by
            // spaces on the row's one message.
            problemsOfLine = problems(db, l, &code) + problemsOfLine;
            if (!problemsOfLine.isEmpty()) {
                r.errors << lineMsg(line, problemsOfLine.join(QLatin1Char(' ')));
                continue;
            }
            l.ownerNo = code;
            const std::optional<Licence> old = stored(db, l.ownerKind, l.ownerNo, l.kind);
            // Without update, a kind the owner already has is refused. With update, a row equal to
            // the stored licence only counts as unchanged.
            if (old && !update) {
                r.errors << lineMsg(line, l.ownerKind + l.ownerNo + QStringLiteral("的") + l.kind + QStringLiteral("已存在!"));
                continue;
            }
            if (old && *old == l) {
                ++r.unchanged;
                continue;
            }
            write(db, l, old, changelog::kImport);
            if (old)
                ++r.updated;
            else
                ++r.inserted;
        }
        if (!r.errors.isEmpty()) {
            tx.rollback();
            r.inserted = r.updated = r.unchanged = 0;
            return r;
        }
        // One summary row with an empty key records the counts of the whole import before the
        // commit.
        changelog::append(db, {changelog::kImport, kTable, QString(),
                               {{QStringLiteral("Added"), r.inserted}, {QStringLiteral("Updated"), r.updated},
                                {QStringLiteral("Unchanged"), r.unchanged}}});
        tx.commit();
    } catch (const std::exception& e) {
        r.errors << failure::describe(e, QStringLiteral("import"));
        r.inserted = r.updated = r.unchanged = 0;
        return r;
    }
    r.ok = true;
    return r;
}

QString exportCsv(const QSqlDatabase& db, const QString& rights)
{
    // The header is returned even when the rights allow no owner kind.
    QString out = columns().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    QStringList kinds;
    for (const QString& k : ownerKinds())
        if (mayEdit(rights, k))
            kinds << k;
    if (kinds.isEmpty())
        return out;
    QVariantList binds;
    QStringList marks;
    for (const QString& k : kinds) {
        binds << k;
        marks << QStringLiteral("?");
    }
    // One placeholder per allowed owner kind in the IN list. The ordering puts suppliers first,
    // customers second and drugs last, then sorts by owner code and the kind's dictionary code;
    // the LEFT JOIN keeps licences whose kind is missing from the dictionary.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT L.OwnerKind, L.OwnerNo, L.LicenseKind, L.LicenseNo, L.Issuer, L.ValidFrom, L.ValidTo, L.FilePath,"
                                           " L.Memo FROM TF_License L LEFT JOIN TD_LicenseKind K ON K.LicenseKindName = L.LicenseKind"
                                           " WHERE L.OwnerKind IN (%1) ORDER BY CASE L.OwnerKind WHEN ? THEN 1 WHEN ? THEN 2 ELSE 3 END,"
                                           " L.OwnerNo, K.LicenseKindNo")
                                .arg(marks.join(QLatin1Char(','))),
                            binds + QVariantList{license::kProvider, license::kClient});
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < 9; ++i) {
            QString v = text(q, i);
            // Columns 5 and 6 are the dates: they are read through the dialect and written as
            // yyyy-MM-dd, a form parseDate reads back.
            if ((i == 5 || i == 6) && !q.value(i).isNull())
                v = Dialect::readDate(q.value(i)).date().toString(QStringLiteral("yyyy-MM-dd"));
            fields << mdimport::csvField(v);
        }
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

} // namespace licenses
