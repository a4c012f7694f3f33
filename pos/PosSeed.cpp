// The receipt layout a new database starts with: a 58 mm till roll, text in 宋体.

#include "pos/PosBillLayout.h"

#include "core/Sql.h"
#include "core/Transaction.h"

namespace pos {

namespace {

// One page setting: a name and the number stored as its FValue.
struct PageSeed {
    const char* name;
    int value;
};
// Paper width and margins in millimetres, band heights in pixels at 96 dpi.
const PageSeed kPages[] = {
    {"页宽", 58}, {"左边距", 2}, {"右边距", 2}, {"页眉", 2}, {"页脚", 2}, {"表头", 112}, {"行高", 36}, {"表尾", 140},
};

// One printed item: name and caption, position and size in pixels, the FAlign code, the font size
// in points, and bold.
struct ItemSeed {
    const char* name;
    const char* caption;
    int left, top, width, height, align, size;
    bool bold;
};
// 54 mm of print width are 204 pixels.
const ItemSeed kItems[] = {
    {"主标题", "青禾大药房", 0, 0, 204, 24, 2, 12, true},
    {"副标题", "欢迎光临", 0, 24, 204, 16, 2, 9, false},
    {"单号", "单号:", 0, 42, 204, 16, 0, 9, false},
    {"日期", "日期:", 0, 58, 204, 16, 0, 9, false},
    {"顶端网线", "----------------------------------------------", 0, 76, 204, 12, 0, 9, false},
    {"明细标题", "品名/单价/数量/金额", 0, 92, 204, 16, 0, 9, false},
    {"商品名称", "商品", 0, 2, 204, 16, 0, 9, false},
    {"单价", "单价", 0, 18, 68, 16, 1, 9, false},
    {"数量", "数量", 68, 18, 68, 16, 1, 9, false},
    {"金额", "金额", 136, 18, 68, 16, 1, 9, false},
    {"底部网线", "----------------------------------------------", 0, 0, 204, 12, 0, 9, false},
    {"合计", "合计:", 0, 14, 204, 16, 0, 9, false},
    {"收到", "收到:", 0, 30, 204, 16, 0, 9, false},
    {"找回", "找回:", 0, 46, 204, 16, 0, 9, false},
    {"实收", "实收:", 0, 62, 204, 16, 0, 9, false},
    {"欢迎词", "谢谢惠顾,欢迎再来!", 0, 82, 204, 16, 2, 9, false},
    {"地址", "地址:", 0, 100, 204, 16, 0, 9, false},
    {"电话", "电话:", 0, 118, 204, 16, 0, 9, false},
};

} // namespace

// Inserts each page setting and item whose name is not yet in TS_PosBillSetting, all in one
// transaction. Running it again on a seeded database inserts nothing and leaves edited rows as
// they are.
void EnsurePosBillSetting(const QSqlDatabase& db)
{
    WriteTransaction tx(db);
    QStringList have;
    {
        // Existing names are read once, before any insert. Seeds are not added to have, so the
        // names across kPages and kItems must stay distinct, which they are.
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT FName FROM TS_PosBillSetting"));
        while (q.next())
            have << q.value(0).toString().trimmed();
    }
    for (const PageSeed& p : kPages) {
        const QString name = QString::fromUtf8(p.name);
        if (have.contains(name))
            continue;
        sql::exec(db, QStringLiteral("INSERT INTO TS_PosBillSetting (FName, FCaption, FValue) VALUES (?, '', ?)"), {name, p.value});
    }
    for (const ItemSeed& s : kItems) {
        const QString name = QString::fromUtf8(s.name);
        if (have.contains(name))
            continue;
        // Every item gets the same fixed charset, colour, pitch and style values. FontHeight is
        // derived from the point size through windowsFontHeight, and FontSize keeps the points.
        sql::exec(db,
                  QStringLiteral("INSERT INTO TS_PosBillSetting (FName, FCaption, FValue, FLeft, FTop, FWidth, FHeight, FAlign,"
                                 " FontCharset, FontColor, FontHeight, FontName, FontPitch, FontSize, FontStyleBold,"
                                 " FontStyleItalic, FontStyleUnderline, FontStyleStrikeOut)"
                                 " VALUES (?, ?, 0, ?, ?, ?, ?, ?, 134, 0, ?, ?, 0, ?, ?, 0, 0, 0)"),
                  {name, QString::fromUtf8(s.caption), s.left, s.top, s.width, s.height, s.align, windowsFontHeight(s.size),
                   QStringLiteral("宋体"), s.size, s.bold ? 1 : 0});
    }
    tx.commit();
}

} // namespace pos
