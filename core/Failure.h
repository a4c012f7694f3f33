#pragma once
// How a failure reaches the person: one boundary per entry point (a medictl command, a window
// command, the event loop) turns any exception into the system's message and its cause in words;
// the technical detail (engine text, statement) goes to the log file in the data folder, never
// into a message. Nothing is written by a failed operation: every write is one transaction that
// the failure has rolled back by the time the boundary sees it.

#include <QSqlDatabase>
#include <QString>
#include <exception>
#include <functional>

namespace failure {

// The busy message of both engines: the writer lock was not had within kBusyTimeoutMs.
inline const QString kBusyMsg = QStringLiteral("数据正被其他用户使用,请稍后再试!");
inline constexpr int kBusyTimeoutMs = 15000;
// Shown when a failure has no better words.
inline const QString kFailedMsg = QStringLiteral("操作失败,数据没有保存!");
// Shown when reading (a report, a list) failed for no better known reason: nothing was written.
inline const QString kReadFailedMsg = QStringLiteral("读取数据失败,请稍后再试!");
// A refusal of the log file name: medi.log in the data folder.
inline const QString kLogFileName = QStringLiteral("medi.log");

// The folder of the log file (TdmSys sets it to the data folder; until then nothing is logged
// to a file, only kept from the person).
void setLogFolder(const QString& dir);
QString logPath();
// Appends one line: time, program, where, text (control characters escaped).
void log(const QString& where, const QString& text);
// Sends Qt's warnings (qWarning and the drivers' own) to the log file instead of stderr.
void installLogHandler();

// Sends what a PostgreSQL server says outside any statement (the "FATAL: terminating connection"
// of a connection the server cut, its notices) to the log file instead of standard error, where
// the client library would print it. For any other driver nothing is done.
void routeServerNotices(const QSqlDatabase& db);

// The cause of a database failure in the person's words ("数据库文件已损坏!", the busy message,
// ...), from the engine's detail; empty when it is none of the known ones.
QString causeOf(const QString& detail);

// The text for the person: a BusinessError's own message; for any other failure the known cause,
// else fallback. The detail is logged under where. A DbError raised as kReadFailedMsg (a read
// failed) gets only the causes a read can have (busy, damaged file, lost connection), never
// one that speaks of saving.
QString describe(const std::exception& e, const QString& where, const QString& fallback = kFailedMsg);
// Logs the failure under where and returns its cause in words when it is one of the known ones
// (causeOf of a DbError's detail, or of another exception's text), else an empty text. For callers
// that have a message of their own for everything else (the save's and the approval's conflict
// messages).
QString knownCause(const std::exception& e, const QString& where);
QString describeUnknown(const QString& where, const QString& fallback = kFailedMsg);

// Runs f; an exception of any kind is logged, shown through ShowMsg with the caption "错误", and
// the result is false. True when f returned normally.
bool guard(const QString& where, const std::function<void()>& f, const QString& fallback = kFailedMsg);

} // namespace failure
