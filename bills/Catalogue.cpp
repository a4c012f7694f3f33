/*
 * Builds the table of bill kinds once from a constant array of raw rows, then answers lookups and
 * derived questions over it. Each lookup walks catalogue() in row order and returns the address of
 * the first matching element. The list lives in a function-local static that is never changed
 * after it is built, so these pointers stay valid for the rest of the program. The view and leg
 * helpers work out names and signs from a kind's fields plus tablesOf, not from any table of their
 * own.
 */
#include "bills/Catalogue.h"

namespace bills {

namespace {

// Turns the rows' UTF-8 literals, including the Chinese names, into QString.
QString u(const char* s) { return QString::fromUtf8(s); }

// A plain aggregate of C strings and enums, so kRows can be a constant array. Its fields run in
// BillKind's order, because catalogue() converts them position by position. A new fact needs a Row
// field, a value in every kRows entry and a slot in the brace list in catalogue(), all at the same
// place.
struct Row {
    const char* name;
    int sort;
    const char* prefix;
    int classNo;
    int right;
    const char* command;
    const char* window;
    Side side;
    Role role;
    const char* header;
    const char* items;
    PayFilter pay;
    const char* party;
    const char* emp;
    const char* billType;
    int sign;
    Lines lines;
    bool agio;
    PrintAmount print;
};

// Short aliases so each kRows entry fits on two lines; they mean no more than the enumerators they
// name.
constexpr Side B = Side::Buy, S = Side::Sell, N = Side::None;
constexpr PayFilter All = PayFilter::None, Pre = PayFilter::Prepayment, Settle = PayFilter::Settlement;
constexpr Lines NoMove = Lines::None, Goods = Lines::Goods;
constexpr PrintAmount NoPrint = PrintAmount::None, PGoods = PrintAmount::Goods, PPlain = PrintAmount::Plain,
                      PPay = PrintAmount::Pay;

// sort: the numbering list's order, which is the order the settings window has always shown.
const Row kRows[] = {
    // name, sort, prefix, class, right, command, window, side, role, header, items, pay, party, emp,
    // bill type, sign, lines, agio, print
    {"订购单", 1, "DG", 202, 21, "订购单", "TfrmBuyOrder", B, Role::Order, "T_Buy_Order", "T_Buy_OrderItem", All, "ProviderNo",
     "EmpNo", "进货订单", 1, NoMove, true, PGoods},
    {"进货单", 2, "JH", 203, 22, "进货单", "TfrmBuyPick", B, Role::Pick, "T_Buy_Pick", "T_Buy_PickItem", All, "ProviderNo", "EmpNo",
     "进货入库", 1, Goods, true, PGoods},
    {"进货退货单", 3, "JT", 204, 24, "进货退货单", "TfrmBuyBack", B, Role::Back, "T_Buy_Back", "T_Buy_BackItem", All, "ProviderNo",
     "EmpNo", "进货退货", -1, Goods, true, PGoods},
    {"进货结算单", 4, "JJ", 205, 23, "进货结算单", "TfrmBuyPay", B, Role::Settlement, "T_Buy_Pay", "T_Buy_PayItem", Settle,
     "ProviderNo", "EmpNo", "进货结算", 1, NoMove, false, PPay},
    {"进货预付款", 5, "JY", 206, 23, "进货预付款", "TfrmBuyPayPre", B, Role::Prepayment, "T_Buy_Pay", "", Pre, "ProviderNo",
     "EmpNo", "进货预付", 1, NoMove, false, PPay},

    {"订销单", 6, "XD", 302, 31, "订销单", "TfrmSaleOrder", S, Role::Order, "T_Sale_Order", "T_Sale_OrderItem", All, "ClientNo",
     "EmpNo", "销售订单", 1, NoMove, true, PGoods},
    {"销售单", 7, "XS", 303, 32, "销售单", "TfrmSalePick", S, Role::Pick, "T_Sale_Pick", "T_Sale_PickItem", All, "ClientNo", "EmpNo",
     "往来销售", 1, Goods, true, PGoods},
    {"销售退货单", 8, "XT", 304, 34, "销售退货单", "TfrmSaleBack", S, Role::Back, "T_Sale_Back", "T_Sale_BackItem", All, "ClientNo",
     "EmpNo", "销售退货", -1, Goods, true, PGoods},
    // The counter's sale is made by the counter program, which has no command or class here.
    {"零售单", 19, "LS", 0, 0, "", "", S, Role::Counter, "T_Sale_Pos", "T_Sale_PosItem", All, "ClientNo", "EmpNo", "前台零售", 1,
     Goods, true, NoPrint},
    // The clinic's sale names no customer and no clerk, and needs no right of its own.
    {"门诊销售", 11, "MZ", 307, 0, "门诊销售", "TfrmSaleHis", S, Role::Clinic, "T_Sale_His", "T_Sale_HisItem", All, "", "", "门诊销售",
     1, Goods, true, NoPrint},
    {"销售结算单", 9, "XJ", 305, 33, "销售结算单", "TfrmSalePay", S, Role::Settlement, "T_Sale_Pay", "T_Sale_PayItem", Settle,
     "ClientNo", "EmpNo", "销售结算", 1, NoMove, false, PPay},
    {"销售预收款", 10, "XY", 306, 33, "销售预收款", "TfrmSalePayPre", S, Role::Prepayment, "T_Sale_Pay", "", Pre, "ClientNo",
     "EmpNo", "销售预收", 1, NoMove, false, PPay},

    // Stock bills: a stock-in and a count's gain count positive, a stock-out and a count's loss
    // negative; a transfer is two legs. Only stock-in and stock-out lines carry a discount.
    {"入库单", 12, "RK", 401, 41, "入库单", "TfrmStoreIn", N, Role::StockIn, "T_Store_In", "T_Store_InItem", All, "", "EmpNo",
     "药品入库", 1, Goods, true, PPlain},
    {"出库单", 13, "CK", 402, 42, "出库单", "TfrmStoreOut", N, Role::StockOut, "T_Store_Out", "T_Store_OutItem", All, "", "EmpNo",
     "药品出库", -1, Goods, true, PPlain},
    {"盘点单", 14, "PD", 403, 43, "盘点单", "TfrmStoreCheck", N, Role::Count, "T_Store_Check", "T_Store_CheckItem", All, "", "EmpNo",
     "盘盈盘亏", 1, Lines::Count, false, PrintAmount::Check},
    {"调拨单", 15, "DB", 404, 47, "调拨单", "TfrmStoreShift", N, Role::Transfer, "T_Store_Shift", "T_Store_ShiftItem", All, "",
     "EmpNo", "库存调拨", 1, Lines::Transfer, false, PPlain},

    // The quality registers: numbered like bills, one table, kept under the GSP right.
    {"药品停售通知单", 16, "TS", 814, 5, "停售通知单", "TfrmGSPSaleStop", N, Role::Register, "T_GSP_SaleStop", "", All, "", "", "",
     0, NoMove, false, NoPrint},
    {"不合格药品报损审批表", 17, "BS", 815, 5, "不合格药品报损审批表", "TfrmGSPBadPdt", N, Role::Register, "T_GSP_BadPdt", "", All, "",
     "", "", 0, NoMove, false, NoPrint},
    {"养护检查记录", 18, "YH", 816, 5, "库存药品养护检查记录表", "TfrmGSPStockCheck", N, Role::Register, "T_GSP_StockCheck", "", All,
     "", "", "", 0, NoMove, false, NoPrint},
};

// A linear scan in catalogue order. With duplicate values the earlier row wins, and nullptr comes
// back when nothing matches.
template <class Match>
const BillKind* firstWhere(Match match)
{
    for (const BillKind& k : catalogue())
        if (match(k))
            return &k;
    return nullptr;
}

} // namespace

const QList<BillKind>& catalogue()
{
    // The lambda runs once, on the first call; function-local static initialisation in C++ is also
    // done only once across threads.
    static const QList<BillKind> all = [] {
        QList<BillKind> out;
        for (const Row& r : kRows)
            out << BillKind{u(r.name), r.sort,  u(r.prefix), r.classNo,  r.right, u(r.command), u(r.window),
                            r.side,    r.role,  u(r.header), u(r.items), r.pay,   u(r.party),   u(r.emp),
                            u(r.billType), r.sign, r.lines,  r.agio,     r.print};
        return out;
    }();
    return all;
}

const BillKind* byName(const QString& name)
{
    return firstWhere([&](const BillKind& k) { return k.name == name; });
}

const BillKind* byClass(int classNo)
{
    // Class 0 means "none". The counter's row has classNo 0, so without this guard byClass(0)
    // would return 零售单.
    if (classNo == 0)
        return nullptr;
    return firstWhere([&](const BillKind& k) { return k.classNo == classNo; });
}

const BillKind* byCommand(const QString& command)
{
    // The counter's row has an empty command, so an empty argument would otherwise match it.
    if (command.isEmpty())
        return nullptr;
    return firstWhere([&](const BillKind& k) { return k.command == command; });
}

const BillKind* byBillType(const QString& billType)
{
    // The three registers have an empty billType; without the guard, byBillType("") would return
    // 药品停售通知单.
    if (billType.isEmpty())
        return nullptr;
    return firstWhere([&](const BillKind& k) { return k.billType == billType; });
}

// Each pair is unique except Side::None with Role::Register, which fits three rows; that call
// returns the first, 药品停售通知单. A pair no row has, such as (None, Order), gives nullptr.
const BillKind* of(Side side, Role role)
{
    return firstWhere([&](const BillKind& k) { return k.side == side && k.role == role; });
}

// Collects every match, ignoring case. For example, "t_buy_pay" yields 进货结算单 and then 进货预付款.
// Callers can tell a table of one kind from a shared one by the list's size.
QList<const BillKind*> byHeader(const QString& header)
{
    QList<const BillKind*> out;
    for (const BillKind& k : catalogue())
        if (k.header.compare(header, Qt::CaseInsensitive) == 0)
            out << &k;
    return out;
}

// Right 0 means no right is needed. The guard keeps namesOfRight(0) from listing the counter and
// clinic rows. For example, 5 gives the three register names joined by "/", and 23 gives two
// names.
QString namesOfRight(int right)
{
    QStringList out;
    if (right > 0)
        for (const BillKind& k : catalogue())
            if (k.right == right)
                out << k.name;
    return out.join(QLatin1Char('/'));
}

// Kinds with no stock lines are in no movement view. Stock kinds (Side::None) go to v_Store_Item
// and trade kinds to their side's itemView. For example, 进货单 gives v_Buy_Item and 盘点单 gives
// v_Store_Item.
QString movementView(const BillKind& k)
{
    if (k.lines == Lines::None)
        return {};
    return k.side == Side::None ? QStringLiteral("v_Store_Item") : tablesOf(k.side).itemView;
}

// This is keyed on billType, not lines, so settlements and prepayments still get their side's flow
// view. A stock kind has a billType but Side::None, so tablesOf returns an empty flowView. For
// example, 入库单 gives an empty string.
QString flowView(const BillKind& k)
{
    return k.billType.isEmpty() ? QString() : tablesOf(k.side).flowView;
}

// Goods and count kinds get one leg on StoreNo with the kind's own sign; for example, 出库单 gives
// {StoreNo, -1}. A transfer's two legs have fixed signs whatever its row's sign is.
QList<Leg> legs(const BillKind& k)
{
    switch (k.lines) {
    case Lines::None: return {};
    case Lines::Goods:
    case Lines::Count: return {{QStringLiteral("StoreNo"), k.sign}};
    case Lines::Transfer: return {{QStringLiteral("StoreNo_Out"), -1}, {QStringLiteral("StoreNo_In"), 1}};
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return {};
}

// A trade kind on the sell side reads its sign inverted. 销售退货单 (sign -1) comes into the store and
// 销售单 (+1) does not. For every other side, positive means in: 进货单 +1 is in, 出库单 -1 is out, and a
// transfer's StoreNo_In leg (+1) is in.
bool intoStore(const BillKind& k, const Leg& leg)
{
    // A sale counts positive in its view while the goods leave the store.
    return k.side == Side::Sell ? leg.sign < 0 : leg.sign > 0;
}

// Three function-local statics returned by reference, so a caller may keep the reference. Any side
// other than Buy or Sell gets the all-empty set.
const SideTables& tablesOf(Side side)
{
    static const SideTables buy{QStringLiteral("ProviderNo"),   QStringLiteral("TF_Provider"), QStringLiteral("TF_PdtPriceProvider"),
                                QStringLiteral("v_Buy_Item"),   QStringLiteral("v_Buy_Flow"),  QStringLiteral("v_Buy_Cope"),
                                QStringLiteral("v_Finance_CopeBuy")};
    static const SideTables sell{QStringLiteral("ClientNo"),    QStringLiteral("TF_Client"),   QStringLiteral("TF_PdtPriceClient"),
                                 QStringLiteral("v_Sale_Item"), QStringLiteral("v_Sale_Flow"), QStringLiteral("v_Sale_Cope"),
                                 QStringLiteral("v_Finance_CopeSale")};
    static const SideTables none{};
    return side == Side::Buy ? buy : side == Side::Sell ? sell : none;
}

} // namespace bills
