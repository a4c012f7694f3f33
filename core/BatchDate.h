#pragma once
// Batch dates (ManuDate, AbateDate): stored as eight-digit yyyymmdd text, compared as text, so
// every path that stores one goes through normalize(). Typed forms taken: yyyymmdd,
// yyyy-mm-dd, yyyy.mm.dd and yyyy/mm/dd (month and day may have one digit when separated),
// with blanks around; an empty text stays empty. Anything else, or a day the calendar does not
// have, is not a date and is refused with message().

#include <QDate>
#include <QString>
#include <optional>

namespace batchdate {

// "2028-10-31", "2028.10.31", "2028/10/31", "20281031" -> "20281031"; "" -> ""; otherwise nullopt.
std::optional<QString> normalize(const QString& typed);
// Already in the stored form (or empty).
bool isStoredForm(const QString& text);
// Whether a column holds a batch date (ManuDate, AbateDate; letter case ignored).
bool isBatchDateColumn(const QString& column);
// The refusal, in the system's words, e.g. for AbateDate "有效期输入错误,请输入日期,如20281031或2028-10-31!"
// (ManuDate: 生产日期; another or no column: 日期).
QString message(const QString& column = QString());
inline const QString kCaption = QStringLiteral("输入错误");

// A date typed into a date field of a record (a bill's 出库日期, a birthday): the same forms as
// the batch dates. An empty text is an empty date (a null QDate); anything else that is no date
// is nullopt, to be refused with fieldMessage().
std::optional<QDate> parseDate(const QString& typed);
// The refusal naming the field by its caption ("出库日期：" -> "出库日期输入错误,请输入日期,如20281031或2028-10-31!");
// an empty caption says 日期.
QString fieldMessage(const QString& caption);

} // namespace batchdate

class QSqlDatabase;

namespace batchdate {
// The schema upgrade's data step (business store, version 2): every stored batch date in another
// accepted form is rewritten as yyyymmdd, in the caller's transaction. Texts that are no date are
// left as they are. Returns the number of rows changed.
int convertStoredRows(const QSqlDatabase& db);
} // namespace batchdate
