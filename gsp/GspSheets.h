#pragma once
// The quality sheets on the print engine: the forms printed one per row of a quality list or per
// register record, and the return notice with its total.
//
// A sheet reads its row as a map of field names (the list's query fields, or the register's
// columns with their calculated fields); values are shown as the windows show them.

#include "core/Money.h"
#include "gsp/GspRegisters.h"
#include "printing/PrintDoc.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace gsp {

enum class Sheet {
    QualityAccept,   // "药品质量验收单", one per purchase receipt line
    SaleBack,        // "销售退回商品单", one per sales return line
    OutCheck,        // "商品出库复核单", one per delivery line
    ReturnNotice,    // "退货通知单", one per supplier (PartyNo), its lines and total
};

QString sheetTitle(Sheet s);
std::optional<Sheet> sheetOfTitle(const QString& title);

// The sheets over a list's rows (fields of the quality lists' bill query: BillDate, FullName,
// PdtNo, PdtName, ..., NetPrice, PartyNo, EmpName, Memo). company heads every sheet.
printing::Document listSheets(Sheet s, const QList<QVariantMap>& rows, const QString& company);

// The return notice's total: Quantity × NetPrice summed in money over the rows.
Money returnTotal(const QList<QVariantMap>& rows);
// Its line: "合计金额：￥ " and the total in capital-amount words.
QString returnTotalLine(Money total);

// The register's print over its records, in the set's order: one stop-sale notice or one
// write-off approval per record; the maintenance checks as one list.
printing::Document registerDocument(const QSqlDatabase& db, Register r, const RowSet& records, const QString& company);
// The records of a set as maps (stored and calculated fields; employees' names as EmpName_Done,
// EmpName_QC).
QList<QVariantMap> registerRows(const QSqlDatabase& db, const RowSet& records);

// "温湿度记录表": one page per storage area of the store (every store's when storeNo is empty) for
// the month: per day the morning and the afternoon reading (time, temperature, humidity, measures,
// recorder), the area's ranges in the heading. No area: no page.
QString temperatureSheetTitle();
printing::Document temperatureSheet(const QSqlDatabase& db, const QString& storeNo, int year, int month, const QString& company);

} // namespace gsp
