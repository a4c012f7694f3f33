/*
 * Defines the shared run-time globals declared in the header. Both wildcards start as "%" until
 * TdmSys::ProbeWildcards resets them, and the other values start empty.
 */
#include "core/uPublic_Var.h"

QString SqlWildcard = QStringLiteral("%");
QString FilterWildcard = QStringLiteral("%");
QString CurrentOperAcc;
QString CurrentRights;
QString ProductName;
QString MakerName;
QString MakerAddress;
QString MakerPhone;
QString MakerFax;
QString MakerWebSite;
QString CompanyName;
QString CompanyTaxPayNo;
QString CompanyAddr;
QString CompanyPhone;
QString CompanyFax;
QString CompanyBank;
QString CompanyAcc;
QString CurrentStoreNo;
QString QtyFormat;
QString AmtFormat;
