#pragma once
// The search catalogues of the stock bills ("查找" of the stock-in, stock-out, count and transfer
// windows): entries, free-text columns, the base query and the one date column, as data for the
// advanced search window. Typed text and dates are bound by the search; everything here is a
// constant.

#include "framework/SearchCatalogue.h"

#include <QDate>

SearchCatalogue FindStoreIn(const QDate& today = QDate::currentDate());
SearchCatalogue FindStoreOut(const QDate& today = QDate::currentDate());
SearchCatalogue FindStoreCheck(const QDate& today = QDate::currentDate());
SearchCatalogue FindStoreShift(const QDate& today = QDate::currentDate());
