#pragma once
// The session globals of a test: kept and put back, and rights strings with positions missing.

#include "core/MessageSink.h"
#include "core/uPublic_Var.h"

#include <QMutex>
#include <QStringList>

#include <QString>
#include <initializer_list>

namespace medi::test {

// Keeps the session globals a test changes and puts them back.
struct SessionGlobals {
    QString oper = CurrentOperAcc, rights = CurrentRights, store = CurrentStoreNo;
    ~SessionGlobals()
    {
        CurrentOperAcc = oper;
        CurrentRights = rights;
        CurrentStoreNo = store;
    }
};

// Every right but the listed positions.
inline QString rightsWithout(std::initializer_list<int> missing)
{
    QString r(250, QLatin1Char('1'));
    for (int p : missing)
        r[p - 1] = QLatin1Char('0');
    return r;
}

// A sink several threads may show through; keeps the texts, answers questions with their default.
class SharedSink : public MessageSink {
public:
    void show(const QString& text, const QString&, MsgIcon) override
    {
        QMutexLocker l(&m);
        texts << text;
    }
    bool ask(const QString&, const QString&, bool defaultNo) override { return !defaultNo; }
    QMutex m;
    QStringList texts;
};

} // namespace medi::test
