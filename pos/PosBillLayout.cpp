/*
 * Maps the receipt layout between the rows of TS_PosBillSetting and a BillLayout, and turns sale
 * data into the text each receipt item prints. The two fixed name lists drive everything: a page
 * name picks the field a row feeds, and an item's position picks its band. loadBillLayout reads
 * every row once, keeps the first per name and converts values leniently; saveBillLayout writes
 * the same fields back by name inside one transaction. Colour and font-height helpers translate
 * between the stored Windows forms and what the designer edits.
 */
#include "pos/PosBillLayout.h"

#include "core/NumberFormat.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "core/YqString.h"

#include <QHash>
#include <cmath>

namespace pos {

namespace {

// A stored number; anything that is not one reads as 0.
qint64 number(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // Values go through text so numeric and string columns convert alike, then round to the
    // nearest integer: "12.6" gives 13, while "abc", NaN or infinity give 0.
    return ok && std::isfinite(d) ? qint64(std::llround(d)) : 0;
}

} // namespace

const QStringList& BillLayout::itemNames()
{
    // The order matters: bandOf splits this list by position and loadBillLayout builds items in
    // it.
    static const QStringList names{
        QStringLiteral("主标题"), QStringLiteral("副标题"), QStringLiteral("单号"),   QStringLiteral("日期"),
        QStringLiteral("顶端网线"), QStringLiteral("明细标题"), QStringLiteral("商品名称"), QStringLiteral("单价"),
        QStringLiteral("数量"),   QStringLiteral("金额"),   QStringLiteral("底部网线"), QStringLiteral("合计"),
        QStringLiteral("收到"),   QStringLiteral("找回"),   QStringLiteral("实收"),   QStringLiteral("欢迎词"),
        QStringLiteral("地址"),   QStringLiteral("电话"),
    };
    return names;
}

const QStringList& BillLayout::pageNames()
{
    // Positions 0 to 7 match the switch cases of pageValue, setPageValue and loadBillLayout, so a
    // name added or moved here must be changed in all three.
    static const QStringList names{
        QStringLiteral("页宽"), QStringLiteral("左边距"), QStringLiteral("右边距"), QStringLiteral("页眉"),
        QStringLiteral("页脚"), QStringLiteral("行高"),   QStringLiteral("表头"),   QStringLiteral("表尾"),
    };
    return names;
}

Band BillLayout::bandOf(const QString& name)
{
    const int i = int(itemNames().indexOf(name));
    if (i < 0)
        return Band::None;
    // Positions 0 to 5 (main title to detail heading) are header items, 6 to 9 (goods name to
    // amount) repeat per line, and total onwards are footer items; a name not in the list is in no
    // band.
    if (i < 6)
        return Band::Header;
    if (i < 10)
        return Band::Line;
    return Band::Footer;
}

const BillItem* BillLayout::item(const QString& name) const
{
    for (const BillItem& it : items)
        if (it.name == name)
            return &it;
    return nullptr;
}

BillItem* BillLayout::item(const QString& name)
{
    for (BillItem& it : items)
        if (it.name == name)
            return &it;
    return nullptr;
}

int BillLayout::pageValue(const QString& name) const
{
    switch (pageNames().indexOf(name)) {
    case 0: return pageWidth;
    case 1: return leftMargin;
    case 2: return rightMargin;
    case 3: return topMargin;
    case 4: return bottomMargin;
    case 5: return lineHeight;
    case 6: return headerHeight;
    case 7: return footerHeight;
    default: return 0;
    }
}

bool BillLayout::setPageValue(const QString& name, int value)
{
    const int i = int(pageNames().indexOf(name));
    if (i < 0 || value < 0)
        return false;
    // Paper width and band heights of 0 would make a receipt nothing can be printed on.
    const bool mustBePositive = i == 0 || i >= 5;
    if (mustBePositive && value == 0)
        return false;
    switch (i) {
    case 0: pageWidth = value; break;
    case 1: leftMargin = value; break;
    case 2: rightMargin = value; break;
    case 3: topMargin = value; break;
    case 4: bottomMargin = value; break;
    case 5: lineHeight = value; break;
    case 6: headerHeight = value; break;
    case 7: footerHeight = value; break;
    }
    return true;
}

double BillLayout::bandHeightMm(Band b) const
{
    switch (b) {
    case Band::Header: return pxToMm(headerHeight);
    case Band::Line: return pxToMm(lineHeight);
    case Band::Footer: return pxToMm(footerHeight);
    default: return 0;
    }
}

double BillLayout::pageLengthMm(int lines) const
{
    // Margins are already millimetres and are added as they are; band heights go through pxToMm.
    // E.g. margins 5 and 5, header 96 px (25.4 mm), three lines of 24 px (19.05 mm), footer 48 px
    // (12.7 mm): 5 + 5 + 25.4 + 19.05 + 12.7 + 2 = 69.15 mm. A negative line count counts as none.
    return topMargin + bottomMargin + bandHeightMm(Band::Header) + bandHeightMm(Band::Line) * std::max(lines, 0)
        + bandHeightMm(Band::Footer) + 2.0;
}

BillLayout loadBillLayout(const QSqlDatabase& db)
{
    BillLayout l;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT FName, FCaption, FValue, FLeft, FTop, FWidth, FHeight, FAlign, FontCharset,"
                                           " FontColor, FontHeight, FontName, FontSize, FontStyleBold, FontStyleItalic,"
                                           " FontStyleUnderline, FontStyleStrikeOut FROM TS_PosBillSetting ORDER BY ID"));
    struct Raw {
        QVariant v[17];
    };
    // Rows are keyed by trimmed name; the 17 values are kept in SELECT order, which the indices
    // below rely on.
    QHash<QString, Raw> rows;
    while (q.next()) {
        const QString name = text(q, 0).trimmed();
        if (rows.contains(name))
            continue;   // the first row of a name counts
        Raw r;
        for (int i = 0; i < 17; ++i)
            r.v[i] = q.value(i);
        rows.insert(name, r);
    }
    for (const QString& p : BillLayout::pageNames()) {
        // A page name with no row sets its field to 0.
        const int v = rows.contains(p) ? int(number(rows[p].v[2])) : 0;
        switch (BillLayout::pageNames().indexOf(p)) {
        case 0: l.pageWidth = v; break;
        case 1: l.leftMargin = v; break;
        case 2: l.rightMargin = v; break;
        case 3: l.topMargin = v; break;
        case 4: l.bottomMargin = v; break;
        case 5: l.lineHeight = v; break;
        case 6: l.headerHeight = v; break;
        case 7: l.footerHeight = v; break;
        }
    }
    for (const QString& n : BillLayout::itemNames()) {
        BillItem it;
        it.name = n;
        if (rows.contains(n)) {
            const Raw& r = rows[n];
            it.caption = r.v[1].isNull() ? QString() : r.v[1].toString();
            it.left = int(number(r.v[3]));
            it.top = int(number(r.v[4]));
            it.width = int(number(r.v[5]));
            it.height = int(number(r.v[6]));
            const int a = int(number(r.v[7]));
            // Alignment is coerced to 0, 1 or 2, as saveBillLayout does too.
            it.align = (a == 0 || a == 1) ? a : 2;
            it.charset = int(number(r.v[8]));
            it.color = number(r.v[9]);
            const int height = int(number(r.v[10]));
            it.fontName = r.v[11].isNull() ? QString() : r.v[11].toString();
            it.fontSize = int(number(r.v[12]));
            // The size decides; a row with only a height gets the size that height stands for.
            if (it.fontSize <= 0 && height != 0)
                it.fontSize = int(std::lround(std::abs(height) * 72.0 / kLayoutDpi));
            it.bold = number(r.v[13]) != 0;
            it.italic = number(r.v[14]) != 0;
            it.underline = number(r.v[15]) != 0;
            it.strikeOut = number(r.v[16]) != 0;
        } else {
            // An item with no row still keeps its name, so the layout holds all eighteen items,
            // but it gets size 0 instead of the default 9; its other fields keep their defaults.
            it.fontSize = 0;
        }
        l.items << it;
    }
    return l;
}

void saveBillLayout(const QSqlDatabase& db, const BillLayout& l)
{
    WriteTransaction tx(db);
    // Only existing rows are updated; a name with no row is written nowhere, and nothing here
    // inserts rows.
    for (const QString& p : BillLayout::pageNames())
        sql::exec(db, QStringLiteral("UPDATE TS_PosBillSetting SET FValue = ? WHERE FName = ?"), {l.pageValue(p), p});
    for (const QString& n : BillLayout::itemNames()) {
        const BillItem* it = l.item(n);
        if (!it)
            continue;
        // The font height is derived from the point size rather than kept separately, so loading
        // and saving agree.
        sql::exec(db,
                  QStringLiteral("UPDATE TS_PosBillSetting SET FCaption = ?, FLeft = ?, FTop = ?, FWidth = ?, FHeight = ?,"
                                 " FAlign = ?, FontCharset = ?, FontColor = ?, FontHeight = ?, FontName = ?, FontSize = ?,"
                                 " FontStyleBold = ?, FontStyleItalic = ?, FontStyleUnderline = ?, FontStyleStrikeOut = ?"
                                 " WHERE FName = ?"),
                  {bindText(it->caption), it->left, it->top, it->width, it->height, (it->align == 0 || it->align == 1) ? it->align : 2,
                   it->charset, it->color, windowsFontHeight(it->fontSize), bindText(it->fontName), it->fontSize, it->bold ? 1 : 0,
                   it->italic ? 1 : 0, it->underline ? 1 : 0, it->strikeOut ? 1 : 0, n});
    }
    // Commit is reached only after every update has run; an exception from any of them skips it.
    tx.commit();
}

QStringList settingNames(const QSqlDatabase& db)
{
    QStringList out;
    // Every row is listed, duplicates and names outside the two fixed lists included.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT FName FROM TS_PosBillSetting ORDER BY ID"));
    while (q.next())
        out << text(q, 0).trimmed();
    return out;
}

quint32 rgbFromWindowsColor(qint64 value)
{
    const quint32 v = quint32(value & 0xFFFFFFFF);
    // Any bit in the high byte marks a special value, told apart by its low byte alone; a negative
    // stored value has those bits set after masking.
    if (v & 0xFF000000u) {
        // A system colour (0x80000000 | index), or "none"/"default": the usual Windows values.
        switch (v & 0xFF) {
        case 5: case 14: return 0xFFFFFFFFu;    // window, highlighted text
        case 15: return 0xFFF0F0F0u;            // button face
        case 13: return 0xFF0078D7u;            // highlight
        case 16: case 17: return 0xFF6D6D6Du;   // shadow, grey text
        default: return 0xFF000000u;            // window text, button text and the rest
        }
    }
    // Otherwise the bytes are swapped into 0xAARRGGBB: 0x0000FF, red in the low byte, gives
    // 0xFFFF0000, opaque red.
    const quint32 r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

qint64 windowsColorFromRgb(quint32 argb)
{
    const quint32 r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Alpha is dropped: 0xFFFF0000 gives 0x0000FF, so a plain colour survives the round trip.
    return qint64((b << 16) | (g << 8) | r);
}

// E.g. 9 points give -lround(9 × 96 / 72) = -12.
int windowsFontHeight(int pointSize) { return -int(std::lround(pointSize * kLayoutDpi / 72.0)); }

QStringList receiptAmounts(Money due, Money tendered)
{
    const QString pattern = QStringLiteral("#,##0.00");
    QStringList out{formatNumber(due.toDouble(), pattern), formatNumber(tendered.toDouble(), pattern),
                    formatNumber((tendered - due).toDouble(), pattern), formatNumber(due.toDouble(), pattern)};
    // For "12.50", "100.00", "87.50", "12.50" the longest has 6 characters, so the other three get
    // one leading blank.
    qsizetype longest = 0;
    for (const QString& s : out)
        longest = std::max(longest, s.size());
    for (QString& s : out)
        s = s.rightJustified(longest, QLatin1Char(' '));
    return out;
}

QString goodsText(const PosLine& line) { return line.pdtName + line.pdtSpec + line.batchNo; }

QString receiptCaption(const BillItem& item, const ReceiptData& data)
{
    // The four amounts are formatted together so they line up; an item other than the six named
    // here prints its caption alone.
    const QStringList amounts = receiptAmounts(data.due, data.tendered);
    if (item.name == QStringLiteral("单号"))
        return item.caption + data.billNo;
    if (item.name == QStringLiteral("日期"))
        return item.caption + data.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (item.name == QStringLiteral("合计"))
        return item.caption + amounts[0];
    if (item.name == QStringLiteral("收到"))
        return item.caption + amounts[1];
    if (item.name == QStringLiteral("找回"))
        return item.caption + amounts[2];
    if (item.name == QStringLiteral("实收"))
        return item.caption + amounts[3];
    return item.caption;
}

QList<PosLine> sampleLines()
{
    PosLine a;
    a.pdtName = QStringLiteral("王老吉冲济");
    a.price = Money::fromString(QStringLiteral("7.80"));
    a.quantity = 1;
    a.amt = Money::fromString(QStringLiteral("7.80"));
    PosLine b;
    b.pdtName = QStringLiteral("特级西洋参");
    b.price = Money::fromString(QStringLiteral("58.00"));
    b.quantity = 10;
    b.amt = Money::fromString(QStringLiteral("58.00"));
    return {a, b};
}

} // namespace pos
