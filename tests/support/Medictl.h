#pragma once
// Running the real command-line program from a test: arguments, standard input, an account whose
// password goes through MEDICTL_PASSWORD, and what came back.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace medi::test {

struct Outcome {
    int code = -1;
    QString out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// program with "--data dataDir" (and "--user user" when given) before args.
inline Outcome runMedictl(const QString& program, const QString& dataDir, const QStringList& args, const QByteArray& input = {},
                          const QString& user = QString(), const QString& pwd = QString(), int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MEDICTL_PASSWORD"));
    if (!user.isEmpty())
        env.insert(QStringLiteral("MEDICTL_PASSWORD"), pwd);
    p.setProcessEnvironment(env);
    QStringList all{QStringLiteral("--data"), dataDir};
    if (!user.isEmpty())
        all << QStringLiteral("--user") << user;
    p.start(program, all + args);
    EXPECT_TRUE(p.waitForStarted());
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(timeoutMs));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace medi::test
