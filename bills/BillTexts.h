#pragma once
// The texts every bill of drugs shows the same way: the checks' messages, the approval's notices,
// the exchange file dialogs, the finders' label.

#include <QString>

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

// The finders' free-text label and the tick column of the selections.
inline const QString kBillSearchLabel = QStringLiteral("单据中含");
inline const QString kTickColumn = QStringLiteral("选");
