#pragma once
// TdmBuy: the data of the purchase bills. For the receipt ("进货单") it declares the bill (its
// fields, defaults, follow-up rules, calculated columns, checks, postings and finder) and holds
// what the receipt's own commands do: approval with the withdrawal, use of an order, the bill
// exchange, the stock-status and price-history commands. The window is a thin declaration over
// a session of this bill; the command line and the tests drive the same session without one.

#include "core/Money.h"
#include "framework/BillDef.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>

// The receipt as a kind of bill: its name (bill numbers, command), window class and rights.
inline const QString kBuyPickKind = QStringLiteral("进货单");
inline constexpr int kBuyPickClass = 203;
inline constexpr int kBuyPickRight = 22;      // open and edit receipts
inline constexpr int kBuyPriceRight = 25;     // look at the purchase price history

// Checks of a receipt, shown one per line.
inline const QString kMsgBillNoEmpty = QStringLiteral("单号不能为空!");
inline const QString kMsgBillDateEmpty = QStringLiteral("进货日期不能为空!");
inline const QString kMsgProviderEmpty = QStringLiteral("供商名称不能为空!");
inline const QString kMsgEmpEmpty = QStringLiteral("业务员不能为空!");
inline const QString kMsgStoreEmpty = QStringLiteral("进货仓库不能为空!");
inline const QString kMsgStoreMissing = QStringLiteral("仓库不存在!");
inline const QString kMsgBillNoDuplicate = QStringLiteral("单号不能重复!");
inline const QString kMsgPdtNoEmpty = QStringLiteral("药品编号不能为空!");
inline const QString kMsgPdtNameEmpty = QStringLiteral("药品名称不能为空!");
inline const QString kMsgQtyNotPositive = QStringLiteral("数量必须大于零!");
inline const QString kMsgPriceNotPositive = QStringLiteral("单价必须大于零!");
inline const QString kMsgNoItems = QStringLiteral("没有药品明细!");
inline const QString kMsgAgioRange = QStringLiteral("折扣必须大于0并且少于或等于100!");

inline const QString kCaptionNotice = QStringLiteral("提示");
inline const QString kCaptionReminder = QStringLiteral("提醒");
inline const QString kMsgNoProvider = QStringLiteral("您没有选择供应商，不能做此操作！");
inline const QString kMsgSaveBeforeExport = QStringLiteral("请先保存单据，再导出！");
inline const QString kMsgExportFailed = QStringLiteral("创建导出文件失败!");
inline const QString kMsgOverwrite = QStringLiteral("文件已存在, 覆盖它吗?");
inline const QString kMsgCannotOpenFile = QStringLiteral("无法打开外部数据文件!");
inline const QString kMsgPriceRefreshFailed = QStringLiteral("审核已完成，但供应商价格表未能更新!");
inline const QString kMsgAlreadyAudited = QStringLiteral("该单据已经审核!");
inline const QString kMsgNotAudited = QStringLiteral("该单据还没有审核!");

// The exchange file dialogs.
inline const QString kExportDialogTitle = QStringLiteral("指定备份文件");
inline const QString kImportDialogTitle = QStringLiteral("查找备份文件");
inline const QString kExchangeFilter = QStringLiteral("备份文件(*.dbb);;所有文件(*.*)");
inline const QString kExchangeSuffix = QStringLiteral("dbb");

// A drug as the receipt rows see it.
struct BuyPdt {
    bool found = false;
    QString pdtNo, pdtName, pdtSpec, manufacturer, unitName;
    Money salePrice1, salePrice2;
};

class TdmBuy : public QObject {
    Q_OBJECT
public:
    explicit TdmBuy(const QSqlDatabase& db, QObject* parent = nullptr);
    ~TdmBuy() override;

    QSqlDatabase database() const { return m_db; }

    // ---- the receipt ----
    // The receipt as a bill. Its rules read this module's drug cache and connection, so the
    // module outlives every session made from it.
    BillDef buyPickDef();
    // This module's own receipt session (the command line, tests), made on first use.
    BillSession& buyPick();

    // Opening a session: every receipt and a new one at once (as the window opens); only one
    // stored receipt (false when there is none); or only a new one.
    static void openAll(BillSession& s);
    static bool openBill(BillSession& s, const QString& billNo);
    static void openNew(BillSession& s);

    // Approves or withdraws the approval of the receipt the session shows, as the audit command
    // does (the direction follows the bill's state). With `wanted`, a bill already in that state
    // is refused with a message. Anything but Done means nothing was posted.
    BillAudit::Result audit(BillSession& s, std::optional<bool> wanted = std::nullopt);

    // Whether the shown receipt may be changed now (a bill is shown and it is not approved).
    static bool editable(const BillSession& s);

    // ---- follow-up rules of a row ----
    BuyPdt pdt(const QString& pdtNo);      // by the exact number, cached
    BuyPdt findPdt(const QString& code);   // a number typed in any letter case, blanks trimmed
    // The supplier's last list price of the drug in the unit, else the drug's purchase price in
    // that unit, else 0.
    Money defaultPrice(const QString& pdtNo, const QString& unitName, const QString& providerNo);
    // Manufacture and expiry dates of a batch in a store; empty when it is not in stock there.
    QPair<QString, QString> batchDates(const QString& storeNo, const QString& pdtNo, const QString& batchNo);
    // Forgets the cached drugs (the drug list changed).
    void refreshLookups();

    // ---- calculated values ----
    static Money lineAmount(const RowSet& items, int row);
    static Money total(const RowSet& items);
    // (sale price - discounted price) / discounted price * 100; 0 without a price.
    static double margin(const Money& salePrice, const Money& price, double agio);

    // ---- commands ----
    // The selection of orders to copy from; nullopt when the bill cannot take rows now, or (with
    // the message) when no supplier is chosen.
    std::optional<SearchCatalogue> useOrderCatalogue(BillSession& s);
    // Appends every row of the order to the bill; the order must be approved, not stopped and of
    // the bill's supplier. False when it is not (or the bill cannot take rows).
    bool useOrder(BillSession& s, const QString& orderBillNo);
    // The drug of the current row for the stock view; empty when there is none.
    static QString currentPdtNo(const BillSession& s);
    // The price history needs its own right, from the bill as from the menu; shows the refusal.
    static bool priceHistoryAllowed();
    // Moves to a bill found by the finder, reading the bills again when it is a new one.
    static bool locate(BillSession& s, const QString& billNo);

    // Writes the shown, saved receipt to an exchange file. An empty path is a cancelled dialog.
    // Asks before overwriting a file. Shows the outcome.
    bool exportBill(BillSession& s, const QString& path);
    // Fills a new receipt from an exchange file (not saved: the user reviews and saves). An empty
    // path is a cancelled dialog. Shows the outcome.
    bool importBill(BillSession& s, const QString& path);

    // The exchange template beside the data (made when missing).
    static QString templatePath(const QString& dataDir);
    QString templatePath() const { return m_templatePath; }
    void setTemplatePath(const QString& path) { m_templatePath = path; }

private:
    void itemChanged(RowSet& items, int row, const QString& column);
    void validateHeader(ValidationMessages& m, const RowSet& head);
    void validateItem(ValidationMessages& m, const RowSet& items);
    bool unknownUnits(const QString& billNo);
    void refreshPriceList(const AuditContext& c);

    QSqlDatabase m_db;
    QHash<QString, BuyPdt> m_pdts;
    QString m_templatePath;
    std::unique_ptr<BillSession> m_buyPick;
};
