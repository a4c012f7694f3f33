#pragma once
// The stored column layout of the counter's grids (TS_Custom.Display of a class number): for each
// visible column in display order its field name, "[", its width in pixels and "]".
// The counter's line grid is class 1001, the drug picker's 992.

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace pos {

inline constexpr int kPosGridClass = 1001;
inline constexpr int kFindPdtPosClass = 992;

struct LayoutColumn {
    QString field;
    int width = 0;
    bool operator==(const LayoutColumn&) const = default;
};

// "PdtNo[100]PdtName[200]" -> {PdtNo,100},{PdtName,200}; entries without "[" are skipped.
QList<LayoutColumn> parseLayout(const QString& text);
QString layoutText(const QList<LayoutColumn>& columns);

// The stored text of a class; empty when none is stored.
QString loadLayout(const QSqlDatabase& db, int classNo);
// Stores the text in its own writing transaction (the row is made when missing). Throws DbError.
void saveLayout(const QSqlDatabase& db, int classNo, const QString& text);

} // namespace pos
