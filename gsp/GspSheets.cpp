/*
 * Lays out the quality sheets as print pages measured in millimetres: the per-row forms of the
 * quality lists and registers, the per-supplier return notice, and the monthly temperature and
 * humidity record of each storage area. Most forms go through drawForm. It takes Lines of Cells,
 * where each cell names a field of the row map or carries fixed text, and splits the fixed width
 * by cell spans. Values pass through shown, so they read as they do on screen. listSheets and
 * registerDocument produce one page per row, with two exceptions: the return notice groups rows by
 * supplier and splits them across pages, and the stock check register becomes a grid list.
 */
#include "gsp/GspSheets.h"

#include "core/NumberFormat.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "core/YqMath.h"
#include "core/CodeLookup.h"
#include "gsp/TempReadings.h"
#include "framework/FieldDef.h"
#include "printing/GridPrint.h"

#include <QDateTime>
#include <QHash>

namespace gsp {

namespace {

using printing::Document;
using printing::Face;
using printing::Font;
using printing::Page;
using printing::PagePen;

// A sheet's paper: half an A4 sheet across; the return notice and the lists take A4.
const QSizeF kSheetPaper(210, 148.5);
// The return notices and the temperature record use full A4 portrait pages.
const QSizeF kA4(210, 297);
// The 12 mm left margin and the 186 mm width leave 12 mm on each side of the 210 mm paper (12 +
// 186 + 12 = 210).
constexpr double kLeft = 12;
constexpr double kWidth = 186;

const Font kTitleFont{Face::Kai, 21, true};
const Font kTextFont{Face::Song, 12, false};
const Font kLabelFont{Face::Song, 12, true};

// Only these exact, case-sensitive field names get the quantity or amount format; every other
// field, including a misspelt one, shows plain.
FieldFormat formatOfField(const QString& field)
{
    if (field == QLatin1String("Quantity"))
        return FieldFormat::Quantity;
    if (field == QLatin1String("Price") || field == QLatin1String("NetPrice") || field == QLatin1String("Amt"))
        return FieldFormat::Amount;
    return FieldFormat::Plain;
}

// A value as the windows show it; a stored midnight shows as its day.
QString shown(const QVariantMap& row, const QString& field)
{
    const QVariant v = sql::value(row, field);
    // Only string values are trimmed here; every other type goes through FieldDef::display with
    // the field's format.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        // A 19-character text ending in a zero time keeps its first 10 characters, the date part;
        // any other string shows unchanged.
        return t.size() == 19 && t.endsWith(QLatin1String(" 00:00:00")) ? t.left(10) : t;
    }
    FieldDef f;
    f.format = formatOfField(field);
    return f.display(v);
}

// One label box and one value box of a form line; span weighs the cell's share of the line width
// against its siblings.
struct Cell {
    QString label;
    QString field;   // the row's field; empty: the value is `text`
    int span = 1;
    QString text;
};
struct Line {
    QList<Cell> cells;
    // Lines taller than 9 mm get their value top-aligned rather than centred (see drawForm).
    double height = 8.5;
};

// Title, the heading line (left and right), a ruled table of label and value cells, the
// signature captions under it.
void drawForm(Page& page, const QString& title, const QString& headLeft, const QString& headRight, const QList<Line>& lines,
              const QVariantMap& row, const QStringList& signatures)
{
    PagePen pen(page);
    pen.text(kLeft, 8, kWidth, 10, title, kTitleFont, Qt::AlignCenter);
    pen.text(kLeft, 20, kWidth / 2, 6, headLeft, kTextFont, Qt::AlignLeft | Qt::AlignVCenter);
    pen.text(kLeft + kWidth / 2, 20, kWidth / 2, 6, headRight, kTextFont, Qt::AlignRight | Qt::AlignVCenter);
    // The ruled table starts at 27 mm, just under the heading line drawn at 20 to 26 mm.
    double y = 27;
    for (const Line& l : lines) {
        int spans = 0;
        for (const Cell& c : l.cells)
            spans += c.span;
        double x = kLeft;
        for (const Cell& c : l.cells) {
            // The width is proportional to span. For a line with spans 2 and 1, spans is 3, so the
            // cells get 186 × 2 / 3 = 124 mm and 62 mm.
            const double w = kWidth * c.span / spans;
            // The label takes 42% of the cell, capped at 30 mm. A 62 mm cell gets a 26.04 mm
            // label; a 124 mm cell would get 52.08 mm and is capped at 30.
            const double lw = qMin(30.0, w * 0.42);
            pen.box(x, y, lw, l.height);
            pen.box(x + lw, y, w - lw, l.height);
            pen.text(x + 1, y, lw - 2, l.height, c.label, kLabelFont, Qt::AlignCenter);
            const QString value = c.field.isEmpty() ? c.text : shown(row, c.field);
            // The value is inset 1.5 mm from its box and wraps. The taller memo and opinion lines
            // (11 to 14 mm) align to the top, so several wrapped lines fit.
            pen.text(x + lw + 1.5, y + 0.5, w - lw - 3, l.height - 1, value, kTextFont,
                     Qt::AlignLeft | (l.height > 9 ? Qt::AlignTop : Qt::AlignVCenter) | Qt::TextWordWrap);
            x += w;
        }
        y += l.height;
    }
    // qMax keeps the division defined when there are no signatures, in which case the loop below
    // draws nothing. Three signatures get 62 mm each, placed 4 mm under the last line.
    const double sw = kWidth / qMax<qsizetype>(1, signatures.size());
    for (int i = 0; i < signatures.size(); ++i)
        pen.text(kLeft + i * sw, y + 4, sw, 7, signatures[i], kTextFont, Qt::AlignLeft | Qt::AlignVCenter);
}

// Builds a cell whose field name is taken as Latin-1; every field name passed in is plain ASCII.
Cell c(const char* label, const char* field, int span = 1) { return {S(label), QString::fromLatin1(field), span, {}}; }
Line line(QList<Cell> cells, double height = 8.5) { return {std::move(cells), height}; }

QString dateOf(const QVariantMap& row) { return shown(row, QStringLiteral("BillDate")); }
// With no field, only the caption is returned and row is not read.
QString sign(const char* caption, const QVariantMap& row = {}, const char* field = nullptr)
{
    return S(caption) + (field ? shown(row, QString::fromLatin1(field)) : QString());
}

// One per row: the three line sheets of the lists.
void lineSheet(Document& doc, Sheet s, const QVariantMap& r, const QString& company)
{
    Page page;
    // Each of these sheets carries exactly one list row.
    page.itemRows = 1;
    const QString unit = S("单位：") + company;
    switch (s) {
    case Sheet::QualityAccept:
        drawForm(page, sheetTitle(s), unit, S("到货日期：") + dateOf(r),
                 {line({c("供货单位", "FullName", 2), c("药品编号", "PdtNo")}),
                  line({c("品名", "PdtName", 2), c("规格", "PdtSpec")}),
                  line({c("剂型", "PdtType"), c("单位", "UnitName"), c("数量", "Quantity")}),
                  line({c("生产企业", "Manufacturer", 2), c("生产批号", "BatchNo")}),
                  line({c("批准文号", "GSP_Ratify", 2), c("有效期", "AbateDate")}),
                  line({c("注册商标", "GSP_Brand"), c("合格证", "GSP_Attestation"), c("外观质量", "GSP_QC")}),
                  line({c("包装质量", "GSP_Pack"), c("验收结论", "GSP_Conclusion", 2)}),
                  line({c("备注", "Memo")}, 12)},
                 r, {sign("验收员：", r, "EmpName"), sign("质管员："), sign("保管员：")});
        break;
    case Sheet::SaleBack:
        drawForm(page, sheetTitle(s), unit, S("日期：") + dateOf(r),
                 {line({c("退货单位", "FullName", 2), c("药品编号", "PdtNo")}),
                  line({c("药品名称", "PdtName", 2), c("规格", "PdtSpec")}),
                  line({c("单位", "UnitName"), c("数量", "Quantity"), c("生产批号", "BatchNo")}),
                  line({c("生产企业", "Manufacturer")}),
                  line({c("退货原因", "Memo")}, 14),
                  line({c("处理结果", "Result")}, 14)},
                 r, {sign("经办人：", r, "EmpName"), sign("验收员："), sign("质管员：")});
        break;
    case Sheet::OutCheck:
        drawForm(page, sheetTitle(s), unit, S("发货日期：") + dateOf(r),
                 {line({c("购货单位", "FullName", 2), c("药品编号", "PdtNo")}),
                  line({c("药品名称", "PdtName", 2), c("规格", "PdtSpec")}),
                  line({c("单位", "UnitName"), c("数量", "Quantity"), c("生产批号", "BatchNo")}),
                  line({c("生产企业", "Manufacturer", 2), c("质量情况", "GSP_QC")}),
                  line({c("备注", "Memo")}, 12)},
                 r, {sign("发货人：", r, "EmpName"), sign("复核人："), sign("质管员：")});
        break;
    // listSheets sends the return notice to returnNotice instead, so this case draws nothing.
    case Sheet::ReturnNotice: break;
    }
    // The page is appended after the switch, so every call adds exactly one page.
    doc.pages << page;
}

// The return notice of one supplier: its lines under column headings, the total, signatures.
void returnNotice(Document& doc, const QString& supplier, const QList<QVariantMap>& rows, const QString& company)
{
    struct Col {
        const char* title;
        const char* field;
        double mm;
        int align;
    };
    const int right = Qt::AlignRight | Qt::AlignVCenter, left = Qt::AlignLeft | Qt::AlignVCenter;
    // The column widths add up to 186 mm, the full kWidth, so the ruled table spans the page
    // exactly.
    const Col cols[] = {{"退货日期", "BillDate", 20, left}, {"药品编号", "PdtNo", 18, left}, {"药品名称", "PdtName", 34, left},
                        {"规格", "PdtSpec", 20, left},     {"单位", "UnitName", 10, left}, {"数量", "Quantity", 16, right},
                        {"单价", "NetPrice", 16, right},   {"金额", "Amt", 18, right},    {"生产批号", "BatchNo", 16, left},
                        {"退货原因", "Memo", 18, left}};
    // 30 rows of 7 mm below the heading end at 255 mm, which leaves room on A4 for the total line
    // and the signatures.
    constexpr int kRowsPerPage = 30;
    constexpr double kRowH = 7;
    // The total is taken over all of this supplier's rows before paging, because only the last
    // page prints it.
    const Money total = returnTotal(rows);
    int done = 0;
    // A do-while always emits at least one page. With an empty list, done equals size at once, so
    // that single page gets the heading and a zero total.
    do {
        Page page;
        PagePen pen(page);
        pen.text(kLeft, 10, kWidth, 10, sheetTitle(Sheet::ReturnNotice), kTitleFont, Qt::AlignCenter);
        pen.text(kLeft, 23, kWidth, 6, S("单位：") + company, kTextFont, left);
        pen.text(kLeft, 30, kWidth * 0.7, 6, S("供货单位：") + supplier, kTextFont, left);
        // The page number counts every page already in the document, so a later supplier's notice
        // continues the numbering of the earlier ones.
        pen.text(kLeft + kWidth * 0.7, 30, kWidth * 0.3, 6, S("第%1页").arg(doc.pages.size() + 1), kTextFont, right);
        double y = 38;
        double x = kLeft;
        for (const Col& col : cols) {
            pen.box(x, y, col.mm, kRowH);
            pen.text(x, y, col.mm, kRowH, S(col.title), kLabelFont, Qt::AlignCenter);
            x += col.mm;
        }
        y += kRowH;
        // Clamps the page's slice. For example, 65 rows print as 30, 30 and 5 rows, and the total
        // appears under the third page.
        const int end = qMin(int(rows.size()), done + kRowsPerPage);
        for (; done < end; ++done) {
            // The row is copied so that Amt can be added. It comes from the same lineAmount call
            // as returnTotal, so the printed amounts add up to the printed total.
            QVariantMap r = rows[done];
            r.insert(QStringLiteral("Amt"),
                     lineAmount(sql::value(r, QStringLiteral("Quantity")).toDouble(), sql::value(r, QStringLiteral("NetPrice")), 100)
                         .toDouble());
            x = kLeft;
            for (const Col& col : cols) {
                pen.box(x, y, col.mm, kRowH);
                pen.text(x + 1, y, col.mm - 2, kRowH, shown(r, QString::fromLatin1(col.field)), kTextFont, col.align);
                x += col.mm;
            }
            y += kRowH;
            ++page.itemRows;
        }
        // The total and signatures go only under the page that prints the last row.
        if (done == rows.size()) {
            pen.box(kLeft, y, kWidth, kRowH + 1);
            pen.text(kLeft + 2, y, kWidth * 0.7, kRowH + 1, returnTotalLine(total), kLabelFont, left);
            pen.text(kLeft + kWidth * 0.7, y, kWidth * 0.3 - 2, kRowH + 1, formatNumber(total.toDouble(), QStringLiteral("#,##0.00")),
                     kLabelFont, right);
            y += kRowH + 6;
            // Four signature captions, each in a quarter of the width (46.5 mm).
            const QStringList signs{S("经办人："), S("质管员："), S("仓管员："), S("供货单位签收：")};
            for (int i = 0; i < signs.size(); ++i)
                pen.text(kLeft + i * kWidth / 4, y, kWidth / 4, 7, signs[i], kTextFont, left);
        }
        doc.pages << page;
    } while (done < rows.size());
}

} // namespace

// The title names each sheet in print and in the document name; sheetOfTitle maps it back.
QString sheetTitle(Sheet s)
{
    switch (s) {
    case Sheet::QualityAccept: return S("药品质量验收单");
    case Sheet::SaleBack: return S("销售退回商品单");
    case Sheet::OutCheck: return S("商品出库复核单");
    case Sheet::ReturnNotice: return S("退货通知单");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

// Looks for an exact, case-sensitive match of the title text; any other text gives nullopt.
std::optional<Sheet> sheetOfTitle(const QString& title)
{
    for (Sheet s : {Sheet::QualityAccept, Sheet::SaleBack, Sheet::OutCheck, Sheet::ReturnNotice})
        if (sheetTitle(s) == title)
            return s;
    return std::nullopt;
}

// Each row's Quantity and NetPrice go through lineAmount and are summed in Money. returnNotice
// computes each printed row's Amt the same way.
Money returnTotal(const QList<QVariantMap>& rows)
{
    Money total;
    for (const QVariantMap& r : rows)
        total += lineAmount(sql::value(r, QStringLiteral("Quantity")).toDouble(), sql::value(r, QStringLiteral("NetPrice")), 100);
    return total;
}

QString returnTotalLine(Money total)
{
    // A zero total uses its fixed words instead of MoneyToChinese.
    return S("合计金额：￥ ") + (total.raw() == 0 ? S("零元整") : TYqMath::MoneyToChinese(total));
}

Document listSheets(Sheet s, const QList<QVariantMap>& rows, const QString& company)
{
    Document doc;
    doc.name = sheetTitle(s);
    // The three line sheets print one half-A4 page per row, in the order given.
    if (s != Sheet::ReturnNotice) {
        doc.paperMm = kSheetPaper;
        for (const QVariantMap& r : rows)
            lineSheet(doc, s, r, company);
        return doc;
    }
    // A notice goes to one supplier (PartyNo): the rows of each, in the order they first appear.
    doc.paperMm = kA4;
    QStringList suppliers;
    QHash<QString, QList<QVariantMap>> bySupplier;
    for (const QVariantMap& r : rows) {
        // The key is trimmed and upper-cased, so codes that differ only in case or surrounding
        // spaces share one notice.
        const QString key = sql::value(r, QStringLiteral("PartyNo")).toString().trimmed().toUpper();
        // suppliers keeps the order of first appearance, because iterating the QHash would give an
        // arbitrary order.
        if (!bySupplier.contains(key))
            suppliers << key;
        bySupplier[key] << r;
    }
    for (const QString& key : std::as_const(suppliers)) {
        const QList<QVariantMap>& of = bySupplier[key];
        // The supplier name printed on the notice is the FullName of the group's first row.
        returnNotice(doc, sql::value(of.first(), QStringLiteral("FullName")).toString(), of, company);
    }
    return doc;
}

QList<QVariantMap> registerRows(const QSqlDatabase& db, const RowSet& records)
{
    QHash<QString, QString> emps;
    // Names are looked up only when the set has an EmpNo_Done column; both the Done and QC names
    // are then filled.
    const bool withEmps = records.indexOf(QStringLiteral("EmpNo_Done")) >= 0;
    if (withEmps) {
        // Employee codes are keyed trimmed and upper-cased, matching how the record codes are
        // normalised below.
        const QList<QVariantMap> list = sql::rows(db, QStringLiteral("SELECT EmpNo, EmpName FROM TF_Emp"));
        for (const QVariantMap& e : list)
            emps.insert(sql::value(e, QStringLiteral("EmpNo")).toString().trimmed().toUpper(),
                        sql::value(e, QStringLiteral("EmpName")).toString());
    }
    QList<QVariantMap> out;
    for (int row = 0; row < records.count(); ++row) {
        QVariantMap m;
        // Every column of the set is copied under its own name.
        for (int col = 0; col < records.columnCount(); ++col)
            m.insert(records.columnName(col), records.value(row, col));
        if (withEmps)
            for (const char* c : {"Done", "QC"}) {
                const QString code = m.value(QStringLiteral("EmpNo_") + QString::fromLatin1(c)).toString().trimmed().toUpper();
                // A code with no matching employee gets an empty name, because QHash::value
                // returns a default-constructed QString.
                m.insert(QStringLiteral("EmpName_") + QString::fromLatin1(c), emps.value(code));
            }
        out << m;
    }
    return out;
}

Document registerDocument(const QSqlDatabase& db, Register r, const RowSet& records, const QString& company)
{
    const QList<QVariantMap> rows = registerRows(db, records);
    const RegisterInfo& k = info(r);
    // The stock-check register prints as one grid list built from the register's list columns and
    // widths, not as per-record forms.
    if (r == Register::StockCheck) {
        printing::GridPrint g;
        g.title = k.printTitle;
        g.info1 = S("编制单位：") + company;
        for (const RegisterColumn& col : k.listColumns)
            g.columns << printing::GridColumn{col.title, col.width};
        for (const QVariantMap& row : rows) {
            QStringList texts;
            for (const RegisterColumn& col : k.listColumns)
                texts << shown(row, col.column);
            g.rows << texts;
        }
        return printing::gridDocument(g);
    }
    Document doc;
    doc.name = k.kind;
    // Every other register prints one half-A4 form per record.
    doc.paperMm = kSheetPaper;
    for (const QVariantMap& row : rows) {
        Page page;
        page.itemRows = 1;
        // The stop-sale notice is chosen only for SaleStop; any other register besides StockCheck
        // gets the write-off approval form below.
        if (r == Register::SaleStop)
            drawForm(page, S("药品停售通知单"), S("单位：") + company, S("No：") + shown(row, QStringLiteral("BillNo")),
                     {line({c("停售药品", "PdtName", 2), c("药品编号", "PdtNo")}),
                      line({c("规格", "PdtSpec"), c("生产厂家", "Manufacturer", 2)}),
                      line({c("单位", "UnitName"), c("数量", "Quantity"), c("生产批号", "BatchNo")}),
                      line({c("存放地点", "SavePlace", 2), c("通知日期", "NotiDate")}),
                      line({c("检验情况", "CheckOut")}, 11),
                      line({c("处理意见", "DealWith")}, 11),
                      line({c("养护检查通知单号", "Conserve"), c("有关单据日期号码", "Relate")}),
                      line({c("日期", "BillDate"), c("解除日期", "LiftDate")})},
                     row, {sign("质管部门负责人：", row, "EmpName_QC"), sign("经手人：", row, "EmpName_Done")});
        else
            drawForm(page, S("不合格商品报损审批表"), S("单位：") + company, S("编号：") + shown(row, QStringLiteral("BillNo")),
                     {line({c("报告日期", "BillDate"), c("财损号", "LossNo"), c("财损类型", "LossType")}),
                      line({c("药品名称", "PdtName", 2), c("规格", "PdtSpec")}),
                      line({c("生产厂家", "Manufacturer", 2), c("生产批号", "BatchNo")}),
                      line({c("单位", "UnitName"), c("数量", "Quantity"), c("有效期", "AbateDate")}),
                      line({c("单价", "Price"), c("金额", "Amt")}),
                      line({c("不合格原因", "Reason")}, 11),
                      line({c("业务部门意见", "OperMind")}, 11),
                      line({c("质量管理部门意见", "QCMind")}, 11),
                      line({c("财会部门意见", "FinaMind")}, 11),
                      line({c("经理签署意见", "MngrMind")}, 11)},
                     row, {});
        doc.pages << page;
    }
    return doc;
}

QString temperatureSheetTitle() { return S("温湿度记录表"); }

Document temperatureSheet(const QSqlDatabase& db, const QString& storeNo, int year, int month, const QString& company)
{
    Document doc;
    doc.name = temperatureSheetTitle();
    doc.paperMm = kA4;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    struct Col {
        const char* title;
        double mm;
    };
    // One half of a day's line; the date leads.
    const Col half[] = {{"时间", 13}, {"温度(℃)", 15}, {"湿度(%)", 15}, {"采取措施", 33}, {"记录人", 12}};
    constexpr double kDateMm = 10;
    constexpr double kRowH = 6.4;
    const Font small{Face::Song, 10, false};
    const Font smallBold{Face::Song, 10, true};
    // Readings print with one decimal. The ranges use 'g' with six digits, so range(2, 8) prints
    // "2-8" and range(35, 75.5) prints "35-75.5".
    auto number = [](double v) { return QString::number(v, 'f', 1); };
    auto range = [](double lo, double hi) { return QString::number(lo, 'g', 6) + QLatin1Char('-') + QString::number(hi, 'g', 6); };
    // One page per area returned for the store; with no areas the document has no pages.
    for (const temp::Area& a : temp::areas(db, storeNo)) {
        Page page;
        PagePen pen(page);
        pen.text(kLeft, 8, kWidth, 10, temperatureSheetTitle(), kTitleFont, Qt::AlignCenter);
        pen.text(kLeft, 20, kWidth / 2, 6, S("单位：") + company, kTextFont, left);
        pen.text(kLeft + kWidth / 2, 20, kWidth / 2, 6, S("%1年%2月").arg(year).arg(month), kTextFont, Qt::AlignRight | Qt::AlignVCenter);
        // If the store code has no name, the code itself is printed.
        const QString store = lookup::nameOf(db, lookup::Coded::Store, a.storeNo);
        pen.text(kLeft, 27, kWidth * 0.45, 6, S("仓库：") + (store.isEmpty() ? a.storeNo : store) + S("    库区：") + a.name, kTextFont, left);
        pen.text(kLeft + kWidth * 0.45, 27, kWidth * 0.55, 6,
                 S("适宜温度：%1℃    相对湿度：%2%").arg(range(a.tempMin, a.tempMax), range(a.humMin, a.humMax)),
                 kTextFont, Qt::AlignRight | Qt::AlignVCenter);
        double y = 35;
        double halfMm = 0;
        for (const Col& c : half)
            halfMm += c.mm;
        // Heading: the date over two lines, "上午" and "下午" over their columns.
        pen.box(kLeft, y, kDateMm, kRowH * 2);
        pen.text(kLeft, y, kDateMm, kRowH * 2, S("日期"), smallBold, Qt::AlignCenter);
        for (int h = 0; h < 2; ++h) {
            double x = kLeft + kDateMm + h * halfMm;
            pen.box(x, y, halfMm, kRowH);
            pen.text(x, y, halfMm, kRowH, h == 0 ? S("上午") : S("下午"), smallBold, Qt::AlignCenter);
            for (const Col& c : half) {
                pen.box(x, y + kRowH, c.mm, kRowH);
                pen.text(x, y + kRowH, c.mm, kRowH, S(c.title), smallBold, Qt::AlignCenter);
                x += c.mm;
            }
        }
        y += kRowH * 2;
        // One line per day of the month, so at most 31 lines, ending at 35 + 12.8 + 31 × 6.4 =
        // 246.2 mm on the A4 page.
        for (const temp::DaySlots& d : temp::month(db, a, year, month)) {
            pen.box(kLeft, y, kDateMm, kRowH);
            pen.text(kLeft, y, kDateMm, kRowH, QString::number(d.day.day()), small, Qt::AlignCenter);
            for (int h = 0; h < 2; ++h) {
                const std::optional<temp::Reading>& r = h == 0 ? d.morning : d.afternoon;
                // A half day without a reading still gets five empty boxes, so the ruling stays
                // whole. A reading without a temperature or humidity leaves just that cell empty.
                const QStringList cells = r ? QStringList{r->time.toString(QStringLiteral("HH:mm")),
                                                          r->temperature ? number(*r->temperature) : QString(),
                                                          r->humidity ? number(*r->humidity) : QString(), r->measures, r->recorder}
                                            : QStringList{QString(), QString(), QString(), QString(), QString()};
                double x = kLeft + kDateMm + h * halfMm;
                for (int i = 0; i < 5; ++i) {
                    pen.box(x, y, half[i].mm, kRowH);
                    // Only the measures column (index 3) is left-aligned; the other cells are
                    // centred.
                    pen.text(x + 0.8, y, half[i].mm - 1.6, kRowH, cells[i], small, i == 3 ? left : Qt::AlignCenter);
                    x += half[i].mm;
                }
            }
            y += kRowH;
            ++page.itemRows;
        }
        pen.text(kLeft, y + 4, kWidth / 2, 7, S("质量负责人："), kTextFont, left);
        pen.text(kLeft + kWidth / 2, y + 4, kWidth / 2, 7, S("保管员："), kTextFont, left);
        doc.pages << page;
    }
    return doc;
}

} // namespace gsp
