#pragma once
// The one rule for what a stored column may hold, whichever path writes it (a window, medictl,
// an import, an exchange file, the counter): numbers finite and inside the range of their kind,
// texts within the column's width and free of control characters. Each refusal is a message in
// the system's own words, naming the column by its Chinese caption where one is known.
//
// Ranges (documented in ARCHITECTURE.md, "Numbers"):
//   quantities (Quantity, StockQty, UpperLimit, LowerLimit)   -1e9 .. 1e9, six decimals
//   prices (Price, BuyPrice, SalePrice1-4, GSP_JobPrice)        0 .. 1e9, four decimals
//   costs (Cost)                                              -1e9 .. 1e9, four decimals
//   amounts (Amount, Amt, PaySum, BillAmt, ...)               -1e12 .. 1e12, four decimals
//   unit rates (Rate)                                         1e-6 .. 1e6
//   discount rates (Agio)                                     0.01 .. 100
//   terms in days (GatheringTerm, CYC, GSP_Validity)          0 .. 3650, whole
//   flags (IsAudit, IsPaid, IsStop, IsDoctor, ...)            0 or 1
//   age (Old)                                                 0 .. 150, whole
//   other whole numbers                                       the range of their column type

#include "schema/SchemaDef.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace fieldrules {

inline constexpr double kMaxQuantity = 1e9;
inline constexpr double kMaxPrice = 1e9;
inline constexpr double kMaxAmount = 1e12;
inline constexpr double kMinRate = 1e-6;
inline constexpr double kMaxRate = 1e6;
// The smallest discount rate: a percent to two decimals. Anything above 0 and below it is no
// discount anyone gives; it would sell the goods for next to nothing.
inline constexpr double kMinAgio = 0.01;
inline constexpr double kMaxAgio = 100;
inline constexpr int kMaxTerm = 3650;
inline constexpr int kMaxAge = 150;

enum class NumberKind { None, Quantity, Price, Cost, Amount, Rate, Agio, Term, Flag, Age, Integer };

// The kind of a numeric column by its name and type; None for texts and dates.
NumberKind kindOf(const QString& column, schema::ColType type);

// The Chinese caption of a column where the system has one ("Memo" -> "备注"), else the name.
QString caption(const QString& column);

// Whether a value is a number of the column (not a flag given as true/false, not a text that is
// no number, finite) and inside its kind's range. Empty when it is; else the message.
// label: the caption to use in the message (empty: caption(column)).
std::optional<QString> checkNumber(const QString& column, schema::ColType type, const QVariant& value,
                                   const QString& label = QString());

// Whether a text fits the column: at most width characters (code points, as both engines count
// them; 0 = no limit) and no control characters (NUL, the C0 and C1 controls, DEL; line breaks
// and tabs are allowed where multiLine is set, which checkColumn sets for every stored text).
std::optional<QString> checkText(const QString& column, const QString& value, int width, bool multiLine,
                                 const QString& label = QString());

// A whole column of the schema: numbers through checkNumber, texts through checkText with the
// schema's width. Empty when the value may be stored.
std::optional<QString> checkColumn(const schema::Column& column, const QVariant& value, const QString& label = QString());

// Whether a discount rate may be stored: kMinAgio .. kMaxAgio, finite. Every path that takes a
// rate (the row rules, the bills' checks, the counter) asks this one question.
bool agioInRange(double agio);

// Control characters in a text (see checkText).
bool hasControlCharacters(const QString& text, bool multiLine);

// Throws BusinessError with the message when checkColumn refuses; the table and column come from
// the schema (an unknown column is not checked).
void requireColumn(const QString& table, const QString& column, const QVariant& value, const QString& label = QString());

} // namespace fieldrules
