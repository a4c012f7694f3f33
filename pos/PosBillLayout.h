#pragma once
// The receipt layout kept in TS_PosBillSetting: eight page values and eighteen positioned text
// items with their fonts, one row each, identified by FName.
//
// Units. Paper width and the four margins are millimetres. Band heights and the items' positions
// and sizes are screen pixels as the designer shows them at 100 % zoom; they are turned into
// millimetres at kLayoutDpi (96 pixels per inch), the one resolution the designer and every print
// use. Font sizes are points. Colours are stored as Windows colour values (blue in the high byte,
// red in the low byte; negative values name system colours).

#include "core/Money.h"
#include "pos/uPublic_Pos.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace pos {

inline constexpr double kLayoutDpi = 96.0;
inline double pxToMm(double px) { return px * 25.4 / kLayoutDpi; }
inline double mmToPx(double mm) { return mm * kLayoutDpi / 25.4; }

enum class Band { Header, Line, Footer, None };

struct BillItem {
    QString name;        // FName
    QString caption;
    int left = 0, top = 0, width = 0, height = 0;   // pixels inside the band
    int align = 0;       // 0 left, 1 right, anything else centred
    int charset = 134;
    qint64 color = 0;    // Windows colour value
    QString fontName;
    int fontSize = 9;    // points; the stored font height is derived from it
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool operator==(const BillItem&) const = default;
};

struct BillLayout {
    int pageWidth = 0;      // 页宽, mm
    int leftMargin = 0;     // 左边距
    int rightMargin = 0;    // 右边距
    int topMargin = 0;      // 页眉
    int bottomMargin = 0;   // 页脚
    int headerHeight = 0;   // 表头, pixels
    int lineHeight = 0;     // 行高, pixels
    int footerHeight = 0;   // 表尾, pixels
    QList<BillItem> items;  // the eighteen items in itemNames() order

    // The eighteen item names in their fixed order.
    static const QStringList& itemNames();
    // The eight page names in the order they are saved.
    static const QStringList& pageNames();
    static Band bandOf(const QString& itemName);
    static bool isPageName(const QString& name) { return pageNames().contains(name); }

    const BillItem* item(const QString& name) const;
    BillItem* item(const QString& name);

    int pageValue(const QString& name) const;
    // Applies a page box. Width and band heights must stay above 0, margins at 0 or above; a
    // value that breaks that is ignored (false), so a cleared box never reaches the receipt.
    bool setPageValue(const QString& name, int value);

    // Page length in millimetres for a receipt of n lines: margins, the header band, n line
    // bands, the footer band and 2 mm to spare.
    double pageLengthMm(int lines) const;
    double bandHeightMm(Band b) const;

    bool operator==(const BillLayout&) const = default;
};

// Reads the layout; a missing row or a value that is not a number reads as 0, a missing text as
// empty.
BillLayout loadBillLayout(const QSqlDatabase& db);
// Writes every page value and item back in one writing transaction. Throws DbError.
void saveBillLayout(const QSqlDatabase& db, const BillLayout& layout);
// Every FName of the table in table order (the designer's drop-down).
QStringList settingNames(const QSqlDatabase& db);

// Windows colour value <-> 0xAARRGGBB (opaque).
quint32 rgbFromWindowsColor(qint64 value);
qint64 windowsColorFromRgb(quint32 argb);
// The Windows font height of a point size (negative: character height in pixels at 96 dpi).
int windowsFontHeight(int pointSize);

// ---- what a receipt prints ----

struct ReceiptData {
    QString billNo;
    QDateTime printedAt;
    Money due;
    Money tendered;
    QList<PosLine> lines;
};

// Due, tendered, change and due again, "#,##0.00", each padded on the left with blanks to the
// longest of the four, so that they line up on the right.
QStringList receiptAmounts(Money due, Money tendered);
// The goods text of a line: name, specification and batch joined without separators.
QString goodsText(const PosLine& line);
// The caption an item prints with on a receipt (header and footer items).
QString receiptCaption(const BillItem& item, const ReceiptData& data);

// The two sample lines the designer previews with.
QList<PosLine> sampleLines();

// Makes sure the 26 rows exist: each missing row is added with its shipped contents, in one
// writing transaction (so two programs starting at once add each row once). Throws DbError.
void EnsurePosBillSetting(const QSqlDatabase& db);

inline const QString kLayoutSaveFailedMsg = QStringLiteral("保存失败！可能其它用户正在使用数据。");

} // namespace pos
