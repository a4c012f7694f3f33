#pragma once
// What may leave the pharmacy as a sale: the one rule the counter and the sales bills apply; and
// the same expiry judged on goods coming in.
//
// - Stop-sale notices (T_GSP_SaleStop). A notice without a lift date stands; one with a lift
//   date stands on the days before it and is lifted from that day on. A notice without a batch
//   stops every batch of its drug; one naming a batch stops that batch only (batch numbers
//   compared trimmed and regardless of letter case, so a notice typed in small letters still
//   holds).
// - Expiry. A batch whose eight-digit expiry date (AbateDate, yyyymmdd) is before the day is
//   expired and is not sold. A batch expiring within the drug's CYC days (today included) is near
//   expiry: it is sold, and the counter warns when it takes one.
// - Order. Whatever may be sold leaves first expiring first (leavesBefore), near-expiry batches
//   included: held back, they would expire on the shelf. The counter's allocation and the batch a
//   delivery or clinic sale row proposes both follow it.
//
// Each check is one query through an index (the notices' PdtNo index, the bill's BillNo index,
// the stock's lot index); every value is bound, no SQL text crosses the interface. The library
// sits below the counter and the bills, so neither depends on the other for it.

#include "stock/uPublic_Stock.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace salerule {

// A standing notice as the refusals name it.
struct Notice {
    QString billNo;
    QString batchNo;   // empty: every batch of the drug
};

// The notices standing on one day for a set of drugs.
class Stops {
public:
    // One query on the notices' drug index, whatever the number of drugs.
    static Stops load(const QSqlDatabase& db, const QStringList& pdtNos, const QDate& day = QDate::currentDate());
    // The notice that stops the drug in this batch (one for every batch counts), else nothing.
    std::optional<Notice> stopping(const QString& pdtNo, const QString& batchNo) const;
    // A notice that stops every batch of the drug, else nothing.
    std::optional<Notice> wholeDrug(const QString& pdtNo) const;

    // Adds a notice read elsewhere, when it stands on the day.
    void add(const QString& pdtNo, const QString& noticeNo, const QString& batchNo, const QVariant& liftDate, const QDate& day);

private:
    QHash<QString, QList<Notice>> m_byPdt;   // by drug, in number order
};

// Whether a notice with this lift date (NULL: none) stands on the day.
bool stands(const QVariant& liftDate, const QDate& day);
// An eight-digit expiry date before the day. Anything else (empty, another form) is not judged.
bool isExpired(const QString& abateDate, const QDate& day);
// Not expired, but expiring within cycDays of the day; never with cycDays of 0 or less.
bool isNearExpiry(const QString& abateDate, int cycDays, const QDate& day);

// The order batches of one drug leave in: a batch without an expiry date first (nothing says it
// may wait), then by expiry day (a date kept in another accepted form, as older rows may be,
// counts by its day), then by batch number compared by code point, so that every engine and
// every caller gives the same order. Whether a batch is near expiry plays no part.
bool leavesBefore(const QString& abateA, const QString& batchA, const QString& abateB, const QString& batchB);
// The expiry date as the order compares it: yyyymmdd, '' when unknown; text that is no date as it
// is, trimmed.
QString expiryOrderKey(const QString& abateDate);

// The counter's messages for a drug ("P01 阿莫西林") and batch.
QString stoppedText(const QString& drug, const Notice& n);
QString expiredText(const QString& drug, const QString& batchNo, const QString& abateDate);
QString nearExpiryText(const QString& drug, const QString& batchNo, const QString& abateDate);
// The refusal of an expired batch coming into stock.
QString expiredInText(const QString& drug, const QString& batchNo, const QString& abateDate);

// The approval's refusal of a bill's rows that must not leave: a row whose drug or batch is on a
// standing notice, or whose batch is expired (the row's own expiry date, else its batch's in the
// bill's store). Throws BusinessError listing each such row by drug and batch, with the reason,
// so that the approval posts nothing; returns when every row may go. The bill is judged on its
// own date (today when it has none). One query.
void refuseUnsellable(const QSqlDatabase& db, const stock::RowSource& rows);

// Goods coming into stock (a receipt, a sales return), judged on the bill's date as a sale is:
// each row's expiry date is its own, else its batch's in the bill's store. A batch expired
// before that day must not be taken in; one expiring within its drug's CYC days of it is taken
// with a warning. Each message names the drug ("A01(阿莫西林胶囊)"), batch and date, once per
// batch, in the rows' order. One query.
struct GoodsInExpiry {
    QStringList expired;      // expiredInText
    QStringList nearExpiry;   // nearExpiryText
};
GoodsInExpiry judgeGoodsIn(const QSqlDatabase& db, const stock::RowSource& rows);
// Inside the approval's transaction: throws BusinessError naming every expired row, one line
// each, so that the approval posts nothing.
void refuseExpiredIn(const QSqlDatabase& db, const stock::RowSource& rows);

// The stock posting of a sale that takes goods out (a delivery, a clinic sale). Approving: the
// rows are refused for an unknown unit, then for a stopped or expired batch, stamped with the
// average cost and taken out; withdrawing puts the stamped value back. Inside the caller's
// transaction.
void postSale(const QSqlDatabase& db, const stock::RowSource& rows, bool approving);

inline const QString kRefusedCaption = QStringLiteral("错误");
inline const QString kCounterCaption = QStringLiteral("提醒");
inline const QString kRefusedMsg = QStringLiteral("以上药品已停售或已过有效期，不能审核！");

} // namespace salerule
