// Every table of the three stores, column by column in the order the programs expect them.
//
// Conventions that hold for every table (and that the code relies on):
// - ID is an auto number and never a business key; rows are found by their text codes.
// - BatchNo is text(20) NOT NULL DEFAULT '' wherever it appears: stock is unique per store,
//   drug and batch, and a NULL batch would slip through that uniqueness.
// - Key codes are NOT NULL DEFAULT ''; master codes are unique regardless of letter case and
//   have a plain index as well, for joins and lookups by the exact code.
// - Bill headers have a unique BillNo, item tables an index on it.

#include "schema/SchemaDef.h"

namespace schema {

namespace {

// Builds one table; ID comes first in every table.
class Def {
public:
    explicit Def(const char* name, Store store = Store::Dat)
    {
        m_t.name = QString::fromLatin1(name);
        m_t.store = store;
        m_t.columns.push_back({QStringLiteral("ID"), ColType::Auto, 0, false, {}});
    }

    Def& text(const char* n, int size, bool notNull = false) { return col(n, ColType::Text, size, notNull); }
    Def& key(const char* n, int size) { return col(n, ColType::Text, size, true); }
    Def& batchNo() { return key("BatchNo", 20); }
    Def& lng(const char* n, const char* def = nullptr) { return col(n, ColType::Long, 0, true, def); }
    Def& shrt(const char* n, const char* def = nullptr) { return col(n, ColType::Short, 0, true, def); }
    Def& byte(const char* n) { return col(n, ColType::Byte, 0, true); }
    Def& dbl(const char* n, const char* def = nullptr) { return col(n, ColType::Double, 0, true, def); }
    Def& money(const char* n) { return col(n, ColType::Money, 0, true); }
    Def& date(const char* n) { return col(n, ColType::DateTime, 0, false); }
    Def& memo(const char* n) { return col(n, ColType::Memo, 0, false); }
    Def& binary(const char* n) { return col(n, ColType::Binary, 0, false); }

    // "ux_<table>_<tag>" / "ix_<table>_<tag>": index names are global on PostgreSQL.
    Def& unique(const char* tag, const char* columns) { return idx(tag, columns, true); }
    Def& index(const char* tag, const char* columns) { return idx(tag, columns, false); }
    // A partial index over the rows where `where` holds (kept in the columns after " WHERE ").
    Def& partial(const char* tag, const char* columns, const char* where)
    {
        idx(tag, columns, false);
        m_t.indexes.back().columns += QStringLiteral(" WHERE ") + QString::fromLatin1(where);
        return *this;
    }
    Def& check(const char* expr)
    {
        m_t.checks << QString::fromLatin1(expr);
        return *this;
    }

    Table take() { return std::move(m_t); }

private:
    Def& col(const char* n, ColType type, int size, bool notNull, const char* def = nullptr)
    {
        m_t.columns.push_back({QString::fromLatin1(n), type, size, notNull, def ? QString::fromLatin1(def) : QString()});
        return *this;
    }
    Def& idx(const char* tag, const char* columns, bool uniq)
    {
        m_t.indexes.push_back({(uniq ? QStringLiteral("ux_") : QStringLiteral("ix_")) + m_t.name.toLower() + QLatin1Char('_')
                                   + QString::fromLatin1(tag),
                               QString::fromLatin1(columns), uniq});
        return *this;
    }

    Table m_t;
};

// The columns every bill header starts with. The clinic sale has no employee.
Def header(const char* name, bool withEmp = true)
{
    Def d(name);
    d.key("BillNo", 20).date("BillDate");
    if (withEmp)
        d.text("EmpNo", 15);
    d.text("OperAcc", 20).byte("IsAudit").text("Memo", 80);
    return d;
}

// The drug line every full item table carries after ID and BillNo. Agio defaults to 100 so that
// a line written without a discount is worth Quantity*Price, not nothing.
Def item(const char* name, bool withEligibility = true)
{
    Def d(name);
    d.key("BillNo", 20).key("PdtNo", 15).key("UnitName", 8).dbl("Quantity").money("Price").dbl("Agio", "100");
    d.batchNo().text("ManuDate", 10).text("AbateDate", 10);
    if (withEligibility)
        d.text("Eligibility", 8);
    return d;
}

Def orderItem(const char* name)
{
    Def d(name);
    d.key("BillNo", 20).key("PdtNo", 15).key("UnitName", 8).dbl("Quantity").money("Price").dbl("Agio", "100");
    return d;
}

Def payItem(const char* name)
{
    Def d(name);
    d.key("BillNo", 20).text("PickBillNo", 20);
    d.money("BillAmt").money("PaidAmt").money("BackAmt").money("PaidBackAmt").money("CopeAmt").money("PaySum");
    return d;
}

Def treeDict(const char* name, const char* code, const char* title)
{
    Def d(name);
    d.key(code, 3).text(title, 20).text("ParentNo", 3);
    return d;
}

// Customers and suppliers share one shape.
Def party(const char* name, const char* code)
{
    Def d(name);
    d.key(code, 15).text("ShortName", 20).text("FullName", 80).text("AreaNo", 3).text("Artificial", 15);
    d.text("LinkMan", 15).text("Phone", 20).text("Fax", 20).text("Email", 60).text("Http", 60);
    d.text("Addr", 80).text("Postalcode", 6).text("Bank", 60).text("ACC", 30).text("TaxPayNo", 30);
    return d;
}

// A store records which version of its schema it holds; each store has its own.
Def schemaVersion(Store store)
{
    Def d("TS_SchemaVersion", store);
    d.lng("Version");
    return d;
}

// Windows colour values (blue-green-red). Scheme 1 is the look the back office starts with;
// scheme 2 a quieter alternative on pale blue.
constexpr const char* kBk1 = "16777215";       // white
constexpr const char* kText1 = "-2147483640";  // the system window-text colour
constexpr const char* kLine1 = "32768";        // green
constexpr const char* kClass1 = "16711680";    // blue
constexpr const char* kBk2 = "16446187";       // pale blue, RGB(235,242,250)
constexpr const char* kText2 = "0";            // black
constexpr const char* kLine2 = "8388608";      // navy, RGB(0,0,128)
constexpr const char* kClass2 = "128";         // maroon, RGB(128,0,0)

// Indexes every bill table gets by its shape: a unique number per header, the number of items,
// and the codes and dates that reports join and filter on.
void addBillIndexes(Table& t)
{
    if (!t.name.startsWith(QLatin1String("T_")))
        return;
    auto has = [&t](const char* c) {
        for (const Column& col : t.columns)
            if (col.name == QLatin1String(c))
                return true;
        return false;
    };
    auto add = [&t](const char* tag, const char* cols, bool uniq) {
        t.indexes.push_back({(uniq ? QStringLiteral("ux_") : QStringLiteral("ix_")) + t.name.toLower() + QLatin1Char('_')
                                 + QString::fromLatin1(tag),
                             QString::fromLatin1(cols), uniq});
    };
    const bool isItem = t.name.endsWith(QLatin1String("Item"));
    if (has("BillNo"))
        add("billno", "BillNo", !isItem);
    if (has("BillDate"))
        add("billdate", "BillDate", false);
    if (has("PdtNo")) {
        add("pdtno", "PdtNo", false);
        // Whether a drug code is used anywhere compares the code whatever its letter case.
        add("pdtno_ci", "UPPER(PdtNo)", false);
    }
    if (!isItem && has("ProviderNo"))
        add("providerno", "ProviderNo", false);
    if (!isItem && has("ClientNo"))
        add("clientno", "ClientNo", false);
    if (has("PickBillNo"))
        add("pickbillno", "PickBillNo", false);
    if (has("OrderBillNo"))
        add("orderbillno", "OrderBillNo", false);
}

std::vector<Table> build()
{
    std::vector<Table> v;
    auto add = [&v](Def d) { v.push_back(d.take()); };

    // ---- dictionaries ----
    add(Def("TD_PayMode").key("PayModeNo", 3).text("PayModeName", 20).unique("paymodeno", "UPPER(PayModeNo)"));
    add(treeDict("TDT_Area", "AreaNo", "AreaName").unique("areano", "UPPER(AreaNo)"));
    add(treeDict("TDT_Dept", "DeptNo", "DeptName").unique("deptno", "UPPER(DeptNo)"));
    add(treeDict("TDT_PdtCls", "PdtClsNo", "PdtClsName").unique("pdtclsno", "UPPER(PdtClsNo)"));

    // ---- master data ----
    add(Def("TF_Pdt")
            .key("PdtNo", 15)
            .text("BarCode", 20)
            .text("PdtName", 60)
            .text("PdtSpec", 30)
            .text("Manufacturer", 80)
            .text("PdtClsNo", 3)
            .text("UnitName", 8)
            .dbl("LowerLimit")
            .dbl("UpperLimit")
            .lng("CYC")
            .money("SalePrice1")
            .money("SalePrice2")
            .money("SalePrice3")
            .money("SalePrice4")
            .money("BuyPrice")
            .dbl("Quantity")
            .money("Cost")
            .money("Amount")
            .money("GSP_JobPrice")
            .shrt("GSP_Validity")
            .text("GSP_Ratify", 30)
            .text("GSP_Brand", 8)
            .text("GSP_Attestation", 4)
            .text("GSP_Pack", 4)
            .text("GSP_QC", 8)
            .text("GSP_Conclusion", 8)
            .text("HelpCode", 20)
            .text("PdtNm2", 60)
            .text("SaveStoreNo", 3)
            .byte("IsDoctor")
            .text("PdtType", 20)
            .byte("NeedTrace")
            // First-business approval: 0 未审核, 1 已审核, 2 停用; who approved and when.
            .shrt("FirstState")
            .text("FirstOper", 20)
            .date("FirstDate")
            // An ephedrine-compound preparation ("含麻黄碱"): limited per sale and per buyer.
            .byte("Ephedrine")
            .unique("pdtno", "UPPER(PdtNo)")
            .index("pdtno", "PdtNo")
            .index("barcode", "BarCode")
            // The help code typed at the counter or in a bill's drug cell, whatever its letter case.
            .index("helpcode_ci", "UPPER(HelpCode)")
            .index("pdtclsno", "PdtClsNo"));

    // A unit name is one unit whatever its letter case, and it is stored without surrounding
    // blanks, so that " Box" cannot pass for a unit of its own.
    add(Def("TF_PdtUnit")
            .key("PdtNo", 15)
            .key("UnitName", 8)
            .dbl("Rate")
            .money("SalePrice1")
            .money("SalePrice2")
            .money("SalePrice3")
            .money("SalePrice4")
            .money("BuyPrice")
            .unique("unit", "PdtNo,UPPER(UnitName)")
            .check("Rate > 0")
            .check("UnitName = TRIM(UnitName)"));

    // One barcode may be met on several lots over time, so it is looked up, not unique.
    add(Def("TF_PdtBarcode")
            .key("PdtNo", 15)
            .text("Barcode", 20)
            .batchNo()
            .date("Date")
            .index("barcode", "Barcode")
            .index("pdtno", "PdtNo")
            .index("pdtno_ci", "UPPER(PdtNo)"));

    add(Def("TF_PdtPriceClient")
            .key("PdtNo", 15)
            .key("UnitName", 8)
            .money("Price")
            .text("ClientNo", 15)
            .index("partner", "ClientNo,PdtNo")
            .index("pdtno", "PdtNo")
            .index("pdtno_ci", "UPPER(PdtNo)"));
    add(Def("TF_PdtPriceProvider")
            .key("PdtNo", 15)
            .key("UnitName", 8)
            .money("Price")
            .text("ProviderNo", 15)
            .index("partner", "ProviderNo,PdtNo")
            .index("pdtno", "PdtNo")
            .index("pdtno_ci", "UPPER(PdtNo)"));

    add(Def("TF_PdtStockItem")
            .key("StoreNo", 3)
            .key("PdtNo", 15)
            .batchNo()
            .dbl("Quantity")
            .text("ManuDate", 10)
            .text("AbateDate", 10)
            .text("Eligibility", 8)
            .unique("lot", "StoreNo,PdtNo,BatchNo")
            .index("pdtno", "PdtNo")
            .index("pdtno_ci", "UPPER(PdtNo)")
            .index("abatedate", "AbateDate")    // the expired list reads the batches before a date
            // The short-stock warning after a sale reads the batches below zero; the condition is
            // written exactly as that query writes it, or neither engine uses the index.
            .partial("short", "StoreNo,PdtNo,BatchNo", "Quantity < -0.000000001"));

    // Kept so that older tools and exports find it, but the posting code never uses it: a table
    // every workstation sees cannot hold one workstation's scratch rows. Posting works in
    // connection-private temporary tables instead.
    add(Def("TF_StockTemp")
            .text("StoreNo", 3)
            .text("PdtNo", 15)
            .batchNo()
            .text("Barcode", 20)
            .text("UnitName", 8)
            .dbl("Quantity")
            .money("Amount")
            .text("ManuDate", 10)
            .text("AbateDate", 10)
            .index("pdtno_ci", "UPPER(PdtNo)"));

    // IsRetail: a customer who buys for his own use ("零售客户"), whose deliveries keep the
    // limits of the counter (ephedrine compounds).
    add(party("TF_Client", "ClientNo")
            .byte("IsRetail")
            .unique("clientno", "UPPER(ClientNo)")
            .index("clientno", "ClientNo")
            .index("areano", "AreaNo"));
    // FirstState, FirstOper, FirstDate: the supplier's first-business approval, as for drugs.
    add(party("TF_Provider", "ProviderNo")
            .shrt("FirstState")
            .text("FirstOper", 20)
            .date("FirstDate")
            .unique("providerno", "UPPER(ProviderNo)")
            .index("providerno", "ProviderNo")
            .index("areano", "AreaNo"));

    add(Def("TF_Emp")
            .key("EmpNo", 15)
            .text("EmpName", 15)
            .text("DeptNo", 3)
            .text("Duty", 20)
            .text("Sex", 2)
            .text("EduLevel", 4)
            .text("NativePlace", 20)
            .date("Birthday")
            .date("JoinDate")
            .text("IDCardNo", 18)
            .text("Phone", 20)
            .text("MobilePhone", 20)
            .text("Email", 60)
            .text("Addr", 80)
            .text("Postalcode", 6)
            .unique("empno", "UPPER(EmpNo)")
            .index("empno", "EmpNo")
            .index("deptno", "DeptNo"));

    add(Def("TF_Store")
            .key("StoreNo", 3)
            .text("StoreName", 20)
            .text("StoreAddr", 80)
            .text("StoreNote", 80)
            .unique("storeno", "UPPER(StoreNo)")
            .index("storeno", "StoreNo"));

    // ---- system tables of the business store ----
    // OperPWD holds a password hash string (algorithm, parameters, salt and hash), not a password.
    add(Def("TS_Oper")
            .key("OperAcc", 20)
            .text("OperNote", 80)
            .text("OperPWD", 200)
            .text("OperRights", 250)
            .unique("operacc", "OperAcc"));

    // Wrong passwords per account, shared by every program and workstation, so that a new
    // process cannot start counting again. LockUntil is UTC "yyyy-MM-ddTHH:mm:ss" or ''.
    add(Def("TS_LoginFail")
            .key("OperAcc", 20)
            .lng("Failures")
            .text("LockUntil", 20, true)
            .unique("operacc", "OperAcc"));

    // The change log: one row per change to the books, appended in the change's own transaction
    // and never updated or deleted. Hash is SHA-256 over the row's canonical text and PrevHash,
    // the Hash of the row before it (by ID), so the rows form one chain (core/ChangeLog).
    // Only the time is indexed: the report always reads a period, and its other filters narrow
    // that period's rows; every further index would be one more page written by each sale.
    add(Def("TS_ChangeLog")
            .date("LogTime")
            .text("OperAcc", 20, true)
            .text("Workstation", 64, true)
            .text("Program", 20, true)
            .text("Action", 10, true)
            .text("TableName", 30, true)
            .text("KeyValue", 80, true)
            .memo("Changes")
            .text("PrevHash", 64, true)
            .text("Hash", 64, true)
            .index("logtime", "LogTime"));

    // The approved bill lines summed per day, kept by the approvals in their own transaction
    // (schema::daySumPosting); the summaries read them instead of every line. The key is the
    // unique index, the day first (the summaries read a period); a group whose lines were all
    // withdrawn goes.
    add(Def("TS_DaySum")
            .date("BillDay")
            .key("BillType", 10)
            .key("StoreNo", 3)
            .key("PartyNo", 20)
            .key("EmpNo", 15)
            .key("PdtNo", 15)
            .key("UnitName", 8)
            .byte("Dir")
            .lng("Lines")
            .dbl("Quantity")
            .money("Amt")
            .money("CostAmt")
            .unique("key", "BillDay,BillType,StoreNo,PartyNo,EmpNo,PdtNo,UnitName,Dir")
            // One drug's sums (a summary filtered by the drug code, compared whatever its letter
            // case). Not named *_pdtno_ci: the upgrade steps that make those come before this table.
            .index("drug", "UPPER(PdtNo)")
            .check("BillDay IS NOT NULL"));

    add(Def("TS_BillNo")
            .shrt("mSort")
            .key("BillName", 30)
            .text("HeadChar", 4)
            .text("TableName", 30)
            .text("Month", 20)
            .index("billname", "BillName"));

    // Decimal places default to 2 so that a settings row made by a bare INSERT is usable.
    add(Def("TS_Setup")
            .text("UserName", 80)
            .text("UserPhone", 30)
            .text("UserFax", 20)
            .text("UserAddr", 80)
            .text("UserPostalcode", 6)
            .text("UserBank", 60)
            .text("UserACC", 30)
            .text("UserTaxPayNo", 30)
            .shrt("QtyPoint", "2")
            .shrt("AmtPoint", "2")
            .byte("TraceForce")
            // The quality controls (all off in a new or upgraded store, so nobody's work stops):
            // licences checked at approval, the licence kinds each party kind needs ("a/b,c":
            // a or b, and c), how many days ahead the licence alert looks; the first-business
            // approval; the ephedrine compounds' limit per sale in smallest packages and whether
            // it holds per buyer and day across bills.
            .byte("LicenseCheck")
            .text("LicenseNeedProvider", 200, true)
            .text("LicenseNeedClient", 200, true)
            .shrt("LicenseWarnDays", "30")
            .byte("FirstCheck")
            .shrt("EphedrineLimit", "2")
            .shrt("EphedrineDaily", "1"));

    add(Def("TS_CopeGroup").text("TitleName", 16).lng("Old_B").lng("Old_E"));

    // One row per window class number (FormName empty) for its print settings, and one per
    // class number and grid for the grid's column layout (Display): two windows that share a
    // class number keep their layouts apart. FormName names what the grid shows: the bill kind,
    // the report, the list's table, the finder.
    add(Def("TS_Custom")
            .lng("ClassNo")
            .memo("Display")
            .memo("Report")
            .shrt("SelectedRpt")
            .binary("CustomRpt")
            .text("FormName", 60, true)
            .unique("classform", "ClassNo,FormName"));

    add(Def("TS_PosBillSetting")
            .text("FName", 30)
            .text("FCaption", 100)
            .shrt("FValue")
            .lng("FLeft")
            .lng("FTop")
            .lng("FWidth")
            .lng("FHeight")
            .shrt("FAlign")
            .shrt("FontCharset")
            .lng("FontColor")
            .lng("FontHeight")
            .text("FontName", 30)
            .shrt("FontPitch")
            .shrt("FontSize")
            .byte("FontStyleBold")
            .byte("FontStyleItalic")
            .byte("FontStyleUnderline")
            .byte("FontStyleStrikeOut"));

    add(schemaVersion(Store::Dat));

    // ---- purchasing ----
    add(header("T_Buy_Order")
            .text("ProviderNo", 15)
            .text("DeliveryAddr", 80)
            .date("DeliveryDate")
            .text("PayModeNo", 3)
            .shrt("GatheringTerm")
            .byte("IsStop"));
    add(orderItem("T_Buy_OrderItem"));
    add(header("T_Buy_Pick")
            .text("ProviderNo", 15)
            .text("StoreNo", 3)
            .text("PayModeNo", 3)
            .shrt("GatheringTerm")
            .byte("IsPaid")
            .text("Sel", 2)
            .text("EmpNo_Check", 15));
    add(item("T_Buy_PickItem").text("OrderBillNo", 20).text("Barcode", 20).memo("TraceCodes"));
    add(header("T_Buy_Back").text("ProviderNo", 15).text("StoreNo", 3).shrt("RefundMode"));
    add(item("T_Buy_BackItem").text("PickBillNo", 20).memo("TraceCodes"));
    add(header("T_Buy_Pay").text("ProviderNo", 15).shrt("PayType").money("PaySum").text("PayBillNo", 20));
    add(payItem("T_Buy_PayItem"));

    // ---- sales ----
    add(header("T_Sale_Order")
            .text("ClientNo", 15)
            .text("DeliveryAddr", 80)
            .date("DeliveryDate")
            .text("PayModeNo", 3)
            .shrt("GatheringTerm")
            .byte("IsStop"));
    add(orderItem("T_Sale_OrderItem"));
    add(header("T_Sale_Pick")
            .text("ClientNo", 15)
            .text("StoreNo", 3)
            .text("PayModeNo", 3)
            .shrt("GatheringTerm")
            .byte("IsPaid")
            .text("Sel", 2)
            .text("BuyerName", 20)
            .text("BuyerIdNo", 18));
    add(item("T_Sale_PickItem").money("Cost").text("OrderBillNo", 20).memo("TraceCodes"));
    add(header("T_Sale_Back").text("ClientNo", 15).text("StoreNo", 3).shrt("RefundMode"));
    add(item("T_Sale_BackItem").money("Cost").text("PickBillNo", 20).text("Barcode", 20).memo("TraceCodes"));
    add(header("T_Sale_Pay").text("ClientNo", 15).shrt("PayType").money("PaySum").text("PayBillNo", 20));
    add(payItem("T_Sale_PayItem"));
    add(header("T_Sale_His", false)
            .text("StoreNo", 3)
            .text("Doctor", 12)
            .text("IllName", 12)
            .text("Sex", 2)
            .lng("Old")
            .text("Phone", 20)
            .text("Addr", 80)
            .text("Showing", 250)
            .text("Conclusion", 250)
            .lng("CopyQty"));
    add(item("T_Sale_HisItem", false).money("Cost"));
    add(header("T_Sale_Pos")
            .text("StoreNo", 3)
            .text("ClientNo", 20)
            .text("IllName", 12)
            .text("Sex", 2)
            .lng("Old")
            .text("Phone", 20)
            .date("ChckDate")
            .text("History", 60)
            .text("Doctor", 12)
            .memo("Content")
            // The buyer of ephedrine compounds: name and resident ID number.
            .text("BuyerName", 20)
            .text("BuyerIdNo", 18));
    add(Def("T_Sale_PosItem")
            .key("BillNo", 20)
            .key("PdtNo", 15)
            .key("UnitName", 8)
            .batchNo()
            .dbl("Quantity")
            .money("Price")
            .dbl("Agio", "100")
            .money("Cost"));

    // ---- stock ----
    add(header("T_Store_In").text("StoreNo", 3));
    add(item("T_Store_InItem").text("Barcode", 20));
    add(header("T_Store_Out").text("StoreNo", 3));
    add(item("T_Store_OutItem"));
    add(header("T_Store_Check").text("StoreNo", 3));
    add(Def("T_Store_CheckItem")
            .key("BillNo", 20)
            .key("PdtNo", 15)
            .batchNo()
            .key("UnitName", 8)
            .dbl("Quantity")
            .money("Price")
            .dbl("StockQty")
            .text("ManuDate", 10)
            .text("AbateDate", 10)
            .text("QStatus", 60)
            .text("DealResult", 60));
    add(header("T_Store_Shift").text("StoreNo_Out", 3).text("StoreNo_In", 3));
    add(Def("T_Store_ShiftItem")
            .key("BillNo", 20)
            .key("PdtNo", 15)
            .key("UnitName", 8)
            .batchNo()
            .dbl("Quantity")
            .money("Price")
            .text("ManuDate", 10)
            .text("AbateDate", 10));

    // ---- drug trace codes ----
    // The register: one row per package code, where it is now (in stock 0, sold 1, returned to
    // the supplier 2), the bill that brought it in and the one that took it out. The unique index
    // is what keeps two tills from selling one code: the second insert or conditional update fails
    // on either engine. Backfill marks a code first seen at a sale (stock older than the rule).
    add(Def("TF_TraceCode")
            .key("TraceCode", 20)
            .key("PdtNo", 15)
            .batchNo()
            .key("StoreNo", 3)
            .byte("State")
            .byte("Backfill")
            .text("InBillNo", 20)
            .date("InDate")
            .text("InOper", 20)
            .text("OutBillNo", 20)
            .date("OutDate")
            .text("OutOper", 20)
            .unique("tracecode", "TraceCode")
            .index("pdtno_batch", "PdtNo,BatchNo"));
    // Every movement of a code, in order: the code's history, and what the register is rebuilt
    // from when a bill's approval is withdrawn. Move is +1 into stock, -1 out of it.
    add(Def("TF_TraceFlow")
            .key("TraceCode", 20)
            .key("PdtNo", 15)
            .batchNo()
            .key("StoreNo", 3)
            .key("BillNo", 20)
            .key("BillKind", 30)
            .shrt("Move")
            .byte("State")
            .byte("Backfill")
            .date("BillDate")
            .date("MoveTime")
            .text("OperAcc", 20)
            .index("tracecode", "TraceCode")
            .index("billno", "BillNo")
            .index("pdtno_batch", "PdtNo,BatchNo")
            .index("movetime", "MoveTime"));

    // ---- quality registers: one row per record, numbered like bills ----
    add(Def("T_GSP_SaleStop")
            .key("BillNo", 20)
            .date("BillDate")
            .text("PdtNo", 15)
            .text("UnitName", 8)
            .dbl("Quantity")
            .batchNo()
            .text("CheckOut", 50)
            .text("DealWith", 50)
            .text("Conserve", 50)
            .date("NotiDate")
            .text("Relate", 50)
            .text("EmpNo_Done", 15)
            .text("EmpNo_QC", 15)
            .text("SavePlace", 50)
            .date("LiftDate"));
    add(Def("T_GSP_BadPdt")
            .key("BillNo", 20)
            .date("BillDate")
            .text("LossNo", 10)
            .text("PdtNo", 15)
            .text("UnitName", 8)
            .money("Price")
            .dbl("Quantity")
            .batchNo()
            .text("LossType", 20)
            .text("Reason", 200)
            .text("OperMind", 200)
            .text("QCMind", 200)
            .text("FinaMind", 200)
            .text("MngrMind", 200));
    add(Def("T_GSP_StockCheck")
            .key("BillNo", 20)
            .date("BillDate")
            .text("PdtNo", 15)
            .text("UnitName", 8)
            .dbl("Quantity")
            .batchNo()
            .date("MakeDate")
            .text("Pack", 50)
            .text("Mind", 50)
            .text("Memo", 50)
            .text("SavePlace", 20));

    // ---- quality controls ----
    // The kinds of licence ("药品经营许可证", …); users add their own.
    add(Def("TD_LicenseKind")
            .key("LicenseKindNo", 3)
            .text("LicenseKindName", 30)
            .unique("licensekindno", "UPPER(LicenseKindNo)")
            .unique("licensekindname", "LicenseKindName"));
    // One licence of a supplier, customer or drug. OwnerKind is "供应商", "客户" or "药品",
    // LicenseKind the kind's name; one row per owner and kind.
    add(Def("TF_License")
            .key("OwnerKind", 6)
            .key("OwnerNo", 15)
            .key("LicenseKind", 30)
            .text("LicenseNo", 50)
            .text("Issuer", 60)
            .date("ValidFrom")
            .date("ValidTo")
            .text("FilePath", 255)
            .text("Memo", 200)
            .unique("owner", "OwnerKind,UPPER(OwnerNo),LicenseKind")
            .index("validto", "ValidTo"));
    // Storage areas of a store with the temperature and humidity they must keep.
    add(Def("TF_StorageArea")
            .key("StoreNo", 3)
            .key("AreaName", 20)
            .dbl("TempMin")
            .dbl("TempMax")
            .dbl("HumMin", "35")
            .dbl("HumMax", "75")
            .unique("area", "UPPER(StoreNo),AreaName"));
    // Temperature and humidity readings of a storage area (温湿度记录).
    add(Def("T_GSP_TempReading")
            .key("StoreNo", 3)
            .key("AreaName", 20)
            .date("ReadTime")
            .dbl("Temperature")
            .dbl("Humidity")
            .text("Measures", 200)
            .text("Recorder", 20)
            .unique("read", "StoreNo,AreaName,ReadTime")
            .index("readtime", "ReadTime")
            .check("ReadTime IS NOT NULL"));

    // ---- patients ----
    add(Def("T_Ill_Doc")
            .key("IllNo", 20)
            .text("IllName", 20)
            .text("Sex", 2)
            .date("Birthday")
            .text("Phone", 20)
            .text("Addr", 80)
            .unique("illno", "UPPER(IllNo)")
            .index("illno", "IllNo"));
    add(Def("T_Ill_Page")
            .key("IllNo", 20)
            .lng("PageNo")
            .date("CheckDate")
            .text("Doctor", 20)
            .memo("Content")
            .index("illno", "IllNo"));

    // ---- workstation settings ----
    // The server fields hold encoded text, several times longer than what was typed.
    // The colour columns default to the preset schemes, so the row start-up inserts carries them;
    // the colours in use and the user's scheme start as scheme 1.
    add(Def("TST_Setup", Store::Info)
            .memo("UID")
            .memo("PWD")
            .memo("DBN")
            .memo("SVR")
            .text("StoreNo", 3)
            .lng("BKColor", kBk1)
            .lng("TextColor", kText1)
            .lng("LineColor", kLine1)
            .lng("ClassColor", kClass1)
            .lng("BKColor1", kBk1)
            .lng("TextColor1", kText1)
            .lng("LineColor1", kLine1)
            .lng("ClassColor1", kClass1)
            .lng("BKColor2", kBk2)
            .lng("TextColor2", kText2)
            .lng("LineColor2", kLine2)
            .lng("ClassColor2", kClass2)
            .lng("BKColor3", kBk1)
            .lng("TextColor3", kText1)
            .lng("LineColor3", kLine1)
            .lng("ClassColor3", kClass1));
    // The size a workstation's user gave each kind of child window (by window class), so it
    // opens that size next time.
    add(Def("TST_Window", Store::Info).key("WindowClass", 60).lng("Width").lng("Height").unique("class", "WindowClass"));
    add(schemaVersion(Store::Info));

    // ---- workstation scratch ----
    add(Def("TMP_Print", Store::Temp).text("Content", 1));
    add(Def("TMP_Pos", Store::Temp)
            .key("BillNo", 20)
            .text("ClientNo", 20)
            .text("EmpNo", 20)
            .text("IllName", 12)
            .text("Sex", 2)
            .lng("Old")
            .text("Phone", 20)
            .date("ChckDate")
            .text("History", 60)
            .text("Doctor", 12)
            .memo("Content")
            // The buyer of ephedrine compounds: name and resident ID number.
            .text("BuyerName", 20)
            .text("BuyerIdNo", 18));
    add(Def("TMP_PosItem", Store::Temp)
            .key("BillNo", 20)
            .key("PdtNo", 15)
            .text("PdtName", 60)
            .text("PdtSpec", 30)
            .key("UnitName", 8)
            .dbl("Quantity")
            .money("Price")
            .dbl("Agio", "100")
            .money("Amt")
            .dbl("StockQty")
            .batchNo()
            .memo("TraceCodes")
            .index("billno", "BillNo"));
    add(schemaVersion(Store::Temp));

    for (Table& t : v)
        addBillIndexes(t);
    return v;
}

} // namespace

const std::vector<Table>& tables()
{
    static const std::vector<Table> all = build();
    return all;
}

} // namespace schema
