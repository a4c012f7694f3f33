#pragma once
// Operators' rights: the rights string of TS_Oper (position p granted when its character is "1"),
// the lists the rights window shows, and the building of a new string from the ticks.

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

namespace rights {

struct Item {
    int position;
    QString caption;
};

struct Tab {
    QString caption;
    QList<Item> items;
};

// The five lists of the rights window, in order.
const QList<Tab>& tabs();

// Strings written by the rights window are at least this long.
inline constexpr int kMinLength = 200;

// The new rights string: the old one padded with "0" to 200 characters; every listed position
// set to "1" when ticked and "0" when not; every other position keeps its old character.
QString build(const QString& oldRights, const QSet<int>& ticked);

// The listed positions that the string grants.
QSet<int> granted(const QString& rights);

// The position that guards operator management (list, passwords, rights).
inline constexpr int kOperatorsRight = 4;

} // namespace rights
