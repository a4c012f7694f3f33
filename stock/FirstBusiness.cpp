/*
 * Reads and sets the first-business approval state of suppliers and drugs, and names what a
 * purchase bill may not buy. tablesOf maps an Owner to the table and column names that list,
 * setState and findings splice into their SQL. setState checks the state, finds the stored code,
 * updates the row and writes one change-log entry, all in one write transaction that commits only
 * at the end. findings reads the supplier code from the bill's header and the drugs from its item
 * rows. It turns each one whose FirstState is not 1 into a message through refusal.
 */
#include "stock/FirstBusiness.h"

#include "core/ChangeLog.h"
#include "core/CodeLookup.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "core/Transaction.h"

namespace firstbusiness {

namespace {
// Names spliced straight into SQL text; coded selects which code list lookup::storedCode and
// similar lookups search.
struct Tables {
    const char* table;
    const char* code;
    const char* name;
    const char* what;   // how a message names one
    lookup::Coded coded;
};
// Returns a reference to one of two function-local statics, so it stays valid after the call. Any
// owner other than Supplier gets the drug tables.
const Tables& tablesOf(Owner o)
{
    static const Tables supplier{"TF_Provider", "ProviderNo", "ShortName", "供应商", lookup::Coded::Provider};
    static const Tables drug{"TF_Pdt", "PdtNo", "PdtName", "药品", lookup::Coded::Drug};
    return o == Owner::Supplier ? supplier : drug;
}

// who is the kind, the code, and the name in parentheses when there is one. State 2 gives the
// stopped text; every other state gives the first-business text, which is picked by whether the
// table is TF_Provider. Example: drug P01 named 复方感冒片 in state 0 gives "药品
// P01(复方感冒片)未通过首营品种审核,不能购进!".
QString refusal(const Tables& t, const QString& code, const QString& name, int state)
{
    const QString who = S(t.what) + QLatin1Char(' ') + code + (name.isEmpty() ? QString() : QStringLiteral("(%1)").arg(name));
    if (state == Stopped)
        return who + S("已停用,不能购进!");
    return who + (QLatin1String(t.table) == QLatin1String("TF_Provider") ? S("未通过首营企业审核,不能购进!")
                                                                          : S("未通过首营品种审核,不能购进!"));
}
} // namespace

// Any value other than 1 or 2, including one out of range, reads as 未审核.
QString stateName(int state)
{
    switch (state) {
    case Approved: return S("已审核");
    case Stopped: return S("停用");
    default: return S("未审核");
    }
}

int stateOf(const QString& name)
{
    // Only the three known states are tried, so a text that matches none of them falls through to
    // -1.
    for (int s : {Unapproved, Approved, Stopped})
        if (name.trimmed() == stateName(s))
            return s;
    return -1;
}

QList<Row> list(const QSqlDatabase& db, Owner owner, const QString& contains, int state)
{
    const Tables& t = tablesOf(owner);
    const Dialect d = Dialect::of(db);
    const QString detail = owner == Owner::Supplier ? QStringLiteral("FullName") : QStringLiteral("PdtSpec, Manufacturer");
    // Starting from "1=1" lets each filter be appended with AND. The binds follow the placeholders
    // in order: the search text twice (code, then name), then the state.
    QString where = QStringLiteral("1=1");
    QVariantList binds;
    if (!contains.trimmed().isEmpty()) {
        where += QStringLiteral(" AND (%1 OR %2)").arg(d.like(QString::fromLatin1(t.code)), d.like(QString::fromLatin1(t.name)));
        binds << Dialect::likeContains(contains.trimmed()) << Dialect::likeContains(contains.trimmed());
    }
    if (state >= 0) {
        where += QStringLiteral(" AND FirstState=?");
        binds << state;
    }
    QList<Row> out;
    const QList<QVariantMap> rows = sql::rows(
        db, QStringLiteral("SELECT %1, %2, %3, FirstState, FirstOper, FirstDate FROM %4 WHERE %5 ORDER BY %1")
                .arg(QString::fromLatin1(t.code), QString::fromLatin1(t.name), detail, QString::fromLatin1(t.table), where),
        binds);
    for (const QVariantMap& r : rows) {
        Row row;
        row.code = text(sql::value(r, QString::fromLatin1(t.code)));
        row.name = text(sql::value(r, QString::fromLatin1(t.name)));
        // A drug's specification and maker are joined by a space and then trimmed, so a missing
        // one leaves no stray blank.
        row.detail = owner == Owner::Supplier
                         ? text(sql::value(r, QStringLiteral("FullName")))
                         : QStringList{text(sql::value(r, QStringLiteral("PdtSpec"))), text(sql::value(r, QStringLiteral("Manufacturer")))}
                               .join(QLatin1Char(' '))
                               .trimmed();
        row.state = sql::value(r, QStringLiteral("FirstState")).toInt();
        row.oper = text(sql::value(r, QStringLiteral("FirstOper")));
        row.date = Dialect::readDate(sql::value(r, QStringLiteral("FirstDate")));
        out << row;
    }
    return out;
}

void setState(const QSqlDatabase& db, Owner owner, const QString& code, int state, const QString& oper)
{
    const Tables& t = tablesOf(owner);
    // The state is checked before the transaction opens, so an invalid state throws without
    // touching the database.
    if (state != Unapproved && state != Approved && state != Stopped)
        throw BusinessError(S("首营状态只能是未审核、已审核或停用!"));
    WriteTransaction tx(db);
    // The typed code is resolved to its stored spelling so that the UPDATE and the change-log key
    // match the row exactly.
    const QString stored = lookup::storedCode(db, t.coded, code.trimmed());
    if (stored.isEmpty())
        throw BusinessError(S(t.what) + code.trimmed() + S("不存在!"));
    // The old state is read before the update so the log records the change from old to new. An
    // empty result logs a null old value.
    const QList<QVariantMap> was = sql::rows(
        db, QStringLiteral("SELECT FirstState, FirstOper FROM %1 WHERE %2=?").arg(QString::fromLatin1(t.table), QString::fromLatin1(t.code)),
        {stored});
    const QVariant now = Dialect::of(db).dateValue(QDateTime::currentDateTime());
    sql::exec(db,
              QStringLiteral("UPDATE %1 SET FirstState=?, FirstOper=?, FirstDate=? WHERE %2=?")
                  .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.code)),
              {state, oper, now, stored});
    QJsonObject change;
    changelog::addChange(change, QStringLiteral("FirstState"), was.isEmpty() ? QVariant() : sql::value(was.first(), QStringLiteral("FirstState")),
                         state);
    changelog::append(db, {S("首营审核"), QString::fromLatin1(t.table), stored, change});
    tx.commit();
}

QStringList findings(const QSqlDatabase& db, const QString& headerTable, const QString& itemTable, const QString& billNo)
{
    QStringList out;
    // The header keeps the supplier's code as typed; the supplier is found whatever its case.
    const Tables& s = tablesOf(Owner::Supplier);
    // The BillNo bind comes from the caller, but headerTable and itemTable are spliced into the
    // text.
    const QString typed = text(sql::scalar(db, QStringLiteral("SELECT ProviderNo FROM %1 WHERE BillNo=?").arg(headerTable), {billNo}));
    // A blank supplier code runs no query. FirstState<>1 keeps only suppliers that are not
    // approved, whether unapproved or stopped.
    const QList<QVariantMap> supplier =
        typed.trimmed().isEmpty()
            ? QList<QVariantMap>()
            : sql::rows(db,
                        QStringLiteral("SELECT ProviderNo, ShortName, FirstState FROM TF_Provider WHERE %1 AND FirstState<>1")
                            .arg(Dialect::of(db).codeEquals(QStringLiteral("ProviderNo"))),
                        {typed.trimmed()});
    for (const QVariantMap& r : supplier)
        out << refusal(s, text(sql::value(r, QStringLiteral("ProviderNo"))), text(sql::value(r, QStringLiteral("ShortName"))),
                       sql::value(r, QStringLiteral("FirstState")).toInt());
    // An empty item table limits the check to the header's supplier.
    if (itemTable.isEmpty())
        return out;
    const Tables& d = tablesOf(Owner::Drug);
    // DISTINCT names a drug on several rows only once, and ordering by code keeps the messages in
    // the same order every time.
    for (const QVariantMap& r : sql::rows(db,
                                          QStringLiteral("SELECT DISTINCT p.PdtNo, p.PdtName, p.FirstState FROM %1 i JOIN TF_Pdt p ON p.PdtNo=i.PdtNo "
                                                         "WHERE i.BillNo=? AND p.FirstState<>1 ORDER BY p.PdtNo")
                                              .arg(itemTable),
                                          {billNo}))
        out << refusal(d, text(sql::value(r, QStringLiteral("PdtNo"))), text(sql::value(r, QStringLiteral("PdtName"))),
                       sql::value(r, QStringLiteral("FirstState")).toInt());
    return out;
}

} // namespace firstbusiness
