#pragma once
// The two sides of the trade: buying from suppliers and selling to customers. Their bills are
// one design with other tables and words; a side description carries what differs, so the
// shared rules, data pieces and windows are written once and read their side's entries.

#include <QString>

// ---- texts both sides show ----
inline const QString kMsgBillNoEmpty = QStringLiteral("单号不能为空!");
inline const QString kMsgEmpEmpty = QStringLiteral("业务员不能为空!");
inline const QString kMsgStoreMissing = QStringLiteral("仓库不存在!");
inline const QString kMsgBillNoDuplicate = QStringLiteral("单号不能重复!");
inline const QString kMsgPdtNoEmpty = QStringLiteral("药品编号不能为空!");
inline const QString kMsgPdtNameEmpty = QStringLiteral("药品名称不能为空!");
inline const QString kMsgQtyNotPositive = QStringLiteral("数量必须大于零!");
inline const QString kMsgPriceNotPositive = QStringLiteral("单价必须大于零!");
inline const QString kMsgAgioRange = QStringLiteral("折扣必须大于0并且少于或等于100!");
inline const QString kMsgNoItems = QStringLiteral("没有药品明细!");

inline const QString kCaptionNotice = QStringLiteral("提示");
inline const QString kCaptionReminder = QStringLiteral("提醒");
inline const QString kMsgSaveBeforeExport = QStringLiteral("请先保存单据，再导出！");
inline const QString kMsgExportFailed = QStringLiteral("创建导出文件失败!");
inline const QString kMsgOverwrite = QStringLiteral("文件已存在, 覆盖它吗?");
inline const QString kMsgCannotOpenFile = QStringLiteral("无法打开外部数据文件!");
inline const QString kMsgAlreadyAudited = QStringLiteral("该单据已经审核!");
inline const QString kMsgNotAudited = QStringLiteral("该单据还没有审核!");

// The exchange file dialogs.
inline const QString kExportDialogTitle = QStringLiteral("指定备份文件");
inline const QString kImportDialogTitle = QStringLiteral("查找备份文件");
inline const QString kExchangeFilter = QStringLiteral("备份文件(*.dbb);;所有文件(*.*)");
inline const QString kExchangeSuffix = QStringLiteral("dbb");

namespace trade {

// One side of the trade: its words. The tables and the party's columns are the side's kinds'
// (bills::Catalogue), copied here for the shared rules that read them.
struct Side {
    bool buying = true;
    QString partyColumn;       // ProviderNo / ClientNo; empty: the bill has no party
    QString partyTable;        // TF_Provider / TF_Client
    QString partyMissing;      // "供应商不存在: " / "客户不存在: ", followed by the code
    QString priceListTable;    // the partner's last prices: TF_PdtPriceProvider / TF_PdtPriceClient; empty: none
    QString unitPriceColumn;   // the default price of a unit in v_Pdt_Unit: BuyPrice / SalePrice2
    QString pickHeader, pickItems;     // receipt / delivery
    QString orderHeader, orderItems;   // purchase order / sales order
    QString backHeader, backItems;     // purchase return / sales return
    int priceRight = 0;        // the price history: 25 / 35
    QString priceCommand;      // the price history's command: "查历史进价" / "查历史售价"
    QString usePickCaption;    // the return's copy command: "引用进货单" / "引用销售单"
    QString noPartyMessage;    // "您没有选择供应商，不能做此操作！" / "您没有选择客户，不能做此操作！"
    QString priceListFailed;   // the approval stands but the partner's price list was not refreshed
    // The order's header captions: its date, the party, the payment term.
    QString orderDateLabel;    // "订货日期：" / "预售日期："
    QString partyLabel;        // "供商名称：" / "客户名称："
    QString termLabel;         // "付款期限：" / "收款期限："
    // The rows' captions of the bill a row was copied from: the order of a receipt (delivery),
    // the receipt (delivery) of a return.
    QString orderNoLabel;      // "订购单编号" / "订销单编号"
    QString pickNoLabel;       // "进货单编号" / "销售单编号"
    QString backKind;          // the return as messages name it: "进货退货单" / "销售退货单"
};

const Side& buySide();
const Side& saleSide();
// The clinic's sale to a patient: no party and no partner price list; a row is priced at its
// unit's retail price (SalePrice1); otherwise the sales side's words.
const Side& clinicSide();

} // namespace trade
