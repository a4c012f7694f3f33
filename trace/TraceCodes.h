#pragma once
// Drug trace codes (药品追溯码): the 20-digit number printed on each sales package. The register
// (TF_TraceCode) holds one row per code, where the package is now; every movement of a code is a
// row of TF_TraceFlow, which is the code's history and what the register is rebuilt from when an
// approval is withdrawn.
//
// Codes enter at receipts and sales returns, leave at deliveries, purchase returns and counter
// sales. A code may be in stock once and sold once: the register's unique index on the code and
// the conditional updates below make the second of two racing tills fail on either engine, and
// its whole settlement rolls back. A code never received that turns up at a sale is stock older
// than the rule: it is accepted and recorded as backfilled at sale.
//
// Every routine that writes must run inside the caller's WriteTransaction (the bill's approval,
// the counter's settlement) and throws BusinessError with the system's message when a code is
// refused.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace trace {

enum State : int { InStock = 0, Sold = 1, Returned = 2 };
QString stateText(int state);   // "在库" / "已销售" / "已退供应商"

// Exactly twenty ASCII digits, nothing else (no blanks, no full-width digits).
bool isCode(const QString& text);
// The codes stored on a bill row (TraceCodes): separated by commas, semicolons or white space.
QStringList splitCodes(const QString& stored);
QString joinCodes(const QStringList& codes);
// Each code twenty digits, none twice in the list; throws BusinessError naming the first bad one.
void checkCodes(const QStringList& codes);

// One package moving: its code, drug and batch (batch may be empty where the caller does not know).
struct Move {
    QString code;
    QString pdtNo;
    QString batchNo;
};

// The bill that moves the packages.
struct Movement {
    QString billNo;
    QString billKind;    // "进货单", "零售单" ...
    QString storeNo;
    QString operAcc;
    QDate billDate;
    bool in = true;      // into stock; else out of it
    int outState = Sold; // for a movement out: Sold or Returned
    // A bill row names the batch it takes out, and a code of another batch is refused. The counter
    // allocates batches itself: its moves give a batch only for codes never received.
    bool batchFromRow = true;
};

// Records the moves of one bill. In: a code in stock anywhere is refused; a sold or returned code
// comes back into stock. Out: a sold or returned code is refused ("追溯码已销售"); a code in stock
// leaves it; an unknown code is recorded as backfilled at sale. A code registered to another drug,
// or to another batch than a given one, is refused.
void post(const QSqlDatabase& db, const Movement& m, const QList<Move>& moves);
// Undoes a bill's moves: refused when any of its codes has moved since (sold, returned, received
// again); otherwise the bill's movements are removed and each code's register row is rebuilt from
// what remains (removed when nothing remains).
void withdraw(const QSqlDatabase& db, const QString& billNo);

// The approval step of a bill whose rows carry TraceCodes: reads the stored bill (header store,
// date and operator; rows' drug, batch, unit, quantity and codes), checks the codes (twenty
// digits, none twice, no more codes than packages on a row) and posts them; withdrawing undoes
// them. A bill without codes writes nothing.
struct BillTrace {
    QString headerTable;
    QString itemTable;
    QString billNo;
    QString billKind;
    bool in = true;
    int outState = Sold;
};
void postBill(const QSqlDatabase& db, const BillTrace& b, bool approving);

// Packages of a quantity in a unit of the drug: quantity in base units (the unit's rate).
double packages(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName, double quantity);
// A row may carry fewer codes than packages, never more.
void checkCount(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName, double quantity, int codes);

// ---- the register as the counter and the reports read it ----

struct CodeInfo {
    bool found = false;
    QString code, pdtNo, batchNo, storeNo;
    int state = InStock;
    bool backfill = false;
    QString inBillNo, outBillNo;
};
CodeInfo lookup(const QSqlDatabase& db, const QString& code);
// The drug a code never received probably belongs to: the one drug other codes with the same
// seven-digit product prefix are registered to; empty when none or several.
QString drugOfPrefix(const QSqlDatabase& db, const QString& code);

// Whether the drug needs its codes scanned at sale (TF_Pdt.NeedTrace).
bool needsCodes(const QSqlDatabase& db, const QString& pdtNo);
// Whether a counter sale lacking codes is refused (TS_Setup.TraceForce = 1) or only reminded.
bool refuseWithoutCodes(const QSqlDatabase& db);

// A sold line as far as its codes go.
struct LineCodes {
    QString pdtNo;
    QString unitName;
    double quantity = 0;
    int codes = 0;
};
// One line per drug that needs codes and has fewer codes than packages:
// "阿莫西林胶囊 (P001) 缺 2 个追溯码"; empty when nothing is missing.
QStringList missing(const QSqlDatabase& db, const QList<LineCodes>& lines);

// ---- reports and export ----

// The codes sold on a day (deliveries and counter sales whose movement is still standing),
// written as CSV (UTF-8 with BOM, for the insurance platform's upload): 追溯码, 药品编号, 药品名称,
// 批准文号, 批号, 有效期, 销售单号, 销售时间, 仓库. Returns the number of rows; throws
// BusinessError when the file cannot be written (nothing is left behind).
int exportSold(const QSqlDatabase& db, const QDate& day, const QString& path);
// The same rows as maps (for medictl and the tests).
QList<QVariantMap> soldOn(const QSqlDatabase& db, const QDate& day);

// ---- messages ----
inline const QString kCaption = QStringLiteral("提醒");
inline const QString kNotCodeMsg = QStringLiteral("追溯码必须是20位数字: ");
inline const QString kRepeatedMsg = QStringLiteral("追溯码重复: ");
inline const QString kInStockMsg = QStringLiteral("追溯码已在库存中,不能重复入库: ");
inline const QString kSoldMsg = QStringLiteral("追溯码已销售: ");
inline const QString kReturnedMsg = QStringLiteral("追溯码已退回供应商: ");
inline const QString kOtherDrugMsg = QStringLiteral("追溯码不属于该药品: ");
inline const QString kOtherBatchMsg = QStringLiteral("追溯码的批号与单据不符: ");
inline const QString kTooManyMsg = QStringLiteral("追溯码数量多于药品数量: ");
inline const QString kMovedMsg = QStringLiteral("追溯码已有后续业务,不能反审: ");
inline const QString kMissingMsg = QStringLiteral("以下药品需扫追溯码:");

} // namespace trace
