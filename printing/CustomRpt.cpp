/*
 * Stores, reads and prints user-defined bill layouts. A layout is saved as indented JSON with a
 * page size, margins and five bands of cells; fromBytes checks every number, count and name before
 * it builds a layout, and toBytes writes the same shape back. Each supported class number has a
 * Source that maps the printable field names to columns of a prepared record. loadCustomData reads
 * the stored bill, adds the party's particulars, the checker's name, settlement amounts and
 * computed amounts, and then renames the columns to field names. customDocument lays the bands out
 * page by page, replaces each [name] tag in a cell, and fills in the total page count once every
 * page exists.
 */
#include "printing/CustomRpt.h"

#include "bills/Catalogue.h"
#include "core/CodeLookup.h"
#include "core/DbError.h"
#include "core/Money.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace printing {

namespace {

// ---- format ------------------------------------------------------------------------------------

const QString kFormatTag = QStringLiteral("medi-bill-layout");
// fromBytes refuses a file whose version is missing or is any other number.
constexpr int kVersion = 1;
// 1 << 20 is 1,048,576 bytes; the size is checked before the JSON is parsed.
constexpr qsizetype kMaxBytes = 1 << 20;   // a layout is a few kilobytes; anything near this is not one
// The limit applies to the cells of all five bands together, not to each band.
constexpr int kMaxCells = 400;
constexpr int kMaxText = 500;

// Index b is the band's position in CustomLayout::bands and in BandKind. toBytes and fromBytes
// both walk this table by index, so its order must match those.
const char* const kBandKeys[kBandCount] = {"title", "pageHeader", "item", "pageFooter", "summary"};

// Song is the fallback for any face the switch does not name, and faceOf finds a face again by
// comparing against these names.
QString faceName(Face f)
{
    switch (f) {
    case Face::Kai: return QStringLiteral("楷体_GB2312");
    case Face::Times: return QStringLiteral("Times New Roman");
    case Face::Song: break;
    }
    return QStringLiteral("宋体");
}

std::optional<Face> faceOf(const QString& name)
{
    for (Face f : {Face::Song, Face::Kai, Face::Times})
        if (faceName(f) == name)
            return f;
    return std::nullopt;
}

// Only the horizontal bits are written, and 0x04 wins over 0x02, so 0x84 is written as "center".
// alignOf adds 0x80 back when the file is read.
QString alignName(int a)
{
    const QString h = (a & 0x04) ? QStringLiteral("center") : (a & 0x02) ? QStringLiteral("right") : QStringLiteral("left");
    return h;
}

// Each accepted name gives its horizontal bit together with 0x80. Any other text gives nullopt,
// and fromBytes refuses the cell.
std::optional<int> alignOf(const QString& s)
{
    if (s == QLatin1String("left"))
        return 0x01 | 0x80;
    if (s == QLatin1String("center"))
        return 0x04 | 0x80;
    if (s == QLatin1String("right"))
        return 0x02 | 0x80;
    return std::nullopt;
}

// The letters are always written in the order l, t, r, b, and the text is empty when a cell has no
// frame. fromBytes tests each letter on its own, so it accepts them in any order.
QString frameName(const Cell& c)
{
    QString s;
    if (c.frameLeft)
        s += QLatin1Char('l');
    if (c.frameTop)
        s += QLatin1Char('t');
    if (c.frameRight)
        s += QLatin1Char('r');
    if (c.frameBottom)
        s += QLatin1Char('b');
    return s;
}

// A number from the object within [lo, hi]; absent gives the default.
bool numberIn(const QJsonObject& o, const char* key, double lo, double hi, double* out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An absent key leaves *out as it was, so the value the caller set beforehand acts as the
    // default.
    if (v.isUndefined())
        return true;
    // Anything that is not a finite number is refused, and so is a number outside the closed
    // range. With lo 20, a width of 20 passes and 19.9 is refused.
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < lo || v.toDouble() > hi)
        return false;
    *out = v.toDouble();
    return true;
}

} // namespace

// The list is indexed by int(kind), in the same band order as kBandKeys.
QString bandCaption(BandKind kind)
{
    static const QStringList names{QStringLiteral("标题"), QStringLiteral("页眉"), QStringLiteral("明细"), QStringLiteral("页脚"),
                                   QStringLiteral("合计")};
    return names[int(kind)];
}

// Every band is written, even one with no cells, so fromBytes reads the file back into the same
// bands.
QByteArray toBytes(const CustomLayout& l)
{
    QJsonObject page{{QStringLiteral("width"), l.width}, {QStringLiteral("height"), l.height}, {QStringLiteral("left"), l.left},
                     {QStringLiteral("top"), l.top},     {QStringLiteral("right"), l.right},   {QStringLiteral("bottom"), l.bottom}};
    QJsonObject bands;
    for (int b = 0; b < kBandCount; ++b) {
        QJsonArray cells;
        for (const Cell& c : l.bands[b].cells) {
            QJsonObject o{{QStringLiteral("x"), c.x},
                          {QStringLiteral("y"), c.y},
                          {QStringLiteral("w"), c.w},
                          {QStringLiteral("h"), c.h},
                          {QStringLiteral("text"), c.text},
                          {QStringLiteral("font"), faceName(c.font.face)},
                          {QStringLiteral("px"), c.font.px},
                          {QStringLiteral("bold"), c.font.bold},
                          {QStringLiteral("align"), alignName(c.align)},
                          {QStringLiteral("frame"), frameName(c)}};
            // A negative decimals value means free formatting. It is left out of the file, and
            // fromBytes then restores -1.
            if (c.decimals >= 0)
                o.insert(QStringLiteral("decimals"), c.decimals);
            cells.append(o);
        }
        bands.insert(QLatin1String(kBandKeys[b]), QJsonObject{{QStringLiteral("height"), l.bands[b].height}, {QStringLiteral("cells"), cells}});
    }
    const QJsonObject root{{QStringLiteral("format"), kFormatTag}, {QStringLiteral("version"), kVersion},
                           {QStringLiteral("page"), page}, {QStringLiteral("bands"), bands}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The checks run in order. The first one that fails stores its reason in *why, if why is given,
// and returns nullopt, so a partly read layout is never returned.
std::optional<CustomLayout> fromBytes(const QByteArray& bytes, QString* why)
{
    auto refuse = [why](const QString& reason) -> std::optional<CustomLayout> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (bytes.isEmpty())
        return refuse(QStringLiteral("没有报表格式"));
    if (bytes.size() > kMaxBytes)
        return refuse(QStringLiteral("报表格式过大"));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(QStringLiteral("不是本系统的报表格式"));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kFormatTag)
        return refuse(QStringLiteral("不是本系统的报表格式"));
    // toInt(-1) turns a missing or non-integer version into -1, which never equals kVersion.
    if (root.value(QStringLiteral("version")).toInt(-1) != kVersion)
        return refuse(QStringLiteral("不支持的报表格式版本"));

    // Page keys that are absent keep the values CustomLayout starts with.
    CustomLayout l;
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    if (!numberIn(page, "width", 20, 1000, &l.width) || !numberIn(page, "height", 20, 2000, &l.height)
        || !numberIn(page, "left", 0, 200, &l.left) || !numberIn(page, "top", 0, 200, &l.top) || !numberIn(page, "right", 0, 200, &l.right)
        || !numberIn(page, "bottom", 0, 200, &l.bottom))
        return refuse(QStringLiteral("纸张尺寸或边距不正确"));
    // The printable area inside the margins. With width 210 and margins of 10 on each side,
    // bandWidth is 190, so a cell's x and w may each be at most 190.
    const double bandWidth = l.width - l.left - l.right;
    const double bandRoom = l.height - l.top - l.bottom;
    if (bandWidth < 10 || bandRoom < 10)
        return refuse(QStringLiteral("纸张尺寸或边距不正确"));

    const QJsonObject bands = root.value(QStringLiteral("bands")).toObject();
    int cellCount = 0;
    double fixed = 0;
    for (int b = 0; b < kBandCount; ++b) {
        const QJsonValue bv = bands.value(QLatin1String(kBandKeys[b]));
        // A band that is missing from the file keeps its default height and has no cells.
        if (bv.isUndefined())
            continue;
        if (!bv.isObject())
            return refuse(QStringLiteral("报表区域不正确"));
        const QJsonObject bo = bv.toObject();
        Band& band = l.bands[b];
        // The band's height is read before its cells, because each cell's y is limited to this
        // height.
        if (!numberIn(bo, "height", 0, bandRoom, &band.height))
            return refuse(QStringLiteral("报表区域高度不正确: ") + bandCaption(BandKind(b)));
        const QJsonArray cells = bo.value(QStringLiteral("cells")).toArray();
        // The count adds up over all bands and is checked before the band's cells are read.
        cellCount += int(cells.size());
        if (cellCount > kMaxCells)
            return refuse(QStringLiteral("报表格子过多"));
        for (const QJsonValue& cv : cells) {
            const QJsonObject o = cv.toObject();
            Cell c;
            // px starts at the cell's default font size, so an absent px keeps it. decimals starts
            // at -1, meaning free formatting.
            double px = c.font.px, decimals = -1;
            if (!cv.isObject() || !numberIn(o, "x", 0, bandWidth, &c.x) || !numberIn(o, "y", 0, band.height, &c.y)
                || !numberIn(o, "w", 0.5, bandWidth, &c.w) || !numberIn(o, "h", 0.5, bandRoom, &c.h) || !numberIn(o, "px", 4, 200, &px)
                || !numberIn(o, "decimals", -1, 6, &decimals))
                return refuse(QStringLiteral("报表格子的位置或字体不正确"));
            c.font.px = px;
            // A fractional value is cut toward zero, so 2.7 becomes 2 decimals.
            c.decimals = int(decimals);
            c.text = o.value(QStringLiteral("text")).toString();
            if (c.text.size() > kMaxText)
                return refuse(QStringLiteral("报表格子的文字过长"));
            // An absent font reads as Song and an absent align reads as left. Any unknown name is
            // refused below.
            const auto face = faceOf(o.value(QStringLiteral("font")).toString(faceName(Face::Song)));
            const auto align = alignOf(o.value(QStringLiteral("align")).toString(QStringLiteral("left")));
            const QString frame = o.value(QStringLiteral("frame")).toString();
            // The frame may hold up to four of the letters l, t, r and b. A repeated letter such
            // as "ll" still passes.
            if (!face || !align || frame.size() > 4 || !QRegularExpression(QStringLiteral("^[ltrb]*$")).match(frame).hasMatch())
                return refuse(QStringLiteral("报表格子的字体、对齐或边框不正确"));
            c.font.face = *face;
            c.font.bold = o.value(QStringLiteral("bold")).toBool();
            c.align = *align;
            c.frameLeft = frame.contains(QLatin1Char('l'));
            c.frameTop = frame.contains(QLatin1Char('t'));
            c.frameRight = frame.contains(QLatin1Char('r'));
            c.frameBottom = frame.contains(QLatin1Char('b'));
            band.cells << c;
        }
        // fixed adds up every band except the item band. Example: title 20, header 10, footer 10
        // and summary 15 give 55; with an 8 mm item band, 63 must not be more than bandRoom.
        if (BandKind(b) != BandKind::Item)
            fixed += band.height;
    }
    // The title, header, footer and summary must leave room for at least one item row on a page.
    if (fixed + l.band(BandKind::Item).height > bandRoom)
        return refuse(QStringLiteral("报表区域的总高度超过了纸张"));
    return l;
}

// ---- data sources ------------------------------------------------------------------------------

namespace {

// A class's sources: its names and fields here, where its bills are kept in the catalogue.
struct Source {
    // These are handed out by classSources; headFields and itemFields list the names an editor of
    // the layout can use.
    ClassSources names;
    const bills::BillKind* kind = nullptr;
    // head also contains the party's fields, which src inserts after the number and date.
    QList<std::pair<QString, QString>> head, items;   // field name -> column of the prepared record
};

// Column i here belongs with word i in each list in partyFields. loadCustomData fills the prepared
// record's columns "_P_" + each name.
const QStringList kPartyColumns{QStringLiteral("ShortName"), QStringLiteral("FullName"),  QStringLiteral("Addr"),
                                QStringLiteral("Postalcode"), QStringLiteral("TaxPayNo"), QStringLiteral("Bank"),
                                QStringLiteral("ACC"),        QStringLiteral("Phone"),    QStringLiteral("Fax"),
                                QStringLiteral("Email"),      QStringLiteral("Artificial"), QStringLiteral("LinkMan"),
                                QStringLiteral("Http")};

// The party's fields as its side names them: the supplier's of a purchase, the customer's of a sale.
QList<std::pair<QString, QString>> partyFields(bills::Side side)
{
    // Each list has 13 words, in the same order as kPartyColumns.
    static const QStringList supplier{QStringLiteral("供应商简称"), QStringLiteral("供应商全称"), QStringLiteral("供商地址"),
                                      QStringLiteral("供商邮编"),   QStringLiteral("供商税务登记号"), QStringLiteral("供商开户银行"),
                                      QStringLiteral("供商银行帐号"), QStringLiteral("供商电话"), QStringLiteral("供商传真"),
                                      QStringLiteral("供商电子邮箱"), QStringLiteral("供商法人"), QStringLiteral("供商联系人"),
                                      QStringLiteral("供商主页")};
    static const QStringList customer{QStringLiteral("客户简称"), QStringLiteral("客户全称"), QStringLiteral("客户地址"),
                                      QStringLiteral("客户邮编"), QStringLiteral("客户税务登记号"), QStringLiteral("客户开户银行"),
                                      QStringLiteral("客户银行帐号"), QStringLiteral("客户电话"), QStringLiteral("客户传真"),
                                      QStringLiteral("客户电子邮箱"), QStringLiteral("客户法人"), QStringLiteral("客户联系人"),
                                      QStringLiteral("客户主页")};
    // A side other than Buy or Sell gets an empty list and therefore no party fields.
    static const QHash<bills::Side, QStringList> names{{bills::Side::Buy, supplier}, {bills::Side::Sell, customer}};
    QList<std::pair<QString, QString>> out;
    const QStringList words = names.value(side);
    for (int i = 0; i < words.size(); ++i)
        out.append({words[i], QStringLiteral("_P_") + kPartyColumns[i]});
    return out;
}

using Fields = QList<std::pair<QString, QString>>;
// Turns UTF-8 literal pairs of (field name, column) into Fields.
Fields F(std::initializer_list<std::pair<const char*, const char*>> list)
{
    Fields out;
    for (const auto& [n, c] : list)
        out.append({QString::fromUtf8(n), QString::fromUtf8(c)});
    return out;
}

// The list is built once, on the first call, and every later caller gets the same static list. The
// pointers handed out by sourceOf and classSources stay valid for that reason.
const QList<Source>& sources()
{
    static const QList<Source> all = [] {
        // Every head list below starts with these two fields, because src inserts the party's
        // fields at index 2.
        const Fields no = F({{"单号", "BillNo"}, {"日期", "BillDate"}});
        const Fields tail = F({{"业务员", "_EmpName"}, {"操作员", "OperAcc"}, {"备注", "Memo"}});
        const Fields common = F({{"单号", "BillNo"}, {"药品编号", "PdtNo"}, {"药品名称", "PdtName"}, {"规格", "PdtSpec"},
                                 {"厂家", "Manufacturer"}, {"药品类别", "PdtClsName"}, {"单位", "UnitName"}});
        const Fields qp = F({{"数量", "Quantity"}, {"单价", "Price"}});
        const Fields goods = common + qp + F({{"折扣", "Agio"}, {"金额", "_Amount"}});
        const Fields batch = F({{"批号", "BatchNo"}, {"生产日期", "ManuDate"}, {"有效期", "AbateDate"}, {"合格证", "Eligibility"}});
        const Fields stockHead = no + F({{"仓库", "_StoreName"}, {"经办人", "_EmpName"}, {"操作员", "OperAcc"}, {"备注", "Memo"}});
        const Fields stockItems = common + qp + F({{"金额", "_Amount"}}) + batch;
        // The settlement item fields. Only the label words differ between purchase and sale;
        // loadCustomData refreshes the amount columns from the open-bill view.
        auto payItems = [&](const char* pick, const char* now, const char* bill, const char* paid, const char* cope) {
            return F({{"单号", "BillNo"}, {pick, "PickBillNo"}, {now, "PaySum"}, {bill, "BillAmt"}, {paid, "PaidAmt"},
                      {"退货金额", "BackAmt"}, {"退款金额", "PaidBackAmt"}, {cope, "CopeAmt"}});
        };
        // The kind and its tables are the catalogue's row of the class; the party's fields follow
        // the number and date, in the words of the kind's side.
        auto src = [](int cls, const char* headName, const char* itemName, const Fields& head, const Fields& items) {
            Source s;
            s.kind = bills::byClass(cls);
            // In debug builds, checks that the catalogue has each class listed below.
            Q_ASSERT(s.kind);
            // The two empty lists are headFields and itemFields, which are filled below.
            s.names = {cls, s.kind->name, QString::fromUtf8(headName), QString::fromUtf8(itemName), {}, {}};
            // For a kind that has a party on the Buy side, head becomes 单号, 日期, the 13 supplier
            // fields, and then the rest of the given list.
            s.head = head.mid(0, 2) + (s.kind->party.isEmpty() ? Fields() : partyFields(s.kind->side)) + head.mid(2);
            s.items = items;
            // headFields is listed from the head that was passed in, so the party's fields are in
            // s.head but not in headFields.
            for (const auto& f : head)
                s.names.headFields << f.first;
            for (const auto& f : items)
                s.names.itemFields << f.first;
            return s;
        };
        // There are 15 classes. The prepayment classes 206 and 306 have no item table name and no
        // item fields.
        return QList<Source>{
            src(202, "订购单主表", "订购单明细",
                no + F({{"交货日期", "DeliveryDate"}, {"交货地点", "DeliveryAddr"}, {"结算方式", "_PayModeName"}, {"付款期限", "GatheringTerm"}}) + tail,
                goods),
            src(203, "进货单主表", "进货单明细",
                no + F({{"进货仓库", "_StoreName"}, {"结算方式", "_PayModeName"}, {"付款期限", "GatheringTerm"}, {"业务员", "_EmpName"},
                            {"验收人", "_CheckEmpName"}, {"操作员", "OperAcc"}, {"备注", "Memo"}}),
                goods + F({{"订购单号", "OrderBillNo"}}) + batch),
            src(204, "进货退货单主表", "进货退货单明细",
                no + F({{"退货仓库", "_StoreName"}}) + tail, goods + F({{"进货单号", "PickBillNo"}}) + batch),
            src(205, "进货结算单主表", "进货结算单明细",
                no + F({{"支票号", "PayBillNo"}}) + tail, payItems("进货单号", "本次付款", "进货金额", "已付金额", "应付金额")),
            src(206, "进货预付款表", "",
                no + F({{"支票号", "PayBillNo"}, {"金额", "PaySum"}}) + tail, {}),
            src(302, "订销单主表", "订销单明细",
                no + F({{"交货日期", "DeliveryDate"}, {"交货地点", "DeliveryAddr"}, {"结算方式", "_PayModeName"}, {"收款期限", "GatheringTerm"}}) + tail,
                goods),
            src(303, "销售单主表", "销售单明细",
                no + F({{"出货仓库", "_StoreName"}, {"结算方式", "_PayModeName"}, {"收款期限", "GatheringTerm"}}) + tail,
                goods + F({{"订销单号", "OrderBillNo"}}) + batch),
            src(304, "销售退货单主表", "销售退货单明细",
                no + F({{"退入仓库", "_StoreName"}}) + tail, goods + F({{"销售单号", "PickBillNo"}}) + batch),
            src(305, "销售结算单主表", "销售结算单明细",
                no + F({{"支票号", "PayBillNo"}}) + tail, payItems("销售单号", "本次收款", "销售金额", "已收金额", "应收金额")),
            src(306, "销售预收款表", "",
                no + F({{"支票号", "PayBillNo"}, {"金额", "PaySum"}}) + tail, {}),
            src(307, "主表", "明细",
                no + F({{"病人姓名", "IllName"}, {"性别", "Sex"}, {"年龄", "Old"}, {"联系电话", "Phone"}, {"地址", "Addr"}, {"医生姓名", "Doctor"},
                        {"仓库", "_StoreName"}, {"操作员", "OperAcc"}, {"备注", "Memo"}}),
                goods + F({{"批号", "BatchNo"}, {"生产日期", "ManuDate"}, {"有效期", "AbateDate"}})),
            src(401, "入库单主表", "入库单明细", stockHead, stockItems),
            src(402, "出库单主表", "出库单明细", stockHead, stockItems),
            src(403, "盘点单主表", "盘点单明细", stockHead,
                common + F({{"帐面库存", "StockQty"}, {"实际库存", "Quantity"}, {"单价", "Price"}, {"盈亏数量", "_DiffQty"}, {"盈亏金额", "_DiffAmt"},
                            {"批号", "BatchNo"}, {"生产日期", "ManuDate"}, {"有效期", "AbateDate"}, {"质量状况", "QStatus"}, {"处理结果", "DealResult"}})),
            // The transfer prints over its own tables, with both stores.
            src(404, "调拨单主表", "调拨单明细",
                no + F({{"调出仓库", "_StoreOutName"}, {"调入仓库", "_StoreInName"}, {"经办人", "_EmpName"}, {"操作员", "OperAcc"}, {"备注", "Memo"}}),
                stockItems),
        };
    }();
    return all;
}

// A linear search through the static list. It returns nullptr when the class has no source.
const Source* sourceOf(int classNo)
{
    for (const Source& s : sources())
        if (s.names.classNo == classNo)
            return &s;
    return nullptr;
}

// Every field gets an entry. A column that is missing from the record gives an invalid QVariant,
// which prints as empty text but still counts as a known field.
QHash<QString, QVariant> named(const Record& r, const Fields& fields)
{
    QHash<QString, QVariant> out;
    for (const auto& [name, column] : fields)
        out.insert(name, r.value(column));
    return out;
}

} // namespace

// Class numbers in the order of sources().
QList<int> customClasses()
{
    QList<int> out;
    for (const Source& s : sources())
        out << s.names.classNo;
    return out;
}

const ClassSources* classSources(int classNo)
{
    const Source* s = sourceOf(classNo);
    return s ? &s->names : nullptr;
}

// Returns 0 when no source has the given kind.
int classOfKind(const QString& billKind)
{
    for (const Source& s : sources())
        if (s.names.billKind == billKind)
            return s.names.classNo;
    return 0;
}

// The order must match the values in reportVariables, which pairs them by index.
QStringList variableNames()
{
    return {QStringLiteral("使用单位名称"), QStringLiteral("使用单位税务登记号"), QStringLiteral("使用单位地址"), QStringLiteral("使用单位电话"),
            QStringLiteral("使用单位传真"), QStringLiteral("使用单位开户银行"), QStringLiteral("使用单位银行帐号"), QStringLiteral("打印日期"),
            QStringLiteral("打印时间")};
}

// The company values come from the uPublic_Var settings, and the date is formatted as yyyy-MM-dd.
QHash<QString, QString> reportVariables(const QDate& today)
{
    const QStringList n = variableNames();
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList v{CompanyName, CompanyTaxPayNo, CompanyAddr, CompanyPhone, CompanyFax, CompanyBank, CompanyAcc, date, date};
    QHash<QString, QString> out;
    for (int i = 0; i < n.size(); ++i)
        out.insert(n[i], v[i]);
    return out;
}

// Holds only the variables, so a tag for a head or item field stays as written. A sum over its
// empty rows prints as zero.
CustomData emptyCustomData()
{
    CustomData d;
    d.vars = reportVariables(QDate::currentDate());
    return d;
}

// Returns nullopt for a class with no source or a bill that does not exist. Otherwise the bill
// goes through these enrichment steps in order and is renamed into field names at the end.
std::optional<CustomData> loadCustomData(const QSqlDatabase& db, int classNo, const QString& billNo)
{
    const Source* s = sourceOf(classNo);
    if (!s)
        return std::nullopt;
    const auto read = loadBill(db, *s->kind, billNo);
    if (!read)
        return std::nullopt;
    BillData b = *read;

    Record& h = b.head;
    // The party is looked up by the code in the head's party column. When no row is found, all 13
    // "_P_" columns are set to null.
    if (!s->kind->party.isEmpty()) {
        // The party's whole row from its side's table.
        static const QHash<bills::Side, lookup::Coded> coded{{bills::Side::Buy, lookup::Coded::Provider},
                                                             {bills::Side::Sell, lookup::Coded::Client}};
        const QVariantMap p = lookup::rowOf(db, coded.value(s->kind->side), h.text(s->kind->party));
        for (const QString& c : kPartyColumns)
            h.set(QStringLiteral("_P_") + c, p.isEmpty() ? QVariant() : sql::value(p, c));
    }
    // The checker's name is looked up only when the head has the EmpNo_Check column and it is not
    // empty.
    if (h.has(QStringLiteral("EmpNo_Check")) && !h.text(QStringLiteral("EmpNo_Check")).isEmpty()) {
        const QVariantMap e = lookup::rowOf(db, lookup::Coded::Emp, h.text(QStringLiteral("EmpNo_Check")));
        h.set(QStringLiteral("_CheckEmpName"), e.isEmpty() ? QVariant() : sql::value(e, QStringLiteral("EmpName")));
    }

    // A settlement row's amounts are the open-bill view's.
    if (s->kind->pay == bills::PayFilter::Settlement && !b.items.isEmpty()) {
        // The trimmed pick numbers of all rows are collected, so the view is read with a single
        // query.
        QVariantList picks;
        for (const Record& r : b.items)
            picks << r.text(QStringLiteral("PickBillNo"));
        const QString view = bills::tablesOf(s->kind->side).copeView;
        QHash<QString, QVariantMap> byPick;
        // The key is trimmed the same way Record::text trims, so that each row's lookup below
        // matches.
        for (const QVariantMap& v : sql::rows(db,
                                              QStringLiteral("SELECT PickBillNo, BillAmt, PaidAmt, BackAmt, PaidBackAmt, CopeAmt FROM ") + view
                                                  + QStringLiteral(" WHERE PickBillNo IN (%1)").arg(sql::placeholders(int(picks.size()))),
                                              picks))
            byPick.insert(sql::value(v, QStringLiteral("PickBillNo")).toString().trimmed(), v);
        // Each row's stored amounts are overwritten with the view's columns for its pick number.
        for (Record& r : b.items) {
            const QVariantMap v = byPick.value(r.text(QStringLiteral("PickBillNo")));
            for (const char* c : {"BillAmt", "PaidAmt", "BackAmt", "PaidBackAmt", "CopeAmt"})
                r.set(QString::fromLatin1(c), sql::value(v, QString::fromLatin1(c)));
        }
    }
    // The computed item fields: amounts by the line-amount rule (no discount where the rows have
    // none), the count's difference in quantity and amount.
    for (Record& r : b.items) {
        // An absent Quantity or StockQty reads as 0, so for bills that are not stock counts,
        // _DiffQty equals the quantity.
        const double q = r.number(QStringLiteral("Quantity"));
        const QVariant price = r.value(QStringLiteral("Price"));
        // A row without an Agio column is priced at 100, which means no discount.
        const double agio = r.has(QStringLiteral("Agio")) ? r.number(QStringLiteral("Agio")) : 100;
        r.set(QStringLiteral("_Amount"), lineAmount(q, price, agio).toDouble());
        // Example for a stock count: a book stock of 50 and an actual stock of 47 give _DiffQty
        // -3. _DiffAmt is lineAmount(-3, price, 100).
        const double diff = q - r.number(QStringLiteral("StockQty"));
        r.set(QStringLiteral("_DiffQty"), diff);
        r.set(QStringLiteral("_DiffAmt"), lineAmount(diff, price, 100).toDouble());
    }

    CustomData d;
    // The head uses s->head, which includes the party's fields, and each item row uses s->items.
    d.head = named(h, s->head);
    for (const Record& r : b.items)
        d.items << named(r, s->items);
    d.vars = reportVariables(QDate::currentDate());
    return d;
}

// ---- pages -------------------------------------------------------------------------------------

namespace {

// With decimals of 0 or more, the number is fixed to that many places. Otherwise 3.10000 prints as
// "3.1" and 2.0000 as "2", and -0.00001 becomes "-0.0000", then "-0", then "0".
QString numberText(double v, int decimals)
{
    if (decimals >= 0)
        return QString::number(v, 'f', decimals);
    // Floating sums show no binary noise: at most four decimals, trailing zeros dropped.
    QString s = QString::number(v, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Null or invalid values give empty text. Integer and floating values go through numberText, and
// dates and date-times print as yyyy-MM-dd.
QString valueText(const QVariant& v, int decimals)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return numberText(v.toDouble(), decimals);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    default: break;
    }
    QString s = v.toString().trimmed();
    // Dates stored as text ("2026-12-13 00:00:00") print as the date.
    static const QRegularExpression stamp(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T]00:00:00(\\.0+)?$"));
    // Only a midnight time is cut off; text with any other time stays whole.
    const auto m = stamp.match(s);
    return m.hasMatch() ? m.captured(1) : s;
}

// A marker framed by \x01 so that it cannot be mistaken for ordinary text. customDocument replaces
// it once the page count is known.
const QString kTotalPages = QStringLiteral("\x01总页数\x01");

// The state for filling one band's cells: the bill, the item row being printed, the rows that sums
// run over, and the page number.
struct Filler {
    const CustomData& data;
    const QHash<QString, QVariant>* row = nullptr;    // the item row of an item band
    const QList<QHash<QString, QVariant>>* rows = nullptr;   // the rows a sum runs over
    int pageNo = 1;

    // Tags are [name] with 1 to 40 characters and no brackets inside. A tag lookup does not know
    // keeps its brackets in the output. Example: "第[页号]页" on page 2 prints "第2页".
    QString text(const Cell& c) const
    {
        static const QRegularExpression tag(QStringLiteral("\\[([^\\[\\]]{1,40})\\]"));
        QString out;
        qsizetype at = 0;
        for (auto it = tag.globalMatch(c.text); it.hasNext();) {
            const auto m = it.next();
            out += c.text.mid(at, m.capturedStart() - at);
            at = m.capturedEnd();
            const std::optional<QString> v = lookup(m.captured(1), c.decimals);
            out += v ? *v : m.captured(0);
        }
        return out + c.text.mid(at);
    }

    // The search order is: page tags, sums, the current item row, the head, then the variables. An
    // item field therefore hides a head field with the same name, such as 单号.
    std::optional<QString> lookup(const QString& name, int decimals) const
    {
        if (name == QStringLiteral("页号"))
            return QString::number(pageNo);
        if (name == QStringLiteral("总页数"))
            return kTotalPages;
        // 合计(field) sums the field over rows, and 大写(field) prints that sum in capital figures.
        // Each value is added through Money.
        static const QRegularExpression agg(QStringLiteral("^(合计|大写)\\((.+)\\)$"));
        if (const auto m = agg.match(name); m.hasMatch()) {
            Money sum;
            bool known = false;
            // rows is dereferenced without a check, and every Filler built in this file passes it.
            for (const auto& r : *rows)
                if (r.contains(m.captured(2))) {
                    known = true;
                    sum = sum + Money::fromDouble(r.value(m.captured(2)).toDouble());
                }
            // A field no row has is left as a tag, but only when there are rows. Over no rows, any
            // field sums to zero.
            if (!known && !rows->isEmpty())
                return std::nullopt;
            if (m.captured(1) == QStringLiteral("大写"))
                return signedChinese(sum);
            return numberText(sum.toDouble(), decimals);
        }
        if (row && row->contains(name))
            return valueText(row->value(name), decimals);
        if (data.head.contains(name))
            return valueText(data.head.value(name), decimals);
        if (data.vars.contains(name))
            return data.vars.value(name);
        return std::nullopt;
    }
};

// The band's origin is (x0, y0), and each cell's x and y are relative to that origin.
void placeBand(Page& page, const Band& band, double x0, double y0, const Filler& fill)
{
    PagePen pen(page);
    pen.setOrigin(x0, y0);
    for (const Cell& c : band.cells) {
        // The text keeps clear of the cell's frame.
        const double pad = qMin(0.8, c.w / 4);
        pen.text(c.x + pad, c.y, c.w - 2 * pad, c.h, fill.text(c), c.font, c.align);
        // A cell framed on all four sides is drawn as one box. Otherwise each framed side is drawn
        // as its own line.
        if (c.frameLeft && c.frameTop && c.frameRight && c.frameBottom) {
            pen.box(c.x, c.y, c.w, c.h);
            continue;
        }
        if (c.frameLeft)
            pen.line(c.x, c.y, c.x, c.y + c.h);
        if (c.frameTop)
            pen.line(c.x, c.y, c.x + c.w, c.y);
        if (c.frameRight)
            pen.line(c.x + c.w, c.y, c.x + c.w, c.y + c.h);
        if (c.frameBottom)
            pen.line(c.x, c.y + c.h, c.x + c.w, c.y + c.h);
    }
}

} // namespace

// Bands are placed top-down. The title goes on page one, the header on every page, one item band
// per row while there is room above the footer, then the summary. Each page's footer is drawn when
// that page is closed.
Document customDocument(const CustomLayout& l, const CustomData& data, const QString& name)
{
    Document doc;
    doc.name = name;
    doc.paperMm = QSizeF(l.width, l.height);
    const Band& title = l.band(BandKind::Title);
    const Band& header = l.band(BandKind::PageHeader);
    const Band& item = l.band(BandKind::Item);
    const Band& footer = l.band(BandKind::PageFooter);
    const Band& summary = l.band(BandKind::Summary);
    // Example: height 297, bottom margin 10 and footer 15 give 272. Item rows must end at or above
    // this line.
    const double bottom = l.height - l.bottom - footer.height;   // where the footer starts

    QList<QHash<QString, QVariant>> pageRows;
    double y = 0;
    // The title, header and summary sum over all of the bill's items, not over the page's own
    // rows.
    Filler all{data, nullptr, &data.items, 1};
    // The footer sums only the rows placed on its page. Its page number is the current page count,
    // which is the page being closed.
    auto finishPage = [&] {
        Filler f{data, nullptr, &pageRows, int(doc.pages.size())};
        if (footer.height > 0)
            placeBand(doc.pages.last(), footer, l.left, bottom, f);
    };
    auto newPage = [&] {
        // The previous page is closed first, because pageRows is cleared just after and the footer
        // needs it.
        if (!doc.pages.isEmpty())
            finishPage();
        doc.pages.append(Page());
        pageRows.clear();
        y = l.top;
        all.pageNo = int(doc.pages.size());
        // The title goes only on the first page. The header repeats on every page.
        if (doc.pages.size() == 1 && title.height > 0) {
            placeBand(doc.pages.last(), title, l.left, y, all);
            y += title.height;
        }
        if (header.height > 0) {
            placeBand(doc.pages.last(), header, l.left, y, all);
            y += header.height;
        }
    };
    newPage();
    // With an item band of height 0, no item rows are placed, and each footer sums over no rows.
    if (item.height > 0)
        for (const auto& row : data.items) {
            // The 1e-9 lets a row that ends exactly on the footer line stay on the page despite
            // floating-point error.
            if (y + item.height > bottom + 1e-9)
                newPage();
            // An item band's sums run over all items, and its tags first look at its own row.
            Filler f{data, &row, &data.items, int(doc.pages.size())};
            placeBand(doc.pages.last(), item, l.left, y, f);
            y += item.height;
            pageRows << row;
            ++doc.pages.last().itemRows;
        }
    if (summary.height > 0) {
        // A summary that does not fit starts a new page, which begins with the header.
        if (y + summary.height > bottom + 1e-9)
            newPage();
        // The page number is refreshed, since the summary may now be on a later page than the
        // header that used all.
        all.pageNo = int(doc.pages.size());
        placeBand(doc.pages.last(), summary, l.left, y, all);
    }
    // Closes the last page, or the only one for a bill with no item rows.
    finishPage();
    // The marker can be replaced only here, once the page count is final.
    const QString total = QString::number(doc.pages.size());
    for (Page& p : doc.pages)
        for (Item& it : p.items)
            it.text.replace(kTotalPages, total);
    return doc;
}

// ---- storage -----------------------------------------------------------------------------------

QByteArray loadCustomRpt(const QSqlDatabase& db, int classNo)
{
    // A missing row or a null value gives empty bytes, which fromBytes refuses as having no
    // layout.
    return sql::scalar(db, QStringLiteral("SELECT CustomRpt FROM TS_Custom WHERE ClassNo=? AND FormName=''"), {classNo}).toByteArray();
}

// No reason is asked for, so a bad stored layout simply reads as none.
std::optional<CustomLayout> storedLayout(const QSqlDatabase& db, int classNo)
{
    return fromBytes(loadCustomRpt(db, classNo));
}

void saveCustomRpt(const QSqlDatabase& db, int classNo, const CustomLayout& layout)
{
    // The row is added first when the class has none with an empty FormName, so the UPDATE always
    // finds one.
    WriteTransaction tx(db);
    // The class number's own row (the grids' layouts have rows of their own).
    if (!sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Custom WHERE ClassNo=? AND FormName=''"), {classNo}))
        sql::exec(db, QStringLiteral("INSERT INTO TS_Custom (ClassNo) VALUES (?)"), {classNo});
    sql::exec(db, QStringLiteral("UPDATE TS_Custom SET CustomRpt=? WHERE ClassNo=? AND FormName=''"), {toBytes(layout), classNo});
    tx.commit();
}

// The layout is checked before the bill is read. *out is written only when the result is Printed.
CustomResult customBillDocument(const QSqlDatabase& db, int classNo, const QString& billNo, Document* out)
{
    const std::optional<CustomLayout> layout = storedLayout(db, classNo);
    if (!layout)
        return CustomResult::NoLayout;
    const std::optional<CustomData> data = loadCustomData(db, classNo, billNo);
    if (!data)
        return CustomResult::NoBill;
    *out = customDocument(*layout, *data, billNo);
    return CustomResult::Printed;
}

} // namespace printing
