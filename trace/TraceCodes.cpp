/*
 * Keeps a register of drug package trace codes in step with approved bills: each approval checks a
 * bill's coded rows and posts one movement per code, and each withdrawal deletes that bill's
 * movements and rebuilds every code it touched from what remains. TF_TraceFlow holds the movement
 * history, and TF_TraceCode holds one current row per code that is derived from it. Writes go
 * through post() and withdraw(), reached from postBill(), and they refuse to run outside a writing
 * transaction, so a refusal thrown midway rolls back the whole approval. The read side covers code
 * lookup, prefix matching, the check for missing codes and the daily export of sold codes to CSV.
 */
#include "trace/TraceCodes.h"

#include "core/CodeLookup.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "core/Transaction.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <cmath>

namespace trace {

namespace {

// A null QString is bound as empty text, so the text columns get '' instead of NULL when no batch,
// bill or operator is given.
QVariant bindText(const QString& s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }

void requireTransaction(const QSqlDatabase& db)
{
    // Throws DbError instead of BusinessError, because calling this without a transaction is a
    // caller's error and not a user's.
    if (!WriteTransaction::active(db))
        throw DbError(QStringLiteral("trace codes are written inside a writing transaction only"));
}

// The register row, read under the writer lock.
CodeInfo readRow(const QSqlDatabase& db, const QString& code)
{
    CodeInfo c;
    sql::Statement q(db,
                     QStringLiteral("SELECT TraceCode, PdtNo, BatchNo, StoreNo, State, Backfill, InBillNo, OutBillNo"
                                    " FROM TF_TraceCode WHERE TraceCode = ?"),
                     {code});
    // An unknown code comes back with found left false and every other field defaulted.
    if (!q.next())
        return c;
    c.found = true;
    c.code = text(q.value(0));
    c.pdtNo = text(q.value(1));
    c.batchNo = text(q.value(2));
    c.storeNo = text(q.value(3));
    c.state = q.value(4).toInt();
    c.backfill = q.value(5).toInt() != 0;
    c.inBillNo = text(q.value(6));
    c.outBillNo = text(q.value(7));
    return c;
}

QString refusalFor(const CodeInfo& c)
{
    // Any state that is neither Sold nor Returned gets the in-stock message.
    return (c.state == Sold ? kSoldMsg : c.state == Returned ? kReturnedMsg : kInStockMsg) + c.code;
}

// One movement row as replayed into the register.
struct Flow {
    QString pdtNo, batchNo, storeNo, billNo, operAcc;
    // A movement is incoming unless its Move is negative; rebuild() only tests the sign.
    int move = 1;
    int state = InStock;
    QVariant time;
};

// Rebuilds a code's register row from the movements that remain: the last one says where it is,
// the last movement in gives the bill that brought it in, a movement out after it the bill that
// took it out. A code whose first movement is out was backfilled at sale.
void rebuild(const QSqlDatabase& db, const QString& code)
{
    QList<Flow> flows;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT PdtNo, BatchNo, StoreNo, BillNo, OperAcc, Move, State, MoveTime"
                                           " FROM TF_TraceFlow WHERE TraceCode = ? ORDER BY ID"),
                            {code});
    while (q.next())
        flows << Flow{text(q.value(0)), text(q.value(1)), text(q.value(2)), text(q.value(3)), text(q.value(4)),
                      q.value(5).toInt(), q.value(6).toInt(), q.value(7)};
    // The query is finished before the UPDATE or DELETE below runs on the same connection.
    q.finish();
    if (flows.isEmpty()) {
        // Once no movement is left, the code is removed from the register, as if it had never been
        // seen.
        sql::run(db, QStringLiteral("DELETE FROM TF_TraceCode WHERE TraceCode = ?"), {code});
        return;
    }
    const Flow* in = nullptr;
    const Flow* out = nullptr;
    for (const Flow& f : flows) {
        // An incoming movement clears any earlier outgoing one, so out only names a movement after
        // the last one in. For example, in, out, in leaves in at the third and out null, and in,
        // out, in, out leaves out at the fourth.
        if (f.move > 0) {
            in = &f;
            out = nullptr;
        } else {
            out = &f;
        }
    }
    const Flow& last = flows.last();
    // A code whose first recorded movement is outgoing was first met on a sale, so the backfill
    // flag is derived again from the history rather than kept.
    const bool backfill = flows.first().move < 0;
    sql::run(db,
             QStringLiteral("UPDATE TF_TraceCode SET PdtNo = ?, BatchNo = ?, StoreNo = ?, State = ?, Backfill = ?,"
                            " InBillNo = ?, InDate = ?, InOper = ?, OutBillNo = ?, OutDate = ?, OutOper = ? WHERE TraceCode = ?"),
             {last.pdtNo, bindText(last.batchNo), last.storeNo, last.state, backfill ? 1 : 0, bindText(in ? in->billNo : QString()),
              in ? in->time : QVariant(), bindText(in ? in->operAcc : QString()), bindText(out ? out->billNo : QString()),
              out ? out->time : QVariant(), bindText(out ? out->operAcc : QString()), code});
}

} // namespace

QString stateText(int state)
{
    switch (state) {
    case InStock: return QStringLiteral("在库");
    case Sold: return QStringLiteral("已销售");
    case Returned: return QStringLiteral("已退供应商");
    }
    return {};
}

bool isCode(const QString& t)
{
    // Exactly 20 characters, each an ASCII digit from 0 to 9; full-width digits, letters and
    // spaces are all refused.
    if (t.size() != 20)
        return false;
    for (QChar ch : t)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

QStringList splitCodes(const QString& stored)
{
    // Separators are runs of commas, semicolons, their full-width forms and whitespace, so "a,
    // b；；c" splits into three codes and stray separators leave no empty entries.
    static const QRegularExpression sep(QStringLiteral("[,;，；\\s]+"));
    return stored.split(sep, Qt::SkipEmptyParts);
}

QString joinCodes(const QStringList& codes) { return codes.join(QLatin1Char(',')); }

// Throws on the first bad or repeated code in list order, naming that code, so only one fault is
// reported at a time.
void checkCodes(const QStringList& codes)
{
    QSet<QString> seen;
    for (const QString& c : codes) {
        if (!isCode(c))
            throw BusinessError(kNotCodeMsg + c, kCaption);
        if (seen.contains(c))
            throw BusinessError(kRepeatedMsg + c, kCaption);
        seen.insert(c);
    }
}

void post(const QSqlDatabase& db, const Movement& m, const QList<Move>& moves)
{
    // Returns before the transaction check, so a bill without codes posts nothing even outside a
    // transaction.
    if (moves.isEmpty())
        return;
    requireTransaction(db);
    QStringList codes;
    for (const Move& mv : moves)
        codes << mv.code;
    checkCodes(codes);

    const Dialect d = Dialect::of(db);
    const QVariant now = d.dateValue(QDateTime::currentDateTime());
    const QVariant billDate = d.dateValue(m.billDate);
    // Outgoing bills choose their resulting state, sold or returned, through outState; incoming
    // ones always make the code in stock.
    const int state = m.in ? int(InStock) : m.outState;
    for (const Move& mv : moves) {
        const CodeInfo c = readRow(db, mv.code);
        if (c.found) {
            // A known code may only come in when it is not in stock, and may only go out when it
            // is in stock.
            if (m.in ? c.state == InStock : c.state != InStock)
                throw BusinessError(refusalFor(c), kCaption);
            if (c.pdtNo != mv.pdtNo)
                throw BusinessError(kOtherDrugMsg + mv.code + QStringLiteral(" (") + c.pdtNo + QLatin1Char(')'), kCaption);
            // The batch is compared only on outgoing bills that take it from the row, and only
            // when both batches are known.
            if (!m.in && m.batchFromRow && !mv.batchNo.isEmpty() && !c.batchNo.isEmpty() && mv.batchNo != c.batchNo)
                throw BusinessError(kOtherBatchMsg + mv.code + QStringLiteral(" (") + c.batchNo + QLatin1Char(')'), kCaption);
        }
        // What the package's batch is: the one it came in with, unless it comes in now.
        const QString batch = (m.in || !c.found || c.batchNo.isEmpty()) ? mv.batchNo : c.batchNo;
        // An outgoing code missing from the register is inserted at once as backfilled, with no
        // incoming bill, date or operator.
        const bool backfill = !m.in && !c.found;
        try {
            if (!c.found) {
                sql::run(db,
                         QStringLiteral("INSERT INTO TF_TraceCode (TraceCode, PdtNo, BatchNo, StoreNo, State, Backfill, InBillNo,"
                                        " InDate, InOper, OutBillNo, OutDate, OutOper) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                         {mv.code, mv.pdtNo, bindText(batch), m.storeNo, state, backfill ? 1 : 0,
                          bindText(m.in ? m.billNo : QString()), m.in ? now : QVariant(), bindText(m.in ? m.operAcc : QString()),
                          bindText(m.in ? QString() : m.billNo), m.in ? QVariant() : now, bindText(m.in ? QString() : m.operAcc)});
            } else if (m.in) {
                // The State guard in the WHERE clause makes the update miss if another connection
                // moved the code after readRow; zero affected rows is then refused as though the
                // code were in stock.
                const int n = sql::execAffected(
                    db,
                    QStringLiteral("UPDATE TF_TraceCode SET State = ?, StoreNo = ?, BatchNo = ?, InBillNo = ?, InDate = ?, InOper = ?,"
                                   " OutBillNo = '', OutDate = NULL, OutOper = '' WHERE TraceCode = ? AND State = ?"),
                    {state, m.storeNo, bindText(batch), m.billNo, now, bindText(m.operAcc), mv.code, c.state});
                if (n != 1)
                    throw BusinessError(kInStockMsg + mv.code, kCaption);
            } else {
                // This update is guarded the same way, but only a code still in stock can match.
                const int n = sql::execAffected(db,
                                                QStringLiteral("UPDATE TF_TraceCode SET State = ?, StoreNo = ?, OutBillNo = ?,"
                                                               " OutDate = ?, OutOper = ? WHERE TraceCode = ? AND State = ?"),
                                                {state, m.storeNo, m.billNo, now, bindText(m.operAcc), mv.code, int(InStock)});
                if (n != 1)
                    throw BusinessError(kSoldMsg + mv.code, kCaption);
            }
        } catch (const BusinessError&) {
            // Refusals raised in the block above are passed on unchanged, so the DbError handler
            // below never rewrites them.
            throw;
        } catch (const DbError& e) {
            // The unique index: another connection registered the code first. The caller's
            // transaction rolls back whole; the person sees why. Other failures pass as they are.
            const QString why = e.detail() + QLatin1Char(' ') + e.message();
            // Matches the unique-violation wording in either the detail or the message, covering
            // both database engines' texts.
            if (!why.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive) && !why.contains(QLatin1String("duplicate key")))
                throw;
            throw BusinessError((m.in ? kInStockMsg : kSoldMsg) + mv.code, kCaption);
        }
        // The movement row is written only after the register row succeeds, and it carries the
        // same batch, state and backfill flag.
        sql::run(db,
                 QStringLiteral("INSERT INTO TF_TraceFlow (TraceCode, PdtNo, BatchNo, StoreNo, BillNo, BillKind, Move, State,"
                                " Backfill, BillDate, MoveTime, OperAcc) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {mv.code, mv.pdtNo, bindText(batch), m.storeNo, m.billNo, m.billKind, m.in ? 1 : -1, state, backfill ? 1 : 0,
                  billDate, now, bindText(m.operAcc)});
    }
}

void withdraw(const QSqlDatabase& db, const QString& billNo)
{
    requireTransaction(db);
    QStringList codes;
    {
        // The statement is scoped so that it closes before the per-code queries below run.
        sql::Statement q(db, QStringLiteral("SELECT DISTINCT TraceCode FROM TF_TraceFlow WHERE BillNo = ?"), {billNo});
        while (q.next())
            codes << q.value(0).toString();
    }
    if (codes.isEmpty())
        return;
    // Sorting makes the check and the rebuild visit codes in a fixed order whatever order the
    // database returns.
    codes.sort();
    // A code this bill moved that has moved again since cannot be put back.
    for (const QString& code : codes) {
        const QVariant lastBill = sql::scalar(
            db,
            QStringLiteral("SELECT BillNo FROM TF_TraceFlow WHERE TraceCode = ? ORDER BY ID DESC LIMIT 1"), {code});
        // Every code is checked before anything is deleted, so one code moved later by another
        // bill refuses the whole withdrawal and nothing is touched.
        if (text(lastBill) != billNo) {
            const CodeInfo c = readRow(db, code);
            throw BusinessError(kMovedMsg + code + QStringLiteral(" (") + stateText(c.state) + QLatin1Char(')'), kCaption);
        }
    }
    sql::run(db, QStringLiteral("DELETE FROM TF_TraceFlow WHERE BillNo = ?"), {billNo});
    for (const QString& code : codes)
        rebuild(db, code);
}

double packages(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName, double quantity)
{
    const QString base = text(sql::scalar(db, QStringLiteral("SELECT UnitName FROM TF_Pdt WHERE PdtNo = ?"), {pdtNo}));
    // A quantity in the drug's base unit, or with no unit at all, is already a count of packages.
    // Otherwise it is divided by the unit's rate, so 30 at a rate of 10 gives 3, and an unknown
    // unit or a rate that is zero, negative or not finite leaves the quantity as it is.
    if (base.trimmed().compare(unitName.trimmed(), Qt::CaseInsensitive) == 0 || unitName.trimmed().isEmpty())
        return quantity;
    const auto u = lookup::drugUnit(db, pdtNo, unitName);
    const double rate = u ? u->rate : 0.0;
    return std::isfinite(rate) && rate > 0 ? quantity / rate : quantity;
}

void checkCount(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName, double quantity, int codes)
{
    // Rows without codes are never checked, so a drug can be traded with no codes here.
    if (codes == 0)
        return;
    // The absolute value lets return rows with negative quantities be checked like any other row.
    // The small tolerance keeps 3 codes for 2.9999999 packages from being refused, while 3 codes
    // for 2.5 packages are.
    const double n = packages(db, pdtNo, unitName, std::fabs(quantity));
    if (codes > n + 1e-6)
        throw BusinessError(kTooManyMsg + pdtNo + QStringLiteral(" (") + QString::number(codes) + QStringLiteral(" > ")
                                + QString::number(n, 'g', 10) + QLatin1Char(')'),
                            kCaption);
}

void postBill(const QSqlDatabase& db, const BillTrace& b, bool approving)
{
    if (!approving) {
        // Withdrawing needs no item rows at all, because the bill's movements say which codes to
        // put back.
        withdraw(db, b.billNo);
        return;
    }
    QList<Move> moves;
    QStringList all;
    {
        // Only the rows that carry codes: most bills carry none, and then nothing is read.
        sql::Statement q(db,
                         QStringLiteral("SELECT PdtNo, BatchNo, UnitName, Quantity, TraceCodes FROM %1"
                                        " WHERE BillNo = ? AND TraceCodes <> '' ORDER BY ID")
                             .arg(b.itemTable),
                         {b.billNo});
        struct Row {
            QString pdtNo, batchNo, unitName;
            double quantity;
            QStringList codes;
        };
        QList<Row> rows;
        while (q.next())
            rows << Row{text(q.value(0)), text(q.value(1)), text(q.value(2)), q.value(3).toDouble(), splitCodes(text(q.value(4)))};
        // All rows are collected and the statement finished before checkCount issues its own
        // lookups for each row.
        q.finish();
        for (const Row& r : rows) {
            if (r.codes.isEmpty())
                continue;
            checkCount(db, r.pdtNo, r.unitName, r.quantity, int(r.codes.size()));
            for (const QString& c : r.codes)
                moves << Move{c, r.pdtNo, r.batchNo};
            all << r.codes;
        }
    }
    if (moves.isEmpty())
        return;
    // Checking across every row catches a code repeated in two different rows, which the check
    // inside post() would also refuse.
    checkCodes(all);
    Movement m;
    m.billNo = b.billNo;
    m.billKind = b.billKind;
    m.in = b.in;
    m.outState = b.outState;
    sql::Statement h(db, QStringLiteral("SELECT StoreNo, BillDate, OperAcc FROM %1 WHERE BillNo = ?").arg(b.headerTable),
                     {b.billNo});
    // When the header row is missing, the movement keeps an empty store, operator and date.
    if (h.next()) {
        m.storeNo = text(h.value(0));
        m.billDate = Dialect::readDate(h.value(1)).date();
        m.operAcc = text(h.value(2));
    }
    h.finish();
    post(db, m, moves);
}

CodeInfo lookup(const QSqlDatabase& db, const QString& code) { return readRow(db, code); }

QString drugOfPrefix(const QSqlDatabase& db, const QString& code)
{
    if (!isCode(code))
        return {};
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT DISTINCT PdtNo FROM TF_TraceCode WHERE TraceCode LIKE ? ORDER BY PdtNo LIMIT 2"),
                            {code.left(7) + QLatin1Char('%')});
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    // Returns a drug only when exactly one matches; none or several gives an empty string.
    return found.size() == 1 ? found.first() : QString();
}

bool needsCodes(const QSqlDatabase& db, const QString& pdtNo)
{
    // An unknown drug reads as not needing codes, because an empty result converts to 0.
    return sql::scalar(db, QStringLiteral("SELECT NeedTrace FROM TF_Pdt WHERE PdtNo = ?"), {pdtNo}).toInt() != 0;
}

bool refuseWithoutCodes(const QSqlDatabase& db)
{
    // Reads the first setup row by ID; with no setup row at all, codes are not enforced.
    return sql::scalar(db, QStringLiteral("SELECT TraceForce FROM TS_Setup ORDER BY ID LIMIT 1")).toInt() != 0;
}

QStringList missing(const QSqlDatabase& db, const QList<LineCodes>& lines)
{
    QStringList order;
    QHash<QString, double> packs;
    QHash<QString, int> codes;
    for (const LineCodes& l : lines) {
        // Packages and codes are summed per drug across lines, and the result lists drugs in their
        // first-seen order.
        if (!packs.contains(l.pdtNo))
            order << l.pdtNo;
        packs[l.pdtNo] += packages(db, l.pdtNo, l.unitName, l.quantity);
        codes[l.pdtNo] += l.codes;
    }
    QStringList out;
    for (const QString& p : order) {
        if (!needsCodes(db, p))
            continue;
        // Part packages round up, so 2.5 packages need 3 codes, while the tolerance keeps
        // 3.0000001 at 3.
        const int need = int(std::ceil(packs.value(p) - 1e-6));
        const int lack = need - codes.value(p);
        if (lack <= 0)
            continue;
        const QString name = text(sql::scalar(db, QStringLiteral("SELECT PdtName FROM TF_Pdt WHERE PdtNo = ?"), {p}));
        out << QStringLiteral("%1 (%2) 缺 %3 个追溯码").arg(name, p).arg(lack);
    }
    return out;
}

QList<QVariantMap> soldOn(const QSqlDatabase& db, const QDate& day)
{
    const Dialect d = Dialect::of(db);
    QList<QVariantMap> out;
    QSqlQuery q = sql::exec(
        db,
        QStringLiteral("SELECT F.TraceCode, F.PdtNo, P.PdtName, P.GSP_Ratify, F.BatchNo,"
                       " (SELECT MAX(S.AbateDate) FROM TF_PdtStockItem S WHERE S.PdtNo = F.PdtNo AND S.BatchNo = F.BatchNo"
                       "  AND S.StoreNo = F.StoreNo), F.BillNo, F.MoveTime, F.StoreNo, T.StoreName"
                       " FROM TF_TraceFlow F LEFT JOIN TF_Pdt P ON P.PdtNo = F.PdtNo LEFT JOIN TF_Store T ON T.StoreNo = F.StoreNo"
                       " WHERE F.Move < 0 AND F.State = ? AND F.MoveTime >= ? AND F.MoveTime < ? ORDER BY F.MoveTime, F.ID"),
        {int(Sold), d.dateValue(day), d.dateValue(day.addDays(1))});
    while (q.next()) {
        QVariantMap r;
        r.insert(QStringLiteral("TraceCode"), text(q.value(0)));
        r.insert(QStringLiteral("PdtNo"), text(q.value(1)));
        r.insert(QStringLiteral("PdtName"), text(q.value(2)));
        r.insert(QStringLiteral("GSP_Ratify"), text(q.value(3)));
        r.insert(QStringLiteral("BatchNo"), text(q.value(4)));
        r.insert(QStringLiteral("AbateDate"), text(q.value(5)));
        r.insert(QStringLiteral("BillNo"), text(q.value(6)));
        r.insert(QStringLiteral("MoveTime"), Dialect::readDate(q.value(7)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        r.insert(QStringLiteral("StoreNo"), text(q.value(8)));
        r.insert(QStringLiteral("StoreName"), text(q.value(9)));
        out << r;
    }
    return out;
}

namespace {
QString csvField(const QString& v)
{
    // A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
    // doubled.
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')))
        return QLatin1Char('"') + QString(v).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return v;
}
} // namespace

int exportSold(const QSqlDatabase& db, const QDate& day, const QString& path)
{
    const QList<QVariantMap> rows = soldOn(db, day);
    // The header row is written even for a day with no sales, and every row ends with CRLF.
    QString out = QStringLiteral("追溯码,药品编号,药品名称,批准文号,批号,有效期,销售单号,销售时间,仓库\r\n");
    for (const QVariantMap& r : rows) {
        QStringList f;
        for (const char* k : {"TraceCode", "PdtNo", "PdtName", "GSP_Ratify", "BatchNo", "AbateDate", "BillNo", "MoveTime"})
            f << csvField(r.value(QString::fromLatin1(k)).toString());
        const QString store = r.value(QStringLiteral("StoreName")).toString();
        // Falls back to the store code when no store name joins.
        f << csvField(store.isEmpty() ? r.value(QStringLiteral("StoreNo")).toString() : store);
        out += f.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // Written whole or not at all: a failed write leaves no half file for the upload.
    QSaveFile file(path);
    // A UTF-8 byte order mark is written before the text. Any failure in opening, writing or
    // committing leaves the earlier file at the path untouched and is reported as a BusinessError.
    if (!file.open(QIODevice::WriteOnly) || file.write("\xEF\xBB\xBF") < 0 || file.write(out.toUtf8()) < 0 || !file.commit())
        throw BusinessError(QStringLiteral("无法写入文件: ") + path, kCaption);
    // The count is of data rows, not counting the header.
    return int(rows.size());
}

} // namespace trace
