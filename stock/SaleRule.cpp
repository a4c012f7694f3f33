#include "stock/SaleRule.h"

#include "core/BatchDate.h"
#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "schema/SchemaDef.h"

#include <algorithm>

namespace salerule {

namespace {

bool sameBatch(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// The day of an eight-digit expiry date; invalid for anything else. Read digit by digit: the
// counter judges every batch of every line by it, and a format parser costs far more.
QDate expiryDay(const QString& abateDate)
{
    const QString t = abateDate.trimmed();
    if (t.size() != 8)
        return {};
    int v[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return {};
        v[i] = c - u'0';
    }
    return QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

[[noreturn]] void badSource(const QString& detail)
{
    throw DbError(QStringLiteral("SQL 错误"), QStringLiteral("sale rule source: ") + detail);
}

// The schema's spelling of a business table and of its columns; unknown names are refused.
QString tableName(const QString& table)
{
    const schema::Table* t = schema::findTable(table);
    if (!t || t->store != schema::Store::Dat)
        badSource(QStringLiteral("unknown table ") + table);
    return t->name;
}

QString column(const QString& table, const char* name)
{
    const QString c = schema::canonicalColumn(tableName(table), QString::fromLatin1(name));
    if (c.isEmpty())
        badSource(QStringLiteral("%1 has no column %2").arg(table, QString::fromLatin1(name)));
    return c;
}

} // namespace

bool stands(const QVariant& liftDate, const QDate& day)
{
    if (liftDate.isNull() || text(liftDate).trimmed().isEmpty())
        return true;
    const QDateTime lift = Dialect::readDate(liftDate);
    // A lift date that cannot be read lifts nothing: a notice is never dropped by accident.
    return !lift.isValid() || day < lift.date();
}

bool isExpired(const QString& abateDate, const QDate& day)
{
    const QDate d = expiryDay(abateDate);
    return d.isValid() && d < day;
}

bool isNearExpiry(const QString& abateDate, int cycDays, const QDate& day)
{
    const QDate d = expiryDay(abateDate);
    return cycDays > 0 && d.isValid() && d >= day && d <= day.addDays(cycDays);
}

QString expiryOrderKey(const QString& abateDate)
{
    const QString t = abateDate.trimmed();
    // The stored form is the common case (the counter orders every batch of every line by it):
    // eight digits are taken as they are, only other forms are parsed.
    if (t.isEmpty() || expiryDay(t).isValid())
        return t;
    return batchdate::normalize(t).value_or(t);
}

bool leavesBefore(const QString& abateA, const QString& batchA, const QString& abateB, const QString& batchB)
{
    const QString a = expiryOrderKey(abateA);
    const QString b = expiryOrderKey(abateB);
    if (a != b)
        return a < b;
    return batchA < batchB;
}

// ---- notices ----

Stops Stops::load(const QSqlDatabase& db, const QStringList& pdtNos, const QDate& day)
{
    Stops s;
    QStringList distinct;
    for (const QString& p : pdtNos)
        if (!p.isEmpty() && !distinct.contains(p))
            distinct << p;
    if (distinct.isEmpty())
        return s;
    QVariantList binds;
    for (const QString& p : distinct)
        binds << p;
    // No ORDER BY: sorting by number would tempt the planner onto the number's index, a walk over
    // every notice; the few notices of a drug are put in order here.
    sql::Statement q(db,
                     QStringLiteral("SELECT PdtNo, BillNo, BatchNo, LiftDate FROM T_GSP_SaleStop WHERE PdtNo IN (%1)")
                         .arg(sql::placeholders(int(distinct.size()))),
                     binds);
    while (q.next())
        s.add(text(q.value(0)), text(q.value(1)), text(q.value(2)), q.value(3), day);
    return s;
}

void Stops::add(const QString& pdtNo, const QString& noticeNo, const QString& batchNo, const QVariant& liftDate, const QDate& day)
{
    if (!stands(liftDate, day))
        return;
    // Kept in number order per drug, so that a refusal names the same notice every time.
    QList<Notice>& list = m_byPdt[pdtNo];
    const Notice n{noticeNo, batchNo.trimmed()};
    list.insert(std::upper_bound(list.begin(), list.end(), n, [](const Notice& a, const Notice& b) { return a.billNo < b.billNo; }), n);
}

std::optional<Notice> Stops::stopping(const QString& pdtNo, const QString& batchNo) const
{
    if (const auto whole = wholeDrug(pdtNo))
        return whole;   // named before any one batch
    if (!batchNo.trimmed().isEmpty())
        for (const Notice& n : m_byPdt.value(pdtNo))
            if (sameBatch(n.batchNo, batchNo))
                return n;
    return std::nullopt;
}

std::optional<Notice> Stops::wholeDrug(const QString& pdtNo) const
{
    for (const Notice& n : m_byPdt.value(pdtNo))
        if (n.batchNo.isEmpty())
            return n;
    return std::nullopt;
}

// ---- messages ----

QString stoppedText(const QString& drug, const Notice& n)
{
    if (n.batchNo.isEmpty())
        return QStringLiteral("药品%1已停售(停售通知单%2)，不能销售！").arg(drug, n.billNo);
    return QStringLiteral("药品%1批号%2已停售(停售通知单%3)，不能销售！").arg(drug, n.batchNo, n.billNo);
}

QString expiredText(const QString& drug, const QString& batchNo, const QString& abateDate)
{
    return QStringLiteral("药品%1批号%2已过有效期(%3)，不能销售！").arg(drug, batchNo, abateDate.trimmed());
}

QString expiredInText(const QString& drug, const QString& batchNo, const QString& abateDate)
{
    if (batchNo.trimmed().isEmpty())
        return QStringLiteral("药品%1已过有效期(%2)，不能入库！").arg(drug, abateDate.trimmed());
    return QStringLiteral("药品%1批号%2已过有效期(%3)，不能入库！").arg(drug, batchNo, abateDate.trimmed());
}

QString nearExpiryText(const QString& drug, const QString& batchNo, const QString& abateDate)
{
    return QStringLiteral("药品%1批号%2有效期至%3，即将过期！").arg(drug, batchNo, abateDate.trimmed());
}

// ---- bills ----

namespace {

// The bill's rows with their drug (P), header (H) and the batch's stock row in the bill's store
// (S), as the judgements of a bill read them; binds in the order of the text's placeholders.
struct BillRows {
    QString from;
    QVariantList binds;
    QString batch, abate;   // the item table's spelling of BatchNo and AbateDate
};

BillRows billRows(const stock::RowSource& src)
{
    if (src.billNo.isEmpty())
        badSource(QStringLiteral("no bill number"));
    BillRows r;
    const QString item = tableName(src.itemTable);
    r.batch = column(src.itemTable, "BatchNo");
    r.abate = column(src.itemTable, "AbateDate");
    column(src.itemTable, "PdtNo");
    column(src.itemTable, "BillNo");
    column(src.headerTable, "BillDate");

    // The header gives the bill's day; the batch's stock row in the bill's store carries the
    // date the row may lack.
    QString store;
    if (!src.storeColumn.isEmpty()) {
        store = QStringLiteral("H.") + column(src.headerTable, src.storeColumn.toLatin1().constData());
    } else {
        store = QStringLiteral("?");
        r.binds << src.storeNo;
    }
    r.from = QStringLiteral("%1 A LEFT JOIN TF_Pdt P ON P.PdtNo = A.PdtNo LEFT JOIN %2 H ON H.BillNo = A.BillNo"
                            " LEFT JOIN TF_PdtStockItem S ON S.StoreNo = %3 AND S.PdtNo = A.PdtNo AND S.BatchNo = COALESCE(A.%4, '')")
                 .arg(item, tableName(src.headerTable), store, r.batch);
    return r;
}

// The day a bill is judged on: its own date, the day the goods moved (a bill entered afterwards
// is judged as it stood then); today when it has none.
QDate billDay(const QVariant& billDate)
{
    const QDate day = billDate.isNull() ? QDate() : Dialect::readDate(billDate).date();
    return day.isValid() ? day : QDate::currentDate();
}

// A row's expiry date: its own, else its batch's in the bill's store.
QString rowExpiry(const QVariant& own, const QVariant& stock)
{
    const QString date = text(own).trimmed();
    return date.isEmpty() ? text(stock).trimmed() : date;
}

} // namespace

void refuseUnsellable(const QSqlDatabase& db, const stock::RowSource& src)
{
    const BillRows rows = billRows(src);
    QVariantList binds = rows.binds;
    binds << src.billNo;
    sql::Statement q(db,
                     QStringLiteral("SELECT A.PdtNo, P.PdtName, COALESCE(A.%2, ''), A.%3, S.AbateDate, N.BillNo, N.BatchNo,"
                                    " N.LiftDate, H.BillDate FROM %1"
                                    " LEFT JOIN T_GSP_SaleStop N ON N.PdtNo = A.PdtNo"
                                    " WHERE A.BillNo = ? ORDER BY A.ID, N.BillNo")
                         .arg(rows.from, rows.batch, rows.abate),
                     binds);
    // Rows come once per notice of their drug; each refused row is named once.
    QStringList lines;
    auto addLine = [&lines](const QString& l) {
        if (!lines.contains(l))
            lines << l;
    };
    QDate day;
    while (q.next()) {
        if (!day.isValid())
            day = billDay(q.value(8));
        const QString pdt = text(q.value(0));
        const QString drug = QStringLiteral("%1(%2)").arg(pdt, text(q.value(1)));
        const QString rowBatch = text(q.value(2));
        const QString where = rowBatch.isEmpty() ? drug : QStringLiteral("%1批号%2").arg(drug, rowBatch);
        Stops one;
        if (!q.value(5).isNull())
            one.add(pdt, text(q.value(5)), text(q.value(6)), q.value(7), day);
        if (const auto n = one.stopping(pdt, rowBatch))
            addLine(QStringLiteral("%1：已停售(停售通知单%2)").arg(where, n->billNo));
        const QString date = rowExpiry(q.value(3), q.value(4));
        if (isExpired(date, day))
            addLine(QStringLiteral("%1：已过有效期(%2)").arg(where, date));
    }
    if (!lines.isEmpty())
        throw BusinessError(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + kRefusedMsg, kRefusedCaption);
}

GoodsInExpiry judgeGoodsIn(const QSqlDatabase& db, const stock::RowSource& src)
{
    const BillRows rows = billRows(src);
    QVariantList binds = rows.binds;
    binds << src.billNo;
    sql::Statement q(db,
                     QStringLiteral("SELECT A.PdtNo, P.PdtName, COALESCE(A.%2, ''), A.%3, S.AbateDate, H.BillDate, P.CYC"
                                    " FROM %1 WHERE A.BillNo = ? ORDER BY A.ID")
                         .arg(rows.from, rows.batch, rows.abate),
                     binds);
    GoodsInExpiry out;
    QDate day;
    while (q.next()) {
        if (!day.isValid())
            day = billDay(q.value(5));
        const QString drug = QStringLiteral("%1(%2)").arg(text(q.value(0)), text(q.value(1)));
        const QString batch = text(q.value(2));
        const QString date = rowExpiry(q.value(3), q.value(4));
        // A batch on several rows is named once.
        if (isExpired(date, day)) {
            const QString line = expiredInText(drug, batch, date);
            if (!out.expired.contains(line))
                out.expired << line;
        } else if (isNearExpiry(date, q.value(6).toInt(), day)) {
            const QString line = nearExpiryText(drug, batch, date);
            if (!out.nearExpiry.contains(line))
                out.nearExpiry << line;
        }
    }
    return out;
}

void refuseExpiredIn(const QSqlDatabase& db, const stock::RowSource& rows)
{
    const QStringList lines = judgeGoodsIn(db, rows).expired;
    if (!lines.isEmpty())
        throw BusinessError(lines.join(QStringLiteral("\r\n")), kRefusedCaption);
}

void postSale(const QSqlDatabase& db, const stock::RowSource& rows, bool approving)
{
    if (approving) {
        // A unit nobody can convert is named before a stopped or expired batch.
        stock::RefuseUnknownUnits(db, rows);
        refuseUnsellable(db, rows);
        stock::UpdateCost(db, rows);
    }
    stock::UpdateStock(db, rows, approving ? stock::Sign::Minus : stock::Sign::Plus,
                       approving ? stock::Units::Checked : stock::Units::Check);
}

} // namespace salerule
