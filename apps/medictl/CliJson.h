#pragma once
// The JSON input of medictl's bill and counter commands: one object, read from a file or "-"
// (standard input).

#include <QJsonObject>
#include <QString>

namespace medictl {

inline const QString kJsonNotObject = QStringLiteral("JSON 格式错误: 输入必须是一个对象 {...},不能是数组或单个值");

// The object of the file; false with the message (unreadable file, bad JSON, not an object).
bool readJsonObject(const QString& file, QJsonObject* out, QString* message);

// A misused command: the message (when given) and the command's usage text on standard error;
// returns 2, the exit code of a misused command.
int usageError(const char* usage, const QString& message);

} // namespace medictl
