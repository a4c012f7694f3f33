/*
 * Builds the demo data tables: dosage forms, a coded class tree, a catalogue of generics, coded
 * areas and departments, and plain word pools. Each accessor fills a function-local static on its
 * first call and returns a const reference to it from then on, so every table is built once and
 * lives for the whole run. Catalogue entries come from four builders in the anonymous namespace;
 * tcm, slice and device all start from chem and then set their own defaults or extra fields. Class
 * codes in generics() all appear in classTree(), and the form ids they use index the table behind
 * form().
 */
#include "demo/DemoCatalogue.h"

#include "core/Text.h"

namespace demo {

namespace {

// Converts each UTF-8 literal to a QString, keeping their order; an empty list gives an empty
// QStringList, which is how entries with no strengths or specs are stored.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// Chemical drugs: name, class, forms, strengths, prescription, price range.
Generic chem(const char* name, const char* cls, QList<int> forms, std::initializer_list<const char*> strengths, bool rx,
             int lo, int hi)
{
    // Fields are set one to one from the arguments; the price range is stored exactly as given,
    // and the fields chem leaves alone (unit, piece, count) keep whatever Generic gives them until
    // device() sets them.
    Generic g;
    g.name = S(name);
    g.cls = S(cls);
    // forms is taken by value and moved in, so the braced list at each call site is not copied a
    // second time.
    g.forms = std::move(forms);
    g.strengths = L(strengths);
    g.rx = rx;
    g.priceLo = lo;
    g.priceHi = hi;
    return g;
}

// Chinese patent medicines: the name stem with its forms.
Generic tcm(const char* name, const char* cls, QList<int> forms, int lo = 6, int hi = 40, bool rx = false)
{
    // Every patent medicine gets the same three strengths, and callers choose only the forms and,
    // for some, the prices. With the defaults an entry is non-prescription and priced 6 to 40;
    // passing 3 and 15 narrows that to 3 to 15.
    Generic g = chem(name, cls, std::move(forms), {"0.25g", "0.3g", "0.5g"}, rx, lo, hi);
    return g;
}

Generic slice(const char* name, const char* cls, int lo, int hi)
{
    // Slices always have the single form FSlice, an empty strength list and no prescription flag;
    // the pack weights sit in the FSlice entry of form(), not on the Generic.
    Generic g = chem(name, cls, {FSlice}, {}, false, lo, hi);
    return g;
}

Generic device(const char* name, const char* cls, const char* unit, const char* piece, int count,
               std::initializer_list<const char*> specs, int lo, int hi)
{
    // Devices always carry the form FDevice and hold their specs in the strength list. In
    // generics(), every count of 0 comes with an empty piece name, and every nonzero count comes
    // with a piece name set, as a unit holding 50 pieces.
    Generic g = chem(name, cls, {FDevice}, specs, false, lo, hi);
    g.unit = S(unit);
    g.piece = S(piece);
    g.count = count;
    return g;
}

} // namespace

const Form& form(int id)
{
    // The list is sized by FormCount and filled by index, so each form id maps straight to its
    // entry; form(id) indexes it with no range check, so id must lie below FormCount.
    static const QList<Form> forms = [] {
        QList<Form> f(FormCount);
        // Fields by position: two names, an outer unit and a piece word, the piece counts offered,
        // fixed specs, and a flag. In this table the flag is true exactly where a piece word is
        // set, and each entry with an empty piece word offers only the count 1.
        f[FTab] = {S("片"), S("片剂"), S("盒"), S("片"), {12, 24, 36, 48, 100}, {}, true};
        f[FCap] = {S("胶囊"), S("胶囊剂"), S("盒"), S("粒"), {10, 12, 20, 24, 36}, {}, true};
        f[FSr] = {S("缓释片"), S("片剂"), S("盒"), S("片"), {7, 10, 14, 28}, {}, true};
        f[FEc] = {S("肠溶片"), S("片剂"), S("盒"), S("片"), {14, 24, 30, 100}, {}, true};
        f[FDisp] = {S("分散片"), S("片剂"), S("盒"), S("片"), {6, 12, 24}, {}, true};
        f[FGran] = {S("颗粒"), S("颗粒剂"), S("盒"), S("袋"), {6, 9, 12}, {}, true};
        // Liquid and topical forms carry fixed specs here, while the tablet, capsule and
        // sustained-release entries leave specs empty.
        f[FOral] = {S("口服液"), S("合剂"), S("盒"), S("支"), {6, 10, 12}, L({"10ml"}), true};
        f[FSyrup] = {S("糖浆"), S("糖浆剂"), S("瓶"), QString(), {1}, L({"100ml", "120ml", "150ml"}), false};
        f[FInj] = {S("注射液"), S("注射剂"), S("盒"), S("支"), {5, 10}, L({"1ml", "2ml", "5ml"}), true};
        f[FOint] = {S("软膏"), S("软膏剂"), S("支"), QString(), {1}, L({"10g", "15g", "20g"}), false};
        f[FCream] = {S("乳膏"), S("乳膏剂"), S("支"), QString(), {1}, L({"10g", "15g", "20g"}), false};
        f[FEye] = {S("滴眼液"), S("滴眼剂"), S("支"), QString(), {1}, L({"5ml", "8ml", "10ml"}), false};
        f[FPill] = {S("丸"), S("丸剂"), S("盒"), S("袋"), {6, 10, 12}, L({"6g", "9g"}), true};
        f[FTcmTab] = {S("片"), S("片剂"), S("盒"), S("片"), {24, 36, 48, 60}, {}, true};
        f[FTcmCap] = {S("胶囊"), S("胶囊剂"), S("盒"), S("粒"), {12, 24, 36}, {}, true};
        f[FTcmGran] = {S("颗粒"), S("颗粒剂"), S("盒"), S("袋"), {6, 10, 12, 20}, L({"3g", "5g", "10g", "15g"}), true};
        f[FPowder] = {S("散"), S("散剂"), S("盒"), S("袋"), {6, 10}, L({"3g", "6g"}), true};
        // FSlice and FDevice leave the first name empty, and FDevice leaves every text field
        // empty; device() sets unit and piece on each Generic itself.
        f[FSlice] = {QString(), S("饮片"), S("袋"), QString(), {1}, L({"250g", "500g", "1000g"}), false};
        f[FDevice] = {QString(), QString(), QString(), QString(), {1}, {}, false};
        return f;
    }();
    return forms[id];
}

const QList<ClassNode>& classTree()
{
    // Each node is code, name, parent code. Third-level codes extend their parent by one digit, as
    // 111 to 116 under 11. Second-level codes name a parent from 01 to 04 whose last digit is
    // their first digit, so 21 to 27 sit under 02 and 41 to 44 under 04.
    static const QList<ClassNode> v = {
        {S("11"), S("抗感染药"), S("01")},       {S("12"), S("解热镇痛药"), S("01")},
        {S("13"), S("呼吸系统用药"), S("01")},   {S("14"), S("消化系统用药"), S("01")},
        {S("15"), S("心血管系统用药"), S("01")}, {S("16"), S("内分泌系统用药"), S("01")},
        {S("17"), S("维生素与矿物质"), S("01")}, {S("18"), S("皮肤五官科用药"), S("01")},
        {S("19"), S("抗过敏药"), S("01")},
        {S("111"), S("青霉素类"), S("11")},      {S("112"), S("头孢菌素类"), S("11")},
        {S("113"), S("大环内酯类"), S("11")},    {S("114"), S("喹诺酮类"), S("11")},
        {S("115"), S("抗病毒药"), S("11")},      {S("116"), S("其他抗感染药"), S("11")},
        {S("21"), S("感冒用药"), S("02")},       {S("22"), S("清热解毒类"), S("02")},
        {S("23"), S("补益类"), S("02")},         {S("24"), S("消化类"), S("02")},
        {S("25"), S("心脑血管类"), S("02")},     {S("26"), S("止咳化痰类"), S("02")},
        {S("27"), S("妇科类"), S("02")},
        {S("31"), S("补虚药"), S("03")},         {S("32"), S("清热药"), S("03")},
        {S("33"), S("解表药"), S("03")},         {S("34"), S("理气活血药"), S("03")},
        {S("35"), S("利水渗湿药"), S("03")},
        {S("41"), S("防护用品"), S("04")},       {S("42"), S("检测器具"), S("04")},
        {S("43"), S("敷料耗材"), S("04")},       {S("44"), S("消毒用品"), S("04")},
    };
    return v;
}

const QList<Generic>& ephedrineGenerics()
{
    // Kept as a list of its own rather than inside generics(); both entries are class 12,
    // non-prescription, with a single strength token instead of a dose.
    static const QList<Generic> v = {
        chem("复方盐酸伪麻黄碱", "12", {FSr}, {"复方"}, false, 8, 25),
        chem("氨酚伪麻美芬", "12", {FTab}, {"复方"}, false, 4, 15),
    };
    return v;
}

const QList<Generic>& generics()
{
    // Order follows the section markers: chemical drugs, patent medicines, slices, then devices.
    // The chemical entries with an empty strength list are the ointments, creams and eye drops,
    // and each of those forms carries fixed specs in form(). Price ranges are whole numbers with
    // lo below hi in every entry here.
    static const QList<Generic> v = {
        // ---- chemical drugs ----
        chem("阿莫西林", "111", {FCap, FTab, FGran, FDisp}, {"0.125g", "0.25g", "0.5g"}, true, 3, 15),
        chem("阿莫西林克拉维酸钾", "111", {FTab, FDisp}, {"0.2285g", "0.375g"}, true, 10, 35),
        chem("头孢氨苄", "112", {FCap, FTab}, {"0.125g", "0.25g"}, true, 3, 12),
        chem("头孢拉定", "112", {FCap}, {"0.25g", "0.5g"}, true, 4, 15),
        chem("头孢克肟", "112", {FCap, FDisp, FGran}, {"50mg", "0.1g"}, true, 10, 40),
        chem("头孢呋辛酯", "112", {FTab}, {"0.125g", "0.25g"}, true, 8, 35),
        chem("头孢丙烯", "112", {FTab, FDisp}, {"0.25g"}, true, 10, 40),
        chem("阿奇霉素", "113", {FTab, FCap, FGran}, {"0.1g", "0.25g"}, true, 6, 30),
        chem("罗红霉素", "113", {FTab, FCap}, {"0.15g"}, true, 3, 15),
        chem("克拉霉素", "113", {FTab}, {"0.125g", "0.25g"}, true, 6, 25),
        chem("左氧氟沙星", "114", {FTab, FCap}, {"0.1g", "0.25g", "0.5g"}, true, 5, 30),
        chem("诺氟沙星", "114", {FCap}, {"0.1g"}, true, 2, 8),
        chem("莫西沙星", "114", {FTab}, {"0.4g"}, true, 20, 60),
        chem("阿昔洛韦", "115", {FTab, FCream}, {"0.1g", "0.2g"}, false, 3, 12),
        chem("利巴韦林", "115", {FTab, FGran}, {"50mg", "0.1g"}, true, 2, 10),
        chem("奥司他韦", "115", {FCap, FGran}, {"15mg", "75mg"}, true, 25, 90),
        chem("甲硝唑", "116", {FTab}, {"0.2g"}, true, 1, 5),
        chem("替硝唑", "116", {FTab}, {"0.5g"}, true, 2, 8),
        chem("氟康唑", "116", {FCap, FTab}, {"50mg", "0.15g"}, true, 5, 25),
        chem("盐酸小檗碱", "116", {FTab}, {"0.1g"}, false, 1, 5),
        chem("布洛芬", "12", {FTab, FCap, FSr, FGran}, {"0.1g", "0.2g", "0.3g"}, false, 3, 20),
        chem("对乙酰氨基酚", "12", {FTab, FGran}, {"0.3g", "0.5g"}, false, 2, 10),
        chem("阿司匹林", "12", {FEc}, {"25mg", "100mg"}, false, 2, 18),
        chem("双氯芬酸钠", "12", {FSr, FEc}, {"25mg", "75mg"}, true, 4, 20),
        chem("洛索洛芬钠", "12", {FTab}, {"60mg"}, true, 6, 25),
        chem("塞来昔布", "12", {FCap}, {"0.2g"}, true, 15, 50),
        chem("氨溴索", "13", {FTab, FOral, FSyrup}, {"30mg"}, false, 3, 20),
        chem("盐酸溴己新", "13", {FTab}, {"8mg"}, false, 1, 6),
        chem("右美沙芬", "13", {FTab, FSyrup}, {"15mg"}, false, 3, 15),
        chem("复方甘草", "13", {FTab}, {"复方"}, false, 1, 5),
        chem("孟鲁司特钠", "13", {FTab, FGran}, {"4mg", "10mg"}, true, 15, 60),
        chem("沙丁胺醇", "13", {FTab}, {"2mg"}, true, 2, 10),
        chem("羧甲司坦", "13", {FTab, FOral}, {"0.25g"}, false, 3, 15),
        chem("奥美拉唑", "14", {FCap, FEc}, {"10mg", "20mg"}, true, 3, 25),
        chem("雷贝拉唑钠", "14", {FEc}, {"10mg", "20mg"}, true, 10, 40),
        chem("泮托拉唑钠", "14", {FEc}, {"20mg", "40mg"}, true, 8, 35),
        chem("法莫替丁", "14", {FTab}, {"20mg"}, false, 2, 8),
        chem("铝碳酸镁", "14", {FTab}, {"0.5g"}, false, 5, 20),
        chem("多潘立酮", "14", {FTab}, {"10mg"}, false, 5, 20),
        chem("蒙脱石", "14", {FPowder}, {"3g"}, false, 5, 20),
        chem("乳酸菌素", "14", {FTab}, {"0.4g"}, false, 3, 12),
        chem("双歧杆菌三联活菌", "14", {FCap}, {"0.21g"}, false, 10, 35),
        chem("莫沙必利", "14", {FTab}, {"5mg"}, true, 8, 30),
        chem("硝苯地平", "15", {FSr, FTab}, {"10mg", "20mg", "30mg"}, true, 3, 30),
        chem("苯磺酸氨氯地平", "15", {FTab}, {"5mg"}, true, 3, 30),
        chem("缬沙坦", "15", {FCap}, {"80mg", "160mg"}, true, 10, 45),
        chem("厄贝沙坦", "15", {FTab}, {"75mg", "0.15g"}, true, 8, 40),
        chem("氯沙坦钾", "15", {FTab}, {"50mg", "100mg"}, true, 10, 45),
        chem("酒石酸美托洛尔", "15", {FTab, FSr}, {"25mg", "47.5mg"}, true, 3, 30),
        chem("阿托伐他汀钙", "15", {FTab}, {"10mg", "20mg"}, true, 8, 50),
        chem("辛伐他汀", "15", {FTab}, {"10mg", "20mg"}, true, 3, 20),
        chem("瑞舒伐他汀钙", "15", {FTab}, {"5mg", "10mg"}, true, 8, 45),
        chem("硫酸氢氯吡格雷", "15", {FTab}, {"25mg", "75mg"}, true, 15, 90),
        chem("单硝酸异山梨酯", "15", {FSr, FTab}, {"20mg", "40mg"}, true, 4, 25),
        chem("卡托普利", "15", {FTab}, {"25mg"}, true, 1, 6),
        chem("马来酸依那普利", "15", {FTab}, {"5mg", "10mg"}, true, 2, 12),
        chem("氢氯噻嗪", "15", {FTab}, {"25mg"}, true, 1, 4),
        chem("螺内酯", "15", {FTab}, {"20mg"}, true, 2, 8),
        chem("盐酸二甲双胍", "16", {FTab, FSr}, {"0.25g", "0.5g"}, true, 2, 20),
        chem("格列美脲", "16", {FTab}, {"1mg", "2mg"}, true, 6, 40),
        chem("格列齐特", "16", {FSr}, {"30mg"}, true, 8, 35),
        chem("阿卡波糖", "16", {FTab}, {"50mg"}, true, 15, 60),
        chem("左甲状腺素钠", "16", {FTab}, {"50μg"}, true, 10, 35),
        chem("维生素C", "17", {FTab}, {"0.1g"}, false, 1, 6),
        chem("维生素B1", "17", {FTab}, {"10mg"}, false, 1, 5),
        chem("维生素B6", "17", {FTab}, {"10mg"}, false, 1, 5),
        chem("复合维生素B", "17", {FTab}, {"复方"}, false, 1, 6),
        chem("维生素E", "17", {FCap}, {"0.1g"}, false, 3, 20),
        chem("葡萄糖酸钙", "17", {FOral}, {"10ml"}, false, 8, 30),
        chem("碳酸钙D3", "17", {FTab, FGran}, {"0.6g", "1.5g"}, false, 10, 45),
        chem("叶酸", "17", {FTab}, {"0.4mg", "5mg"}, false, 3, 20),
        chem("甲钴胺", "17", {FTab}, {"0.5mg"}, false, 8, 30),
        chem("葡萄糖酸锌", "17", {FOral, FGran}, {"10ml"}, false, 6, 25),
        chem("红霉素", "18", {FOint}, {}, false, 1, 5),
        chem("莫匹罗星", "18", {FOint}, {}, false, 8, 25),
        chem("酮康唑", "18", {FCream}, {}, false, 5, 18),
        chem("硝酸咪康唑", "18", {FCream}, {}, false, 5, 18),
        chem("氧氟沙星", "18", {FEye}, {}, true, 3, 15),
        chem("玻璃酸钠", "18", {FEye}, {}, true, 15, 50),
        chem("妥布霉素", "18", {FEye}, {}, true, 8, 25),
        chem("氯雷他定", "19", {FTab}, {"10mg"}, false, 5, 25),
        chem("盐酸西替利嗪", "19", {FTab}, {"10mg"}, false, 4, 25),
        chem("马来酸氯苯那敏", "19", {FTab}, {"4mg"}, false, 1, 4),
        chem("依巴斯汀", "19", {FTab}, {"10mg"}, false, 8, 30),
        chem("地塞米松", "19", {FTab, FInj}, {"0.75mg"}, true, 1, 8),
        chem("醋酸泼尼松", "19", {FTab}, {"5mg"}, true, 1, 8),
        // ---- Chinese patent medicines ----
        tcm("感冒清热", "21", {FTcmGran, FTcmCap}),
        tcm("板蓝根", "21", {FTcmGran}, 3, 15),
        tcm("银翘解毒", "21", {FTcmTab, FPill, FTcmGran}),
        tcm("小柴胡", "21", {FTcmGran, FTcmTab}),
        tcm("夏桑菊", "21", {FTcmGran}, 3, 15),
        tcm("感冒灵", "21", {FTcmGran, FTcmCap}),
        tcm("双黄连", "21", {FOral, FTcmCap, FTcmGran}),
        tcm("抗病毒", "21", {FOral, FTcmGran}),
        tcm("藿香正气", "21", {FOral, FTcmCap, FPill}),
        tcm("桑菊感冒", "21", {FTcmTab}),
        tcm("午时茶", "21", {FTcmGran}),
        tcm("牛黄解毒", "22", {FTcmTab, FPill}, 2, 10),
        tcm("黄连上清", "22", {FTcmTab, FPill}),
        tcm("三黄", "22", {FTcmTab}, 2, 10),
        tcm("穿心莲", "22", {FTcmTab}, 3, 15),
        tcm("清开灵", "22", {FTcmGran, FTcmCap}),
        tcm("牛黄上清", "22", {FPill, FTcmTab}),
        tcm("龙胆泻肝", "22", {FPill}),
        tcm("六味地黄", "23", {FPill, FTcmCap}, 8, 35),
        tcm("杞菊地黄", "23", {FPill}, 8, 35),
        tcm("知柏地黄", "23", {FPill}, 8, 35),
        tcm("金匮肾气", "23", {FPill}, 10, 40),
        tcm("补中益气", "23", {FPill, FTcmGran}, 8, 35),
        tcm("人参归脾", "23", {FPill}, 10, 45),
        tcm("归脾", "23", {FPill}, 8, 35),
        tcm("十全大补", "23", {FPill}, 10, 40),
        tcm("八珍", "23", {FTcmGran, FPill}, 10, 40),
        tcm("生脉", "23", {FOral}, 10, 35),
        tcm("参苓白术", "23", {FPowder, FTcmGran}, 10, 35),
        tcm("香砂养胃", "24", {FPill, FTcmGran}),
        tcm("保和", "24", {FPill}),
        tcm("健胃消食", "24", {FTcmTab}),
        tcm("木香顺气", "24", {FPill}),
        tcm("越鞠", "24", {FPill}),
        tcm("逍遥", "24", {FPill}),
        tcm("加味逍遥", "24", {FPill}),
        tcm("四磨汤", "24", {FOral}),
        tcm("复方丹参", "25", {FTcmTab}, 3, 20),
        tcm("银杏叶", "25", {FTcmTab, FTcmCap}, 10, 45),
        tcm("血塞通", "25", {FTcmTab, FTcmCap}, 10, 45),
        tcm("血府逐瘀", "25", {FTcmCap, FOral}, 12, 50),
        tcm("丹七", "25", {FTcmTab}, 8, 30),
        tcm("川贝枇杷", "26", {FSyrup}, 8, 30),
        tcm("蛇胆川贝", "26", {FOral, FTcmCap}),
        tcm("复方鲜竹沥", "26", {FOral}),
        tcm("橘红", "26", {FPill, FTcmTab}),
        tcm("通宣理肺", "26", {FPill, FTcmTab}),
        tcm("清肺抑火", "26", {FPill}),
        tcm("桂枝茯苓", "27", {FPill, FTcmCap}, 10, 40),
        tcm("益母草", "27", {FTcmGran}, 5, 20),
        tcm("乌鸡白凤", "27", {FPill}, 10, 40),
        // ---- slices ----
        slice("黄芪", "31", 15, 60),   slice("党参", "31", 30, 120), slice("当归", "31", 30, 120),
        slice("枸杞子", "31", 20, 80), slice("白术", "31", 20, 70),  slice("山药", "31", 10, 40),
        slice("熟地黄", "31", 10, 40), slice("白芍", "31", 15, 50),  slice("麦冬", "31", 30, 100),
        slice("甘草", "31", 8, 30),    slice("金银花", "32", 60, 200), slice("菊花", "32", 20, 80),
        slice("黄芩", "32", 15, 50),   slice("连翘", "32", 30, 90),  slice("栀子", "32", 10, 40),
        slice("蒲公英", "32", 8, 30),  slice("桂枝", "33", 8, 30),   slice("防风", "33", 30, 100),
        slice("薄荷", "33", 8, 30),    slice("柴胡", "33", 40, 150), slice("葛根", "33", 8, 30),
        slice("紫苏叶", "33", 8, 30),  slice("陈皮", "34", 10, 40),  slice("川芎", "34", 20, 70),
        slice("丹参", "34", 15, 50),   slice("红花", "34", 60, 200), slice("香附", "34", 10, 40),
        slice("茯苓", "35", 15, 50),   slice("泽泻", "35", 10, 40),  slice("薏苡仁", "35", 8, 30),
        slice("车前子", "35", 10, 40),
        // ---- devices ----
        device("医用外科口罩", "41", "盒", "只", 50, {"17.5cm*9.5cm 50只"}, 10, 40),
        device("一次性使用医用口罩", "41", "盒", "只", 50, {"17.5cm*9.5cm 50只"}, 5, 25),
        device("一次性使用医用橡胶检查手套", "41", "盒", "只", 100, {"M 100只", "L 100只"}, 20, 60),
        device("电子体温计", "42", "支", "", 0, {"笔式", "软头"}, 10, 40),
        device("血糖试纸", "42", "盒", "条", 50, {"50条"}, 40, 120),
        device("电子血压计", "42", "台", "", 0, {"上臂式", "腕式"}, 80, 300),
        device("医用棉签", "43", "包", "", 0, {"10cm*50支", "10cm*100支"}, 1, 5),
        device("医用创可贴", "43", "盒", "片", 100, {"72mm*19mm 100片"}, 5, 20),
        device("医用纱布块", "43", "包", "片", 10, {"8cm*10cm 10片"}, 2, 8),
        device("医用脱脂棉", "43", "包", "", 0, {"50g", "100g"}, 3, 12),
        device("弹性绷带", "43", "卷", "", 0, {"7.5cm*4.5m", "10cm*4.5m"}, 3, 15),
        device("一次性使用无菌注射器", "43", "盒", "支", 100, {"1ml*100支", "5ml*100支"}, 20, 60),
        device("75%乙醇消毒液", "44", "瓶", "", 0, {"100ml", "500ml"}, 3, 15),
        device("碘伏消毒液", "44", "瓶", "", 0, {"100ml", "500ml"}, 3, 15),
        device("过氧化氢消毒液", "44", "瓶", "", 0, {"100ml"}, 2, 8),
    };
    return v;
}

const QList<Place>& areas()
{
    // Nodes are code, name, parent: the top-level codes 1 and 2 have an empty parent, and each
    // child's code is its parent's code with one more digit, as 21 under 2.
    static const QList<Place> v = {
        {S("1"), S("本市"), QString()},   {S("11"), S("城东区"), S("1")}, {S("12"), S("城西区"), S("1")},
        {S("13"), S("城南区"), S("1")},   {S("14"), S("城北区"), S("1")}, {S("15"), S("开发区"), S("1")},
        {S("2"), S("外埠"), QString()},   {S("21"), S("临江县"), S("2")}, {S("22"), S("云水县"), S("2")},
        {S("23"), S("石桥镇"), S("2")},
    };
    return v;
}

const QList<Place>& depts()
{
    // Same layout as areas(); only department 5 has children, 51 to 53, and every other department
    // is top-level.
    static const QList<Place> v = {
        {S("1"), S("经理室"), QString()},   {S("2"), S("采购部"), QString()}, {S("3"), S("销售部"), QString()},
        {S("4"), S("仓储部"), QString()},   {S("5"), S("门店部"), QString()}, {S("51"), S("总店"), S("5")},
        {S("52"), S("东街分店"), S("5")},   {S("53"), S("西街分店"), S("5")}, {S("6"), S("质量管理部"), QString()},
        {S("7"), S("财务部"), QString()},
    };
    return v;
}

const QStringList& places()
{
    // Twenty place words. Like each pool below, it is a plain list with no codes, so any index
    // into it must stay below its size.
    static const QStringList v = L({"江州", "临江", "云水", "海陵", "北原", "东川", "南屏", "西岭", "青川", "楚丰",
                                    "吴陵", "秦安", "明川", "柳城", "石桥", "玉泉", "平川", "望海", "长岭", "白沙"});
    return v;
}

const QStringList& nameCores()
{
    // Forty two-character cores.
    static const QStringList v = L({"瑞宁", "康远", "安泽", "德润", "弘济", "嘉泽", "泓康", "景福", "君泰", "立恒",
                                    "茂源", "宁康", "润生", "盛元", "天佑", "万春", "维康", "祥和", "欣荣", "亿康",
                                    "远志", "泽众", "振德", "致和", "众益", "卓康", "博济", "澄明", "丰源", "广益",
                                    "和顺", "恒信", "惠泽", "济安", "嘉惠", "康宁", "利民", "明德", "启元", "善和"});
    return v;
}

const QStringList& makerSuffixes()
{
    // Five maker suffixes.
    static const QStringList v = L({"制药有限公司", "药业有限公司", "药业股份有限公司", "制药厂", "生物制药有限公司"});
    return v;
}

const QStringList& supplierSuffixes()
{
    // Four supplier suffixes.
    static const QStringList v = L({"医药有限公司", "医药贸易有限公司", "药业有限公司", "医药物流有限公司"});
    return v;
}

const QStringList& surnames()
{
    // Forty-five single-character surnames.
    static const QStringList v = L({"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
                                    "郭", "何", "林", "高", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹",
                                    "彭", "曾", "肖", "田", "董", "潘", "袁", "蔡", "蒋", "余", "杜", "叶", "程", "魏", "苏"});
    return v;
}

const QStringList& givenChars()
{
    // Forty-five single given-name characters.
    static const QStringList v = L({"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛",
                                    "明", "超", "秀", "霞", "平", "刚", "英", "华", "玉", "萍", "红", "建", "文", "辉", "力",
                                    "兰", "宁", "欣", "怡", "浩", "宇", "婷", "雪", "晨", "阳", "佳", "琳", "志", "斌", "慧"});
    return v;
}

const QStringList& streets()
{
    // Twelve street names.
    static const QStringList v = L({"人民路", "解放路", "建设路", "中山路", "和平街", "新华街", "文化路", "胜利路",
                                    "东风路", "光明街", "青年路", "长江路"});
    return v;
}

} // namespace demo
