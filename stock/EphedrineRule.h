#pragma once
// Ephedrine-compound preparations (含麻黄碱类复方制剂): limits on a sale to a person.
//
// A sale of drugs flagged TF_Pdt.Ephedrine, at the counter or delivered to a retail customer
// (TF_Client.IsRetail), names its buyer: a name and an 18-digit resident ID number whose last
// character is its check digit. It takes at most TS_Setup.EphedrineLimit smallest packages of such
// drugs; the base unit of a drug is its smallest package, a line in another unit counts its
// quantity divided by the unit's rate. With TS_Setup.EphedrineDaily the limit holds per ID number
// and day across the approved counter sales and deliveries. The checks run inside the writing
// transaction of the sale (SettlePos, the delivery's approval), under the writer lock, so two
// sales to one ID at once are judged one after the other and never both pass over the limit.

#include "core/Settings.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ephedrine {

// ---- the resident ID number ----

// The check character of the first 17 digits: weights 2^(17-i) mod 11, the sum mod 11 read
// through "10X98765432". A null QChar when the text is not 17 digits.
QChar checkCharacter(const QString& first17);
// An 18-character resident ID number: 17 digits, a birth date that exists and is not before
// 1900, and the check character ("X" in either letter case). Blanks around it are ignored.
bool validIdNumber(const QString& id);
// The number as it is stored: trimmed, a trailing "x" as "X".
QString normalizeIdNumber(const QString& id);
// The number as an operator without the GSP right sees it: the first six and the last four
// characters, the rest as "*" ("110105********0018"). Shorter texts are starred from the seventh
// character up to the last four.
QString maskIdNumber(const QString& id);

// ---- the sale ----

// One line of a sale of a flagged drug.
struct Line {
    int row = 0;          // the line's number in the bill, from 1
    QString label;        // "P01(复方感冒片)"
    QString unitName;
    double quantity = 0;  // in the unit
    double rate = 1;      // how many of the unit make one base unit (smallest package)
};

struct Sale {
    QString billNo;       // this sale's number, left out of the day's earlier sales (may be empty)
    QDate day;
    QString buyerName;
    QString buyerIdNo;
    QList<Line> lines;    // the flagged lines only
};

// Why the sale may not be made, one finding a line; empty when it may (or has no flagged line).
// Reads the day's earlier sales to the ID number when the daily limit is on.
QStringList findings(const QSqlDatabase& db, const settings::Controls& c, const Sale& sale);

// The findings for a stored delivery (T_Sale_Pick) to a retail customer; empty for any other.
QStringList deliveryFindings(const QSqlDatabase& db, const settings::Controls& c, const QString& billNo);

// The base-unit quantity of flagged drugs sold to the ID number on the day, in approved counter
// sales and deliveries other than exceptBill.
double soldOnDay(const QSqlDatabase& db, const QString& idNo, const QDate& day, const QString& exceptBill = QString());

inline const QString kCaption = QStringLiteral("提醒");

} // namespace ephedrine
