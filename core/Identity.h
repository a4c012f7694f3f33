#pragma once
// The product and maker texts shown on the cover, the main window caption, the navigation window
// and the About window. They are compiled in encoded (TZtEncrypt, built-in key set) and decoded
// when the main window is created.

#include <QString>

namespace identity {

// Decodes the texts into ProductName, MakerName, MakerAddress, MakerPhone, MakerFax and
// MakerWebSite. ProductName is the product name followed by the version text "7.0".
void load();

// The caption of the back office's main window: ProductName + "(操作员：" + CurrentOperAcc + ")".
QString mainCaption();

// The program titles.
inline const QString kLedgerTitle = QStringLiteral("青禾药品购销管理系统");
inline const QString kCounterTitle = QStringLiteral("青禾POS前台系统");
inline const QString kVersionText = QStringLiteral("7.0");

} // namespace identity
