#pragma once
// The JSON input of medictl's bill and counter commands: one object, read from a file or "-"
// (standard input).

#include <QJsonObject>
#include <QString>

namespace medictl {

inline const QString kJsonNotObject = QStringLiteral("JSON 格式错误: 输入必须是一个对象 {...},不能是数组或单个值");

// The object of the file; false with the message (unreadable file, bad JSON, not an object).
bool readJsonObject(const QString& file, QJsonObject* out, QString* message);

} // namespace medictl
