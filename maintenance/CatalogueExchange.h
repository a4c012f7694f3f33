#pragma once
// The drug catalogue between installations: drug classes, drugs and their units through a .dbb
// exchange file (default "ExDat.dbb"). Export writes them with every price and stock figure at
// zero, under a temporary name renamed on success. Import merges them: classes and drugs matched by
// code regardless of letter case; an existing drug gets only its catalogue fields (never its
// stock figures or prices, nor its base unit while it has stock or bill rows); a new drug starts
// with no stock; units are added per (drug, unit) for the file's drugs only. One transaction.

#include "maintenance/Backup.h"

namespace exchange {

inline const QString kDefaultName = QStringLiteral("ExDat.dbb");
inline const QString kExported = QStringLiteral("数据已成功导出到文件%1中!");
inline const QString kImported = QStringLiteral("文件%1的资料已成功导入到系统中!");
inline const QString kCreateFailed = QStringLiteral("创建导出文件失败!");
inline const QString kOpenFailed = QStringLiteral("无法打开外部数据文件!");
inline const QString kExportFailed = QStringLiteral("导出失败，可能是磁盘空间不够，或者其它用户正使用数据!");
inline const QString kImportFailed = QStringLiteral("导入失败，可能是磁盘空间不够，或者其它用户正使用数据!");

// Right 2. Each returns the success message; failures are BusinessError.
QString Export(const backup::Books& books, const QString& file, const backup::Progress& progress = {});
QString Import(const backup::Books& books, const QString& file, const backup::Progress& progress = {});

} // namespace exchange
