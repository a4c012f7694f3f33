/*
 * Reads the one JSON object that medictl's commands take, from a named file or from standard input
 * when the name is "-", and reports a misused command with its usage text and exit code 2.
 */
#include "apps/medictl/CliJson.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstdio>

namespace medictl {

// Checks run in order (open, parse, object), and the first failure sets *message and leaves *out
// unchanged.
bool readJsonObject(const QString& file, QJsonObject* out, QString* message)
{
    QFile in;
    bool opened = false;
    if (file == QLatin1String("-")) {
        opened = in.open(stdin, QIODevice::ReadOnly);
    } else {
        in.setFileName(file);
        opened = in.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        *message = file == QLatin1String("-") ? QStringLiteral("无法读取标准输入") : QStringLiteral("无法读取文件: ") + file;
        return false;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &err);
    if (err.error != QJsonParseError::NoError) {
        *message = QStringLiteral("JSON 格式错误: ") + err.errorString() + QStringLiteral(" (位置 ")
            + QString::number(err.offset) + QLatin1Char(')');
        return false;
    }
    if (!doc.isObject()) {
        *message = kJsonNotObject;
        return false;
    }
    *out = doc.object();
    return true;
}

int usageError(const char* usage, const QString& message)
{
    // An empty message prints only the usage text.
    if (!message.isEmpty())
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::fputs(usage, stderr);
    return 2;
}

} // namespace medictl
