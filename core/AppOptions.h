#pragma once
#include <QString>
#include <QStringList>

// The data folder given on a program's command line (--data DIR or --data=DIR); empty when none.
inline QString dataDirFromArgs(const QStringList& args)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(QLatin1String("--data=")))
            return args[i].mid(7);
    }
    return {};
}
