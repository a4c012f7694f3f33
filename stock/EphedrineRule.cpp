/*
 * Enforces purchase limits on flagged compound preparations. It validates an 18-character buyer ID
 * by its check character and birth date, totals a sale's flagged lines in base units, and compares
 * that total with the configured limit. The daily check also adds what the same ID bought in
 * approved POS and pick sales that day. deliveryFindings rebuilds a Sale from a stored pick bill
 * and passes it to findings, which returns the messages to show; an empty list means the sale may
 * proceed.
 */
#include "stock/EphedrineRule.h"

#include "core/Dialect.h"
#include "core/Money.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "stock/uPublic_Stock.h"

namespace ephedrine {

namespace {

// Rounds to six places first, then prints up to 12 significant digits, so float noise such as
// 1.9999999 shows as 2.
QString number(double q) { return QString::number(qty::round6(q), 'g', 12); }

// Flagged lines of approved sales to an ID number in [begin, end), base units. The ID is compared
// trimmed and upper-cased, as a delivery window may have stored it typed.
double soldIn(const QSqlDatabase& db, const QString& header, const QString& items, const QString& idNo,
              const QVariant& begin, const QVariant& end, const QString& exceptBill)
{
    const QString text =
        QStringLiteral("SELECT SUM(B.Quantity / NULLIF(%3, 0)) FROM %1 A JOIN %2 B ON B.BillNo = A.BillNo"
                       " JOIN TF_Pdt P ON P.PdtNo = B.PdtNo"
                       " WHERE A.IsAudit <> 0 AND P.Ephedrine <> 0 AND A.BillDate >= ? AND A.BillDate < ?"
                       " AND UPPER(TRIM(A.BuyerIdNo)) = ? AND A.BillNo <> ?")
            .arg(header, items, stock::UnitRateSql(QStringLiteral("B"), QStringLiteral("P")));
    // Never NULL: "BillNo <> NULL" would leave every bill out.
    const QString except = exceptBill.isNull() ? QStringLiteral("") : exceptBill;
    // Binds in placeholder order: begin, end, ID, excluded bill.
    return sql::scalar(db, text, {begin, end, idNo, except}).toDouble();
}

} // namespace

QChar checkCharacter(const QString& first17)
{
    if (first17.size() != 17)
        return {};
    // Indexed by the weighted sum mod 11, so the table order matters.
    static const char* const kChars = "10X98765432";
    int sum = 0;
    int weight = 1;   // 2^(17-i) mod 11, from the last digit back
    // Walks from the last digit back, doubling the weight mod 11 each step: the last digit weighs
    // 2, the one before it 4, and the first 2^17 mod 11 = 7. Any non-digit yields a null QChar.
    for (int i = 16; i >= 0; --i) {
        const QChar ch = first17.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return {};
        weight = weight * 2 % 11;
        sum += (ch.unicode() - '0') * weight;
    }
    return QLatin1Char(kChars[sum % 11]);
}

QString normalizeIdNumber(const QString& id) { return id.trimmed().toUpper(); }

bool validIdNumber(const QString& raw)
{
    const QString id = normalizeIdNumber(raw);
    // A null check character covers non-digits in the first 17 positions. Position 18 is compared
    // after upper-casing, so a typed lower-case x matches.
    if (id.size() != 18)
        return false;
    const QChar check = checkCharacter(id.left(17));
    if (check.isNull() || check != id.at(17))
        return false;
    // Characters 7 to 14 must form a real date no earlier than 1900.
    const QDate born = QDate::fromString(id.mid(6, 8), QStringLiteral("yyyyMMdd"));
    return born.isValid() && born.year() >= 1900;
}

QString maskIdNumber(const QString& raw)
{
    const QString id = raw.trimmed();
    // Up to 10 characters are returned unmasked. An 18-character ID keeps 6 leading and 4 trailing
    // characters around 8 asterisks.
    if (id.size() <= 10)
        return id;
    return id.left(6) + QString(id.size() - 10, QLatin1Char('*')) + id.right(4);
}

double soldOnDay(const QSqlDatabase& db, const QString& idNo, const QDate& day, const QString& exceptBill)
{
    const Dialect d = Dialect::of(db);
    // A half-open window [day, next day) catches every time of day on the date.
    const QVariant begin = d.dateValue(day), end = d.dateValue(day.addDays(1));
    const QString id = normalizeIdNumber(idNo);
    // Excluding the bill being checked keeps a saved bill from counting against itself when it is
    // checked again.
    return qty::round6(soldIn(db, QStringLiteral("T_Sale_Pos"), QStringLiteral("T_Sale_PosItem"), id, begin, end, exceptBill)
                       + soldIn(db, QStringLiteral("T_Sale_Pick"), QStringLiteral("T_Sale_PickItem"), id, begin, end, exceptBill));
}

QStringList findings(const QSqlDatabase& db, const settings::Controls& c, const Sale& sale)
{
    if (sale.lines.isEmpty())
        return {};
    QStringList out;
    const QString name = sale.buyerName.trimmed();
    const QString id = normalizeIdNumber(sale.buyerIdNo);
    if (name.isEmpty() || id.isEmpty())
        out << QStringLiteral("购买含麻黄碱类复方制剂须登记购药人姓名和身份证号!");
    else if (!validIdNumber(id))
        out << QStringLiteral("购药人身份证号不正确: %1").arg(id);

    double total = 0;
    QStringList rows;
    for (const Line& l : sale.lines) {
        // A rate of 0 or below counts the quantity as already in base units.
        total += l.quantity / (l.rate > 0 ? l.rate : 1.0);
        rows << QStringLiteral("第%1行 %2 %3%4").arg(l.row).arg(l.label, number(l.quantity), l.unitName);
    }
    total = qty::round6(total);
    // A limit of 0 or below leaves the quantity free; the buyer is named all the same.
    const double limit = c.ephedrineLimit;
    if (limit <= 0)
        return out;
    // The 1e-9 margin keeps a total exactly at the limit from failing after rounding. The early
    // return skips the daily check.
    if (total > limit + 1e-9) {
        out << QStringLiteral("含麻黄碱类复方制剂每次限购%1个最小包装，本单%2个:").arg(number(limit), number(total));
        out << rows;
        return out;
    }
    // Runs only when the buyer's name and a valid ID are present. Example: limit 2, 1 bought
    // earlier, 1.5 on this bill gives 2.5 > 2, so the bill is flagged.
    if (c.ephedrineDaily && out.isEmpty()) {
        const double before = soldOnDay(db, id, sale.day, sale.billNo);
        if (before + total > limit + 1e-9) {
            out << QStringLiteral("身份证号%1当日已购含麻黄碱类复方制剂%2个最小包装，加本单%3个超过限购数量%4个:")
                       .arg(id, number(before), number(total), number(limit));
            out << rows;
        }
    }
    return out;
}

QStringList deliveryFindings(const QSqlDatabase& db, const settings::Controls& c, const QString& billNo)
{
    const QList<QVariantMap> head = sql::rows(
        db, QStringLiteral("SELECT BillDate, BuyerName, BuyerIdNo, ClientNo FROM T_Sale_Pick WHERE BillNo = ?"), {billNo});
    if (head.isEmpty())
        return {};
    // The header keeps the customer's code as typed: the customer is found whatever its case.
    const QString client = text(sql::value(head.first(), QStringLiteral("ClientNo"))).trimmed();
    // Only bills for a retail customer are checked. A missing bill or an unknown or non-retail
    // customer yields no findings.
    if (client.isEmpty()
        || !sql::hasRows(db,
                         QStringLiteral("SELECT ID FROM TF_Client WHERE %1 AND IsRetail <> 0")
                             .arg(Dialect::of(db).codeEquals(QStringLiteral("ClientNo"))),
                         {client}))
        return {};
    Sale s;
    s.billNo = billNo;
    s.day = Dialect::readDate(sql::value(head.first(), QStringLiteral("BillDate"))).date();
    s.buyerName = text(sql::value(head.first(), QStringLiteral("BuyerName")));
    s.buyerIdNo = text(sql::value(head.first(), QStringLiteral("BuyerIdNo")));
    // Every line in the order of the bill, so that a finding names the row as the window numbers it.
    sql::Statement q(db,
                     QStringLiteral("SELECT B.PdtNo, P.PdtName, B.UnitName, B.Quantity, %1, P.Ephedrine FROM T_Sale_PickItem B"
                                    " JOIN TF_Pdt P ON P.PdtNo = B.PdtNo WHERE B.BillNo = ? ORDER BY B.ID")
                         .arg(stock::UnitRateSql(QStringLiteral("B"), QStringLiteral("P"))),
                     {billNo});
    int row = 0;
    while (q.next()) {
        // Every line advances the row count, including unflagged lines that are skipped.
        ++row;
        if (q.value(5).toInt() == 0)
            continue;
        // A NULL unit rate is read as 1.
        const double rate = q.value(4).isNull() ? 1.0 : q.value(4).toDouble();
        s.lines << Line{row, QStringLiteral("%1(%2)").arg(text(q, 0), text(q, 1)), text(q, 2), q.value(3).toDouble(), rate};
    }
    return findings(db, c, s);
}

} // namespace ephedrine
