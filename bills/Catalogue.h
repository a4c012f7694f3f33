#pragma once
// The bill kinds of the books: one row a kind, every fact about a kind declared once. The number
// rules the schema seeds, the movement views' branches, the command table's and the rights'
// bill entries, the print layouts' kinds, the reports' bill sources and the exchange file's
// tables all read these rows; nothing else names a kind's tables or numbers.
//
// Plain facts, no database: this library sits below every other one (Qt Core only).

#include <QList>
#include <QString>
#include <QStringList>

namespace bills {

// The side of the trade a kind belongs to: buying from suppliers, selling to customers, or
// neither (stock bills, the quality registers).
enum class Side { None, Buy, Sell };

// What a kind is within its side.
enum class Role {
    Order,        // 订购单 / 订销单: no stock moves
    Pick,         // 进货单 / 销售单: the receipt or delivery
    Back,         // 进货退货单 / 销售退货单
    Settlement,   // 进货结算单 / 销售结算单: pays open receipts (deliveries)
    Prepayment,   // 进货预付款 / 销售预收款: money in advance, header only
    Counter,      // 零售单: the counter's sale
    Clinic,       // 门诊销售: the clinic's sale to a patient
    StockIn,      // 入库单
    StockOut,     // 出库单
    Count,        // 盘点单
    Transfer,     // 调拨单
    Register,     // the quality registers: one row a record, no items
};

// Which rows of a header table are the kind's: a side's settlements and prepayments share one
// table and are told apart by PayType (0 prepayment; 1 payment, 2 prepaid money applied).
enum class PayFilter {
    None,         // every row
    Prepayment,   // PayType = 0
    Settlement,   // PayType <> 0
};

// How a kind's lines move stock in the movement views (v_Buy_Item, v_Sale_Item, v_Store_Item).
enum class Lines {
    None,       // no stock moves (orders, payments, registers)
    Goods,      // Quantity in the header's store, signed by the kind's sign
    Count,      // counted minus book quantity (Quantity - StockQty) in the header's store
    Transfer,   // out of StoreNo_Out and into StoreNo_In
};

// The line amount the fixed print layouts show.
enum class PrintAmount {
    None,    // the kind has no fixed layout
    Goods,   // Quantity x Price x Agio / 100
    Plain,   // Quantity x Price
    Check,   // (Quantity - StockQty) x Price
    Pay,     // PaySum
};

struct BillKind {
    QString name;       // "进货单": the number rule, the command line's kind, what prints name
    int sort = 0;       // its place in the settings window's list of number rules (TS_BillNo.mSort)
    QString prefix;     // the number's prefix: "JH"
    int classNo = 0;    // TS_Custom class of the kind's window (grid layouts, designed print); 0: none
    int right = 0;      // rights-string position to open and edit the kind; 0: none needed
    QString command;    // the back office's command that opens its window: "进货单"; empty: none
    QString window;     // the window class serving the command: "TfrmBuyPick"
    Side side = Side::None;
    Role role = Role::Order;
    QString header;     // "T_Buy_Pick"
    QString items;      // "T_Buy_PickItem"; empty: the kind has no item rows
    PayFilter pay = PayFilter::None;
    QString party;      // the header's party column: "ProviderNo" / "ClientNo"; empty: none
    QString emp;        // the header's clerk column: "EmpNo"; empty: none
    QString billType;   // what the movement and flow views call its lines: "进货入库"; empty: in no view
    int sign = 0;       // +1: the views count its quantities and amounts positive; -1 negative
    Lines lines = Lines::None;
    bool agio = false;  // the movement's line amount counts the row's discount (Agio)
    PrintAmount print = PrintAmount::None;
};

// Every kind, in the order the views unite their branches: purchase (order, receipt, return,
// settlement, prepayment), sales (order, delivery, return, counter, clinic, settlement,
// prepayment), stock (in, out, count, transfer), the quality registers.
const QList<BillKind>& catalogue();

// Lookups; nullptr (empty) when there is none. Names and tables compare without regard to case.
const BillKind* byName(const QString& name);
const BillKind* byClass(int classNo);
const BillKind* byCommand(const QString& command);
const BillKind* byBillType(const QString& billType);   // "进货入库", "进货结算", ...
const BillKind* of(Side side, Role role);
// The kinds kept in a header table, in catalogue order (T_Buy_Pay: the settlement, the prepayment).
QList<const BillKind*> byHeader(const QString& header);

// The kinds that name a right, "/"-joined: "进货结算单/进货预付款" for 23.
QString namesOfRight(int right);

// The movement view a kind's lines are in (v_Buy_Item, v_Sale_Item, v_Store_Item); empty: none.
QString movementView(const BillKind& k);
// The flow view a kind's lines or payments are in (v_Buy_Flow, v_Sale_Flow); empty: none.
QString flowView(const BillKind& k);

// One store a kind's lines move, with the sign they count in the movement view.
struct Leg {
    QString store;   // the header's store column: "StoreNo", "StoreNo_Out", "StoreNo_In"
    int sign;        // +1 / -1
};
// The stores the kind moves (a transfer two, a goods bill or count one, the rest none).
QList<Leg> legs(const BillKind& k);
// Whether a line of a leg brings goods into its store: a receipt, a sales return, a stock-in,
// the transfer's receiving leg; a count's difference counts as it comes.
bool intoStore(const BillKind& k, const Leg& leg);

// The tables and views of one side of the trade.
struct SideTables {
    QString partyColumn;   // ProviderNo / ClientNo
    QString partyTable;    // TF_Provider / TF_Client
    QString priceList;     // the partner's last prices: TF_PdtPriceProvider / TF_PdtPriceClient
    QString itemView;      // v_Buy_Item / v_Sale_Item
    QString flowView;      // v_Buy_Flow / v_Sale_Flow
    QString copeView;      // the open receipts (deliveries): v_Buy_Cope / v_Sale_Cope
    QString accountView;   // the partners' accounts: v_Finance_CopeBuy / v_Finance_CopeSale
};
const SideTables& tablesOf(Side side);   // Side::None: all empty

} // namespace bills
