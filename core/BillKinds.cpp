#include "core/BillKinds.h"

#include <QMutex>
#include <deque>

namespace billkinds {

namespace {
QMutex g_mutex;
// A deque keeps the kinds where they are, so a pointer from find() stays valid.
std::deque<Kind>& all()
{
    static std::deque<Kind> kinds;
    return kinds;
}
} // namespace

void add(const Kind& kind)
{
    QMutexLocker lock(&g_mutex);
    for (Kind& k : all()) {
        if (k.name == kind.name) {
            k = kind;
            return;
        }
    }
    all().push_back(kind);
}

const Kind* find(const QString& name)
{
    QMutexLocker lock(&g_mutex);
    const QString n = name.trimmed();
    for (const Kind& k : all())
        if (k.name == n)
            return &k;
    return nullptr;
}

QStringList names()
{
    QMutexLocker lock(&g_mutex);
    QStringList out;
    for (const Kind& k : all())
        out << k.name;
    return out;
}

} // namespace billkinds
