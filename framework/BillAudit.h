#pragma once
// Approving ("审核") and withdrawing the approval ("反审") of a bill: one command for both
// directions, run on the bill an editing buffer shows.
//
// The operator needs right 3. Unsaved changes are saved first, and nothing more happens when
// that save fails. The direction comes from the bill's IsAudit as the window shows it, and it
// is checked against the stored state inside the transaction: the state changes by
// "UPDATE <header> SET IsAudit=<new> WHERE BillNo=? AND IsAudit=<old>", which must touch exactly
// one row. Zero rows means another workstation approved or withdrew (or deleted) the bill
// meanwhile: the transaction is rolled back, the conflict message shown and the record re-read,
// so a bill is never posted twice. The bill's posting steps run in the same transaction. The side
// steps (the partner's price list) run in it as well, after the postings, each under a savepoint
// of its own: a failure there undoes that step alone and leaves the approval in place, its message
// shown once the approval has committed. The after-commit steps (warnings) run last. A bill that
// other approved bills name (referencedBy) cannot be withdrawn while they stand.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class TMDataSet;

struct AuditContext {
    QSqlDatabase db;
    QString billNo;
    bool approving = true;   // false: withdrawing
    QString sign;            // "+" when approving, "-" when withdrawing (for the stock postings)
    QString headerTable;     // as the schema names it
    QString itemTable;       // empty when the bill has no item set
};

// Another kind of bill whose rows name a bill of this kind in one column (a settlement paying a
// receipt, a return taken back against it). While an approved bill of that kind names it, the
// bill's approval may not be withdrawn: re-approved with other amounts, it would leave more paid
// or returned against it than it holds. Table and column names are constants of the code.
struct BillReference {
    QString kind;          // as the refusal names it: "进货结算单"
    QString headerTable;   // "T_Buy_Pay": its IsAudit says whether it stands
    QString itemTable;     // "T_Buy_PayItem"
    QString column;        // "PickBillNo"
};

class BillAudit {
public:
    using Step = std::function<void(const AuditContext&)>;

    // Withdrawing is refused, inside the transaction right after the guarded state change, while
    // an approved bill of one of these names the bill ("单据X已被进货结算单Y引用,不能反审核!",
    // the first such bill by kind in this order, then by number). One query.
    QList<BillReference> referencedBy;

    QList<Step> postingSteps;       // inside the transaction, in order
    QList<Step> sideSteps;          // inside the transaction after the postings, each on its own
    QList<Step> afterCommitSteps;   // after the commit, in order
    // Approving a bill without item rows is refused with this message (empty: allowed).
    QString noItemsMessage;

    enum class Result { Done, NoRight, NoBill, SaveFailed, Conflict };
    // The command's first part, whatever the bill: the operator's right (shown when missing), a
    // bill shown, its unsaved changes saved. Done when the approval may go on.
    static Result ready(TMDataSet& ds, const QSqlDatabase& db);
    // The approval of a bill that is ready: the guarded state change and the steps.
    Result post(TMDataSet& ds, const QSqlDatabase& db) const;
    // Both: what the window's command runs when the bill kind adds no check of its own.
    Result run(TMDataSet& ds, const QSqlDatabase& db) const;
};

// The refusal of a withdrawal while another approved bill names the bill.
QString referencedMessage(const QString& billNo, const QString& kind, const QString& byBillNo);
inline const QString kAuditConflictMsg = QStringLiteral("审核保存时，数据正被其他用户使用！");
inline const QString kAuditConflictCaption = QStringLiteral("错误");
inline constexpr int kAuditRight = 3;
