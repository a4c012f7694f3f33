#pragma once
// The counter's routines: finding drugs by what the cashier types or scans, line arithmetic,
// the settlement posting (retail bill, per-batch items, stock through the engine), payment and
// discount checks. The sale screen, the payment window and medictl all settle through
// SettlePos, so they apply the same checks and post the same way.

#include "bills/Catalogue.h"
#include "core/DbError.h"
#include "core/Money.h"
#include "stock/SaleRule.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pos {

// One entered line of a slot (a row of TMP_PosItem).
struct PosLine {
    qint64 id = 0;
    QString slot;        // TMP_PosItem.BillNo: the slot number, not the final bill number
    QString pdtNo;
    QString pdtName;
    QString pdtSpec;
    QString unitName;
    double quantity = 1;
    Money price;
    double agio = 100;
    Money amt;
    double stockQty = 0; // on hand in the store, base units, when the line was entered
    QString batchNo;     // batch the customer asked for, optional
    QStringList traceCodes;  // the packages' trace codes scanned on the line
};

// The slot's header (a row of TMP_Pos): customer, salesman and the prescription registration.
struct PosHeader {
    QString slot;
    QString clientNo;
    QString empNo;
    QString illName;
    QString sex;
    int old = 0;
    QString phone;
    QDateTime chckDate;  // invalid: none
    QString history;     // hospital
    QString doctor;
    QString content;
    // The buyer of ephedrine compounds (含麻黄碱): name and resident ID number.
    QString buyerName;
    QString buyerIdNo;

    // The four fields a prescription drug needs (blank after trimming counts as missing).
    bool registrationComplete() const;
};

// A text to bind: never NULL, so that NOT NULL DEFAULT '' columns take an empty text.
inline QVariant bindText(const QString& s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }

// Quantity x Price x Agio / 100, as money (four decimals, half away from zero).
Money lineAmount(double quantity, Money price, double agio);
// A quantity the counter accepts: a finite number above 0.
bool validQuantity(double q);
// Reads a typed quantity ("1", " 2.5 "); false when it is not a plain number.
bool parseQuantity(const QString& text, double* q);

// ---- drugs ----

struct DrugInfo {
    bool found = false;
    QString pdtNo;
    QString pdtName;
    QString pdtSpec;
    QString unitName;     // base (accounting) unit
    Money salePrice1;     // retail price of the base unit
    Money cost;           // average cost per base unit
    bool isDoctor = false;
    QString clsName;
    QString manufacturer;
    int cyc = 0;          // days before expiry in which a batch is sold last (TF_Pdt.CYC)
    bool needsCodes = false;  // each package sold carries a trace code (TF_Pdt.NeedTrace)
    bool ephedrine = false;   // an ephedrine compound: buyer named, quantity limited (TF_Pdt.Ephedrine)

    // "P01(阿莫西林)", as the counter's refusals and warnings name a drug.
    QString label() const { return QStringLiteral("%1(%2)").arg(pdtNo, pdtName); }
};

DrugInfo drugInfo(const QSqlDatabase& db, const QString& pdtNo);

struct Resolved {
    QString pdtNo;       // empty: nothing matched
};

// What the cashier typed or scanned, trimmed, in this order of precedence: a registered package
// barcode (TF_PdtBarcode), the drug code, the drug's own barcode, its help code. A package
// barcode names the drug only: the same print is on every lot, so the lot it last came with says
// nothing about the box in hand, and the batch comes from the allocation (earliest expiry first)
// unless the cashier picks one. Within one kind
// the lowest drug code wins. Codes and help codes compare without regard to letter case; barcodes
// exactly.
Resolved resolveCode(const QSqlDatabase& db, const QString& text);

// The units of a drug (v_Pdt_Unit), by name.
QStringList unitsOf(const QSqlDatabase& db, const QString& pdtNo);
// Retail price of a unit of a drug; 0 when the drug has no such unit.
Money unitPrice(const QSqlDatabase& db, const QString& pdtNo, const QString& unitName);

// The store's batches of a drug that have stock, as the grid's batch list offers them: the
// batches that may be sold on the day first, by expiry date (unknown first), then batch; after
// them the expired and the stopped ones, in the same order, each with why it may not be sold.
// Two queries: the stock rows and the drug's notices.
struct BatchRow {
    enum class State { Sellable, Expired, Stopped };
    QString batchNo;
    double quantity = 0;
    QString abateDate;
    QString manuDate;
    QString pdtNo;
    QString pdtName;
    QString pdtSpec;
    QString unitName;
    QString manufacturer;
    State state = State::Sellable;

    // "" for a batch that may be sold, else "已过期" or "已停售" (a batch on a notice is named
    // stopped even when it has expired too, as the refusal names it).
    QString stateText() const;
};
QList<BatchRow> batchesOf(const QSqlDatabase& db, const QString& storeNo, const QString& pdtNo,
                          const QDate& day = QDate::currentDate());

struct CodeName {
    QString no;
    QString name;
};
QList<CodeName> clients(const QSqlDatabase& db);     // TF_Client: ClientNo, ShortName
QList<CodeName> employees(const QSqlDatabase& db);   // TF_Emp: EmpNo, EmpName

// ---- allocation over the store's batches ----

// A stock row of the settling store with stock on it (base units).
struct PoolRow {
    QString pdtNo;
    QString batchNo;
    double quantity = 0;
    QString abateDate;   // yyyymmdd, '' when unknown
    bool nearExpiry = false;   // within the drug's CYC days: taken in its turn, with a warning
};

// A line to allocate, with the rate of its unit (how many of the unit make one base unit).
struct AllocLine {
    QString pdtNo;
    QString unitName;
    double quantity = 0;   // in the line's unit
    Money price;
    double agio = 100;
    QString batchNo;
    double rate = 1;
};

// One item row of the settled bill.
struct ItemRow {
    QString pdtNo;
    QString unitName;
    QString batchNo;
    double quantity = 0;   // in the unit
    Money price;
    double agio = 100;
    bool operator==(const ItemRow&) const = default;
};

// Pool order: drug, then the order batches leave in (salerule::leavesBefore: expiry date,
// unknown first, near expiry or not, then batch), texts compared by code point so that both
// engines give the same order.
void sortPool(QList<PoolRow>& pool);

// Allocates each line, in order, over the pool (which must be sorted), taking what it takes out
// of the pool so that later lines of the same drug see what is left:
//  1. the batch the line names, as far as it has stock;
//  2. then the drug's other batches in pool order;
//  3. what is still missing goes under the line's own batch (possibly none), whose stock then
//     goes below zero.
// Every quantity is in the line's unit and rounded to six decimals; the item rows of a line add
// up to its quantity. Rows are written only for quantities above zero. Lines must have a valid
// quantity.
QList<ItemRow> allocate(const QList<AllocLine>& lines, QList<PoolRow>& pool);

// What the counter may sell (stock/SaleRule), applied to a store's stock rows of some drugs.
struct SaleCheck {
    salerule::Stops stops;            // the notices standing on the day
    QHash<QString, DrugInfo> drugs;   // the drugs of the lines (their names and CYC days)
    QDate day;

    // Why a line may not be sold: its drug is on a standing notice, or the batch it names is on
    // one or (by the rows' dates) expired. Empty when it may be sold.
    QString refusal(const QString& pdtNo, const QString& batchNo, const QList<PoolRow>& rows) const;
    // The rows allocation may take, sorted: rows with stock, without those of stopped batches and
    // expired ones; those expiring within the drug's CYC days marked near expiry (for the warning;
    // they keep their place in the order).
    QList<PoolRow> sellable(const QList<PoolRow>& rows) const;
    // One warning per batch near expiry that the items take, in the items' order.
    QStringList nearExpiryWarnings(const QList<ItemRow>& items, const QList<PoolRow>& sellable) const;
};

// ---- settlement ----

struct SettleInput {
    QString storeNo;
    QString operAcc;
    PosHeader header;
    QList<PosLine> lines;   // pdtNo, unitName, quantity, price, agio, batchNo are used
    QDate billDate = QDate::currentDate();
};

struct SettleResult {
    QString billNo;
    QList<ItemRow> items;
    QStringList warnings;   // batches near expiry the sale took (SaleCheck::nearExpiryWarnings)
};

// Writes the retail bill in one writing transaction on db: the bill number "零售单" drawn under
// the writer lock, the approved header, the item rows allocated over the store's batches as they
// stand inside the transaction, the cost stamped, the stock taken off through the engine, and the
// lines' trace codes marked sold (a code sold already refuses the whole sale; with the setting
// TS_Setup.TraceForce a drug that needs codes and lacks some refuses it too). A sale of ephedrine
// compounds is refused, naming its lines, when the buyer is not named with a valid ID number or
// it exceeds the limit per sale or per ID and day (ephedrineFindings, inside the transaction).
// A line whose drug, or the batch it names, may not be sold on the bill's day (SaleCheck) refuses
// the whole sale; stopped and expired batches are never allocated, batches near expiry last.
// Throws BusinessError when a rule refuses the sale (nothing is written) and DbError when the
// database fails (rolled back).
SettleResult SettlePos(const QSqlDatabase& db, const SettleInput& in);

// The check of a line as it is entered: the refusal (SaleCheck::refusal), else the warnings for
// the batches near expiry the line would take, and the quantity on hand in the store (base
// units, all batches) with what of it may be sold. A line of no quantity gets the figures and
// the refusal only. Two queries: the store's rows of the drug and its notices.
struct LineCheck {
    QString refusal;
    QStringList warnings;
    double onHand = 0;
    double sellable = 0;   // of onHand, what may be sold on the day (not expired, not stopped)
};
LineCheck checkLine(const QSqlDatabase& db, const QString& storeNo, const DrugInfo& drug, const AllocLine& line,
                    const QDate& day = QDate::currentDate());

// The 库存 figure beside a drug on the sale screen: what may be sold, in base units, and the
// quantity on hand where the two differ ("可售 8 / 共 10 瓶"), else the one quantity ("10 瓶").
// Quantities in the quantity format.
QString stockText(double sellable, double onHand, const QString& unitName);

// A line's values against the column rules of the scratch line table (core/FieldRules), before
// the line is written: a discount of 0 or above 100, a batch number longer than the column and
// the like are refused with the rule's own message instead of failing as a database error.
// Throws BusinessError.
void requireLineColumns(const PosLine& line);

// Fills what the screen would fill for a line given by drug (and optionally unit, price):
// name and specification, the base unit when none is given, the unit's retail price when no
// price is given, and the amount. Throws BusinessError for an unknown drug.
void completeLine(const QSqlDatabase& db, PosLine& line, bool priceGiven);

// Whether any of the drugs is an ephedrine compound (TF_Pdt.Ephedrine): the buyer is registered.
bool needsBuyer(const QSqlDatabase& db, const QStringList& pdtNos);

// Why the sale's ephedrine compounds may not be sold (stock/EphedrineRule): buyer missing or
// with a wrong ID number, over the limit per sale or per ID and day. Empty when they may, or the
// sale has none. drugs: the sale's drugs (DrugInfo of every line).
struct SettleInput;
QStringList ephedrineFindings(const QSqlDatabase& db, const SettleInput& in, const QHash<QString, DrugInfo>& drugs);

// Whether any of the drugs is a prescription drug (TF_Pdt.IsDoctor).
bool needsPrescription(const QSqlDatabase& db, const QStringList& pdtNos);

// ---- payment and discount ----

enum class PayCheck { Ok, NotNumber, TooLittle };
// Tendered text against the amount due: a number, short by less than 0.01.
PayCheck checkTendered(Money due, const QString& tenderedText, Money* tendered = nullptr);
// Tendered minus due, or 0 when the text is not a number.
Money changeFor(Money due, const QString& tenderedText);
// The tendered box accepts digits and one "."; returns the text with anything else dropped.
QString filterTenderedText(const QString& text);

enum class AgioCheck { Ok, NotNumber, OutOfRange };
// A discount rate above 0 up to and including 100.
AgioCheck checkAgio(const QString& text, double* rate = nullptr);

// The right the drug picker's "新增"/"更改" need, as in the back office.
inline constexpr int kPdtRight = 12;
bool canEditDrugs(const QString& rights);   // shows the missing-right message when refused

// ---- messages ----
inline const QString kBadQtyMsg = QStringLiteral("数量不正确！");
inline const QString kBadQtyCaption = QStringLiteral("提醒");
inline const QString kSettleFailedMsg = QStringLiteral("结单时通信失败,请稍后再试!");
inline const QString kRegisterMsg = QStringLiteral("顾客购买的有处方药，请登记处方。");
inline const QString kPayNotNumberMsg = QStringLiteral("收款金额格式错误！请输入数字。");
inline const QString kPayTooLittleMsg = QStringLiteral("收款金额不能少于应收金额。");
inline const QString kAgioNotNumberMsg = QStringLiteral("折扣输入错误,必须输入数值!");
inline const QString kAgioRangeMsg = QStringLiteral("折扣输入错误,折扣必须在0-100之间(包含100)!");
inline const QString kCloseAsk = QStringLiteral("真的关闭POS前台系统吗?");
inline const QString kCloseCaption = QStringLiteral("关闭");
inline const QString kPrintAsk = QStringLiteral("打印小票吗？");
inline const QString kPrintCaption = QStringLiteral("打印");
inline const QString kUnknownDrugMsg = QStringLiteral("药品编号不存在:");
inline const QString kUnknownClientMsg = QStringLiteral("客户不存在: ");
inline const QString kUnknownEmpMsg = QStringLiteral("业务员不存在: ");
inline const QString kUnknownStoreMsg = QStringLiteral("仓库不存在，不能结单!");
inline const QString kRetailBillKind = bills::of(bills::Side::Sell, bills::Role::Counter)->name;   // bills/Catalogue
inline const QString kTraceScannedMsg = QStringLiteral("该追溯码已扫描: ");
inline const QString kTraceUnknownMsg = QStringLiteral("追溯码未入库,请先扫描药品条码再扫追溯码: ");
inline const QString kTraceMissingAsk = QStringLiteral("是否仍然结单?");
inline const QString kBatchExpiredText = QStringLiteral("已过期");
inline const QString kBatchStoppedText = QStringLiteral("已停售");

// Grid layouts of the counter (TS_Custom class numbers): the line grid and the drug picker.
inline constexpr int kPosGridClass = 1001;
inline constexpr int kFindPdtPosClass = 992;

// Slot numbers: the last six characters of "000000" followed by the counter.
QString slotNumber(int counter);

} // namespace pos
