#pragma once
// Run-time values shared by both programs, filled during start-up and login.

#include <QString>

extern QString SqlWildcard;      // multi-character wildcard in LIKE patterns
extern QString FilterWildcard;   // the same for in-memory filters

extern QString CurrentOperAcc;   // account of the operator logged in (trimmed)
extern QString CurrentRights;    // that operator's rights string

extern QString ProductName;      // product name and version
extern QString MakerName;
extern QString MakerAddress;
extern QString MakerPhone;
extern QString MakerFax;
extern QString MakerWebSite;

// Company settings and this workstation's store.
extern QString CompanyName;
extern QString CompanyTaxPayNo;
extern QString CompanyAddr;
extern QString CompanyPhone;
extern QString CompanyFax;
extern QString CompanyBank;
extern QString CompanyAcc;
extern QString CurrentStoreNo;
extern QString QtyFormat;        // "#,##0.00", "#,##0" or empty (default formatting)
extern QString AmtFormat;

// The built-in administrator account.
inline const QString kAdminAcc = QStringLiteral("系统管理员");
