#pragma once
// The size the user gave each kind of child window, kept per window class in the workstation's
// settings (inf.db, TST_Window), so that a window opens as it was last left.

#include <QSize>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace windowsizes {
// The remembered size of the class; nullopt when none (or the settings cannot be read).
std::optional<QSize> load(const QSqlDatabase& info, const QString& windowClass);
// Remembers it (one writing transaction); a failure is only logged: a size is never worth a message.
void save(const QSqlDatabase& info, const QString& windowClass, const QSize& size);
} // namespace windowsizes
