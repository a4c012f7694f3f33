#pragma once
// The search catalogues of the purchase and sales bills: what the bill finders ("查找") and the
// selections of the bills a bill copies from or pays ("引用...") offer, as data for the search
// windows. The sales catalogues are the purchase ones with the customer in place of the
// supplier and the sales words in place of the purchase words: both sides are made here by one
// description that reads the side's words and tables (trade::Side).
//
// Everything a user or the calling bill supplies (the party, the excluded bills, typed text and
// dates) is bound; column expressions and table names are constants of this file.

#include "bills/BillTexts.h"
#include "framework/SearchCatalogue.h"
#include "trade/TradeSide.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace buycat {

enum class BillCat { Order, Pick, Back, Pay, PayPre };

// The finder of a kind of bill (advanced search; confirming moves the bill window there).
SearchCatalogue findCatalogue(const trade::Side& side, BillCat cat, const QDate& today = QDate::currentDate());
// The order selection of a receipt or delivery: the party's approved orders that are not stopped.
SearchCatalogue selectOrder(const trade::Side& side, const QString& party, const QDate& today = QDate::currentDate());
// The receipt (delivery) selection of a return: the party's approved receipts.
SearchCatalogue selectPick(const trade::Side& side, const QString& party, const QDate& today = QDate::currentDate());
// The unpaid receipts (deliveries) of the party for a settlement, tick selection; the bills the
// settlement holds already are left out. Needs the payable views.
SearchCatalogue selectCope(const trade::Side& side, const QString& party, const QStringList& excluded, const Dialect& dialect,
                           const QDate& today = QDate::currentDate());
// The clinic sale finder.
SearchCatalogue findSaleHis(const QDate& today = QDate::currentDate());

// The due date of a receipt or delivery: its date plus its payment term in days.
QString dueDateExpr(const Dialect& dialect, const QString& alias = QStringLiteral("A"));

} // namespace buycat

// The routines by the names the bill windows know them.
SearchCatalogue FindBuyOrder();
SearchCatalogue FindBuyPick();
SearchCatalogue FindBuyBack();
SearchCatalogue FindBuyPay();
SearchCatalogue FindBuyPayPre();
SearchCatalogue SelectBuyOrder(const QString& providerNo);
SearchCatalogue SelectBuyPick(const QString& providerNo);
SearchCatalogue SelectBuyCope(const QString& providerNo, const QStringList& excluded, const Dialect& dialect);
SearchCatalogue FindSaleOrder();
SearchCatalogue FindSalePick();
SearchCatalogue FindSaleBack();
SearchCatalogue FindSalePay();
SearchCatalogue FindSalePayPre();
SearchCatalogue FindSaleHis();
SearchCatalogue SelectSaleOrder(const QString& clientNo);
SearchCatalogue SelectSalePick(const QString& clientNo);
SearchCatalogue SelectSaleCope(const QString& clientNo, const QStringList& excluded, const Dialect& dialect);

