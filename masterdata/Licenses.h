#pragma once
// The licences of suppliers, customers and drugs (TF_License, read and judged by
// stock/LicenseRule): what the 证照 page of their dialogs and `medictl import|list licences`
// write and read. One row per owner and licence kind; the kinds come from the dictionary
// TD_LicenseKind ("证照类别"), to which users add their own.
//
// Every write checks each licence first (the owner exists, the kind is in the dictionary, the
// texts fit, the period runs forwards) and is one writing transaction with a change-log row per
// licence added, changed or removed. Reading or editing an owner's licences needs the owner's
// right (drugs 12, customers 13, suppliers 14) or the quality manager's (GSP, 5).

#include "masterdata/Import.h"
#include "masterdata/MasterKinds.h"
#include "stock/LicenseRule.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace licenses {

// The file's columns in order, and the label each may be given by instead.
QStringList columns();
QString labelOf(const QString& column);

// The owner kinds ("供应商", "客户", "药品") and the right each needs; 0 for an unknown kind.
const QStringList& ownerKinds();
int rightOf(const QString& ownerKind);

// The licence kinds of the dictionary, by code.
QStringList kindNames(const QSqlDatabase& db);

// Why the licence cannot be stored, one message each (empty: it can). The owner's code is
// looked up regardless of letter case; *storedNo (when given) receives it as stored.
QStringList problems(const QSqlDatabase& db, const license::Licence& l, QString* storedNo = nullptr);

// Replaces the owner's licences with these, in one transaction: each checked first, two of the
// same kind refused ("证照类别“营业执照”重复!"). Throws BusinessError with every problem, one a
// line, and writes nothing then; or the save's own failure.
void replace(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo, const QList<license::Licence>& list);

// The state a licence is in on the day, as the 证照 page shows it: "已过期", "未生效",
// "即将到期" (ending within warnDays, that day included), "长期有效" (no end) or "有效".
QString stateOf(const license::Licence& l, const QDate& day, int warnDays);

// A date as a cell or file holds it: yyyy-MM-dd, yyyy/M/d or yyyyMMdd; an empty text is a null
// date; nullopt for anything else.
std::optional<QDate> parseDate(const QString& text);

// The licences belong to their owner: its code stays as it is while it has any (ownerOf gives
// the owner kind of a master kind, empty for kinds without licences), and they go with it.
QString ownerOf(md::Kind kind);
bool hasLicences(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo);
// Deletes the owner's licences inside the caller's transaction, one change-log row each.
void dropOwner(const QSqlDatabase& db, const QString& ownerKind, const QString& ownerNo);

// A file of licences (columns OwnerKind, OwnerNo, LicenseKind, LicenseNo, Issuer, ValidFrom,
// ValidTo, FilePath, Memo, or their labels; dates yyyy-MM-dd or yyyyMMdd), as the other imports:
// the whole file one transaction, every bad line reported by its number and nothing written.
// Without update a licence of a kind the owner already has is refused; with it, that row is
// replaced by the file's.
mdimport::Result importCsv(const QSqlDatabase& db, const QByteArray& content, bool update);

// Every licence the rights let the operator see, as CSV with the column names, by owner kind,
// owner and kind.
QString exportCsv(const QSqlDatabase& db, const QString& rights);

} // namespace licenses
