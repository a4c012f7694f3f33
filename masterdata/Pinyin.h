#pragma once
// Help codes: the upper-case pinyin initials of a name, so that a drug typed in without a help
// code can still be found by one.
//
// Rule: each Han character gives the first letter of its reading; a short table of words and
// characters whose usual reading in drug names differs from the dictionary's first reading comes
// first (重组 -> CZ, 参 -> S, ...). Latin letters and digits are kept as they are, upper-cased
// (full-width forms folded); a "." between two digits is kept (0.25); everything else (blanks,
// brackets, symbols) is dropped. The result is cut to maxLength characters.
//   板蓝根颗粒 -> BLGKL        阿莫西林胶囊 0.25g -> AMXLJN0.25G        人参归脾丸 -> RSGPW

#include <QString>

namespace pinyin {

QString initials(const QString& text, int maxLength = 20);

} // namespace pinyin
