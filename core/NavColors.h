#pragma once
// The navigation window's colours, kept in the workstation settings (TST_Setup) as Windows colour
// values: blue-green-red byte order (0x00BBGGRR), or a negative value 0x80000000 + n naming
// system colour n (8 is the window text colour). Shared with installations that read the same
// values, so the encoding is kept as it is and converted at the edge.

#include <QSqlDatabase>
#include <QtGlobal>

namespace navcolors {

struct Scheme {
    qint64 background = 0;
    qint64 text = 0;
    qint64 line = 0;
    qint64 classColor = 0;
    bool operator==(const Scheme&) const = default;
};

// 0: the colours in use (BKColor ...); 1 and 2: the preset schemes; 3: the user's scheme.
Scheme read(const QSqlDatabase& info, int scheme = 0);
// Writes the colours in use (0) or the user's scheme (3). Throws DbError.
void write(const QSqlDatabase& info, const Scheme& colors, int scheme = 0);

// Colour values.
inline bool isSystemColor(qint64 value) { return value < 0; }
// The system colour index of a negative value (value & 0xFF, as Windows takes it).
inline int systemColorIndex(qint64 value) { return int(quint32(value) & 0xFF); }
// 0x00RRGGBB from a (non-system) value, and back.
inline quint32 toRgb(qint64 bgr)
{
    const quint32 v = quint32(bgr);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}
inline qint64 fromRgb(quint32 rgb)
{
    return qint64(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
inline qint64 fromRgb(int r, int g, int b) { return qint64(quint32(r & 0xFF) | quint32(g & 0xFF) << 8 | quint32(b & 0xFF) << 16); }

} // namespace navcolors
