/*
 * Builds the command table once, on first use, from the fixed row list kRows. A row whose group
 * starts with "#" opens a top menu, and every row after it belongs to that menu until the next
 * such row. Rows written with bill() have no window of their own; they take their window class and
 * right from the bill catalogue while the table is built. find, the caption helpers, groupsOf and
 * RunCommand all read that one built table, and RunCommand checks the right, then the empty
 * desktop, then the store list before the host performs the command. navigationGroups and
 * startAlertCommands name commands by caption, so those names have to match kRows.
 */
#include "core/CommandTable.h"

#include "bills/Catalogue.h"

#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"

#include <QHash>

namespace commands {

namespace {

// One menu row as written in kRows. mode is the integer value of Mode, right is the rights-string
// position, sep puts a separator above the item, and exclusive becomes needsEmptyDesktop.
struct Row {
    const char* group;     // sub-menu, "" for none; a top-menu row starts with "#"
    const char* name;
    // The accelerator letter, or 0 on top-menu rows; QLatin1Char turns 0 into a null QChar, and
    // menuCaption then adds no suffix.
    char accel;
    // nullptr only in bill() rows (whose window comes from the catalogue) and in top-menu rows,
    // which are skipped before this field is read; "" marks actions the main window does itself,
    // and such rows are never looked up in the catalogue.
    const char* window;
    int mode;
    int right;
    bool sep;
    bool exclusive;
};

// A bill kind's command: its window and right are the kind's (bills::Catalogue).
constexpr Row bill(const char* command, char accel, bool sep = false) { return {"", command, accel, nullptr, 1, 0, sep, false}; }

// The menu as the back office shows it. A row whose group starts with "#" opens a top menu.
// Sub-menu captions carry their own accelerator.
const Row kRows[] = {
    {"#辅助功能(&A)", nullptr, 0, nullptr, 0, 0, false, false},
    {"", "重新登录", 'L', "TfrmLogin", 2, 0, false, false},
    {"", "更改密码", 'P', "TfrmChangePWD", 2, 0, false, false},
    {"", "操作员管理", 'O', "TfrmOper", 1, 4, false, false},
    {"", "操作日志", 'G', "TfrmSysRptChangeLog", 1, 4, false, false},
    {"", "数据备份", 'B', "TfrmBackup", 2, 2, true, true},
    {"", "数据恢复", 'R', "TfrmResume", 2, 2, false, true},
    {"", "导入导出", 'E', "TfrmImExp", 1, 2, false, false},
    {"", "系统初始化", 'I', "TfrmInit", 2, 1, true, true},
    {"", "系统设置", 'S', "TfrmSetup", 2, 1, false, false},
    {"", "退出系统", 'X', "", 0, 0, true, false},

    {"#信息中心(&I)", nullptr, 0, nullptr, 0, 0, false, false},
    {"", "结算方式", 'J', "TfrmDictConst", 2, 0, false, false},
    {"", "部门资料", 'D', "TfrmDictGrade", 2, 0, false, false},
    {"", "地区资料", 'A', "TfrmDictGrade", 2, 0, false, false},
    {"", "员工资料", 'E', "TfrmEmp", 1, 11, false, false},
    {"", "客户资料", 'C', "TfrmClient", 1, 13, true, false},
    {"", "供应商资料", 'P', "TfrmProvider", 1, 14, false, false},
    {"", "仓库资料", 'S', "TfrmStore", 1, 0, false, false},
    {"", "药品类别", 'T', "TfrmDictGrade", 2, 0, true, false},
    {"", "药品资料", 'G', "TfrmPdt", 1, 12, false, false},
    {"", "电子病历", 'M', "TfrmIllDoc", 1, 0, true, false},
    {"", "处方查找", 'F', "TfrmCFFind", 1, 0, false, false},

    {"#进货管理(&B)", nullptr, 0, nullptr, 0, 0, false, false},
    {"", "查历史进价", 'H', "TfrmBuyPrice", 1, 25, false, false},
    bill("订购单", 'O', true),
    bill("进货单", 'B'),
    bill("进货退货单", 'R'),
    bill("进货预付款", 'Y'),
    bill("进货结算单", 'J'),
    {"按供应商统计(&P)", "供应商供货汇总表", 'T', "TfrmBuyRptProviderTotal", 1, 63, true, false},
    {"按供应商统计(&P)", "供应商供货明细表", 'D', "TfrmBuyRptProviderDetail", 1, 63, false, false},
    {"按药品统计(&G)", "药品进货汇总表", 'T', "TfrmBuyRptPdtTotal", 1, 63, false, false},
    {"按药品统计(&G)", "药品进货明细表", 'D', "TfrmBuyRptPdtDetail", 1, 63, false, false},
    {"按业务员统计(&E)", "业务员进货汇总表", 'T', "TfrmBuyRptEmpTotal", 1, 63, false, false},
    {"按业务员统计(&E)", "业务员进货明细表", 'D', "TfrmBuyRptEmpDetail", 1, 63, false, false},
    {"综合查询(&Z)", "订购单清单", 'O', "TfrmBuyRptOrderList", 1, 63, false, false},
    {"综合查询(&Z)", "未付款进货单", 'U', "TfrmBuyRptArrBill", 1, 63, false, false},
    {"综合查询(&Z)", "进货年度报表", 'N', "TfrmBuyRptYearReport", 1, 63, false, false},
    {"应付帐簿(&F)", "应付款汇总表", 'T', "TfrmFinanceRptCopeBuy", 1, 52, true, false},
    {"应付帐簿(&F)", "应付款明细表", 'D', "TfrmFinanceRptCopeBuyDetail", 1, 52, false, false},
    {"应付帐簿(&F)", "超期应付款", 'C', "TfrmFinanceRptWarnBuyArr", 1, 52, false, false},
    {"应付帐簿(&F)", "应付款帐龄分析", 'A', "TfrmFinanceRptCopeAnalyzeProvider", 2, 52, false, false},
    {"应付帐簿(&F)", "预付款汇总表", 'Y', "TfrmFinanceRptPrePaidBuy", 1, 52, false, false},

    {"#销售管理(&S)", nullptr, 0, nullptr, 0, 0, false, false},
    {"", "查历史售价", 'H', "TfrmSalePrice", 1, 35, false, false},
    bill("订销单", 'O', true),
    bill("销售单", 'S'),
    bill("销售退货单", 'R'),
    bill("门诊销售", 'M'),
    bill("销售预收款", 'Y'),
    bill("销售结算单", 'J'),
    {"按客户统计(&C)", "客户销售汇总表", 'T', "TfrmSaleRptClientTotal", 1, 62, true, false},
    {"按客户统计(&C)", "客户销售明细表", 'D', "TfrmSaleRptClientDetail", 1, 62, false, false},
    {"按药品统计(&G)", "药品销售汇总表", 'T', "TfrmSaleRptPdtTotal", 1, 62, false, false},
    {"按药品统计(&G)", "药品销售明细表", 'D', "TfrmSaleRptPdtDetail", 1, 62, false, false},
    {"按业务员统计(&E)", "业务员销售汇总表", 'T', "TfrmSaleRptEmpTotal", 1, 62, false, false},
    {"按业务员统计(&E)", "业务员销售明细表", 'D', "TfrmSaleRptEmpDetail", 1, 62, false, false},
    {"按业务员统计(&E)", "业务员业绩统计表", 'V', "TfrmSaleRptEmpValue", 1, 0, false, false},
    {"综合查询(&Z)", "订销单清单", 'O', "TfrmSaleRptOrderList", 1, 62, false, false},
    {"综合查询(&Z)", "未收款销售单", 'U', "TfrmSaleRptArrBill", 1, 62, false, false},
    {"综合查询(&Z)", "销售年度报表", 'N', "TfrmSaleRptYearReport", 1, 62, false, false},
    {"销售利润分析(&L)", "销售毛利汇总表", 'T', "TfrmSaleRptProfit", 1, 62, false, false},
    {"销售利润分析(&L)", "销售毛利明细表", 'D', "TfrmSaleRptProfitDetail", 1, 62, false, false},
    {"销售利润分析(&L)", "销售单毛利表", 'B', "TfrmSaleRptProfitBill", 1, 62, false, false},
    {"应收帐簿(&F)", "应收款汇总表", 'T', "TfrmFinanceRptCopeSale", 1, 51, true, false},
    {"应收帐簿(&F)", "应收款明细表", 'D', "TfrmFinanceRptCopeSaleDetail", 1, 51, false, false},
    {"应收帐簿(&F)", "超期应收款", 'C', "TfrmFinanceRptWarnSaleArr", 1, 51, false, false},
    {"应收帐簿(&F)", "应收款帐龄分析", 'A', "TfrmFinanceRptCopeAnalyzeClient", 2, 51, false, false},
    {"应收帐簿(&F)", "预收款汇总表", 'Y', "TfrmFinanceRptPrePaidSale", 1, 51, false, false},

    {"#库存管理(&H)", nullptr, 0, nullptr, 0, 0, false, false},
    bill("入库单", 'I'),
    bill("出库单", 'O'),
    bill("调拨单", 'T'),
    bill("盘点单", 'C'),
    {"库存查询中心(&Q)", "库存汇总表", 'T', "TfrmStoreRptStockSum", 1, 61, true, false},
    {"库存查询中心(&Q)", "库存明细表", 'D', "TfrmStoreRptStockDetail", 1, 61, false, false},
    {"库存查询中心(&Q)", "药品货位表", 'W', "TfrmStoreRptStockPlace", 1, 61, false, false},
    {"库存查询中心(&Q)", "库存利润预测", 'P', "TfrmStoreRptStoreProfit", 1, 61, false, false},
    {"库存警报中心(&J)", "缺货药品清单", 'Q', "TfrmStoreRptWarnLower", 1, 61, false, false},
    {"库存警报中心(&J)", "积压药品清单", 'J', "TfrmStoreRptWarnUpper", 1, 61, false, false},
    {"库存警报中心(&J)", "过期药品清单", 'G', "TfrmStoreRptWarnValidity", 1, 61, false, false},
    {"库存警报中心(&J)", "催销药品清单", 'C', "TfrmStoreRptWarnCYC", 1, 61, false, false},
    {"流水帐簿(&L)", "期间流水帐", 'Q', "TfrmStoreRptFlow", 1, 53, false, false},
    {"流水帐簿(&L)", "仓库流水帐", 'S', "TfrmStoreRptFlowStore", 1, 53, false, false},
    {"流水帐簿(&L)", "客户流水帐", 'C', "TfrmStoreRptFlowClient", 1, 53, false, false},
    {"流水帐簿(&L)", "供应商流水帐", 'P', "TfrmStoreRptFlowProvider", 1, 53, false, false},

    {"#GSP报表(&G)", nullptr, 0, nullptr, 0, 0, false, false},
    {"", "药品购进记录", 'A', "TfrmGSPBuyList", 1, 5, false, false},
    {"", "药品质量验收记录", 'B', "TfrmGSPBuyQCList", 1, 5, false, false},
    {"", "销货退回药品台帐", 'C', "TfrmGSPSaleBackList", 1, 5, false, false},
    {"", "销后退货验收记录", 'D', "TfrmGSPSaleBackCheckList", 1, 5, false, false},
    {"", "销售记录表", 'E', "TfrmGSPSaleList", 1, 5, false, false},
    {"", "出库复核记录表", 'F', "TfrmGSPSaleCheckList", 1, 5, false, false},
    bill("停售通知单", 'G', true),
    bill("不合格药品报损审批表", 'H'),
    {"", "报损药品台帐", 'I', "TfrmGSPBadPdtAcc", 1, 5, false, false},
    {"", "购进退出记录", 'J', "TfrmGSPBuyBackList", 1, 5, false, false},
    bill("库存药品养护检查记录表", 'K', true),
    {"", "有效期、使用期药品催销表", 'L', "TfrmGSPAbateList", 1, 5, false, false},
    {"", "健康检查汇总表", 'M', "TfrmGSPEmpList", 1, 5, false, false},
    {"", "首次经营药品审批表", 'N', "TfrmGSPPdtList", 1, 5, false, false},
    {"", "库存药品养护档案", 'O', "TfrmGSPConserveFile", 1, 5, true, false},
    {"", "库存药品质量档案", 'P', "TfrmGSPQualityFile", 1, 5, false, false},
    {"药品追溯码(&T)", "追溯码查询", 'Q', "TfrmTraceCodeQuery", 1, 5, true, false},
    {"药品追溯码(&T)", "批号流向", 'R', "TfrmTraceBatchFlow", 1, 5, false, false},
    {"药品追溯码(&T)", "追溯码销售导出", 'S', "TfrmTraceExport", 2, 5, false, false},
    {"质量控制(&Z)", "首营审核", 'A', "TfrmGSPFirstCheck", 1, 5, false, false},
    {"质量控制(&Z)", "证照效期预警", 'B', "TfrmGSPLicenseAlert", 1, 5, false, false},
    {"质量控制(&Z)", "温湿度记录", 'C', "TfrmGSPTempReading", 1, 5, true, false},
    {"质量控制(&Z)", "温湿度异常", 'D', "TfrmGSPTempAlert", 1, 5, false, false},
    // Every operator who sees the sales reports; the buyer's ID number whole only with the GSP right.
    {"质量控制(&Z)", "含麻黄碱类复方制剂销售登记", 'E', "TfrmEphedrineSaleList", 1, 62, false, false},

    {"#窗口(&W)", nullptr, 0, nullptr, 0, 0, false, false},
    {"", "打开导航图", 'O', "TfrmNavigation", 1, 0, false, false},
    {"", "关闭导航图", 'C', "", 0, 0, false, false},
    {"", "导航图颜色", 'S', "TfrmColorSetting", 2, 0, false, false},

    {"#帮助(&H)", nullptr, 0, nullptr, 0, 0, false, false},
    {"", "帮助", 'H', "", 0, 0, false, false},
    {"", "访问开发商网站", 'W', "", 0, 0, false, false},
    {"", "关于本软件", 'A', "TfrmAbout", 2, 0, true, false},
};

// commands holds every kRows row except top-menu rows, in kRows order; menus holds the top-menu
// captions with the "#" removed; byName maps a command name to its index in commands.
struct Tables {
    std::vector<Command> commands;
    QStringList menus;
    QHash<QString, int> byName;
};

// The function-local static is built on the first call and kept for the life of the program, so
// the references and pointers that table() and find hand out stay valid.
const Tables& tables()
{
    // The lambda runs exactly once, because the language initialises a function-local static a
    // single time.
    static const Tables t = [] {
        Tables out;
        QString menu;
        for (const Row& r : kRows) {
            const QString group = QString::fromUtf8(r.group);
            // menu carries over from row to row; for example, every row after "#进货管理(&B)" gets the
            // menu "进货管理(&B)" until "#销售管理(&S)" starts the next menu.
            if (group.startsWith(QLatin1Char('#'))) {
                menu = group.mid(1);
                out.menus << menu;
                continue;
            }
            Command c;
            c.menu = menu;
            c.group = group;
            c.name = QString::fromUtf8(r.name);
            c.accel = QLatin1Char(r.accel);
            c.windowClass = QString::fromUtf8(r.window);
            c.mode = Mode(r.mode);
            c.right = r.right;
            // A bill row gets its window and right from the catalogue entry with the same name.
            // Q_ASSERT stops a debug build when there is no such entry; otherwise the command
            // keeps an empty window and right 0, which RunCommand treats as needing no right.
            if (!r.window) {
                const bills::BillKind* k = bills::byCommand(c.name);
                Q_ASSERT(k);
                c.windowClass = k ? k->window : QString();
                c.right = k ? k->right : 0;
            }
            c.separatorBefore = r.sep;
            c.needsEmptyDesktop = r.exclusive;
            // The index is taken before push_back, so it is the position the new command gets.
            // QHash::insert replaces an existing key, so if a name appeared twice only its later
            // row would be found.
            out.byName.insert(c.name, int(out.commands.size()));
            out.commands.push_back(c);
        }
        return out;
    }();
    return t;
}

// True for a one-letter "(&X)" suffix: for "按药品统计(&G)" the character four from the end is '(', the
// next is '&' and the last is ')'. The letter itself is not checked, and any string shorter than
// four characters is false.
bool endsInAccelerator(const QString& s)
{
    return s.size() >= 4 && s.endsWith(QLatin1Char(')')) && s.at(s.size() - 4) == QLatin1Char('(')
           && s.at(s.size() - 3) == QLatin1Char('&');
}

} // namespace

const std::vector<Command>& table() { return tables().commands; }

// Looks the name up in the hash, not by a scan; an unknown name gives nullptr.
const Command* find(const QString& name)
{
    const auto& t = tables();
    const auto it = t.byName.constFind(name);
    return it == t.byName.constEnd() ? nullptr : &t.commands[size_t(*it)];
}

int RightOfCommand(const QString& name)
{
    const Command* c = find(name);
    return c ? c->right : 0;
}

// For "进货单" with accelerator 'B' this gives "进货单(&B)". A null accelerator, or a name that already
// ends in "(&X)", gives the name unchanged.
QString menuCaption(const Command& c)
{
    if (c.accel.isNull() || endsInAccelerator(c.name))
        return c.name;
    return c.name + QStringLiteral("(&") + c.accel + QLatin1Char(')');
}

// The inverse of menuCaption: "进货单(&B)" gives "进货单", and a caption with no such suffix comes back
// as it is.
QString commandOfCaption(const QString& caption)
{
    return endsInAccelerator(caption) ? caption.left(caption.size() - 4) : caption;
}

QStringList topMenus() { return tables().menus; }

// Scans the whole table. menu must be the caption with its accelerator, e.g. "进货管理(&B)", whose
// first group is "按供应商统计(&P)". The same group caption under two menus, such as "按药品统计(&G)", is
// kept apart because rows are matched by menu first.
QStringList groupsOf(const QString& menu)
{
    QStringList out;
    for (const Command& c : table())
        if (c.menu == menu && !c.group.isEmpty() && !out.contains(c.group))
            out << c.group;
    return out;
}

// The right is checked before the name is looked up. A name not in the table gets right 0, so it
// passes that check and then returns Unknown without any message.
Outcome RunCommand(Host& host, const QString& name, const QString& rights)
{
    const int p = RightOfCommand(name);
    if (p > 0 && !TYqString::HasRight(rights, p)) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return Outcome::NoRight;
    }
    const Command* c = find(name);
    if (!c)
        return Outcome::Unknown;
    // Only the backup, restore and initialisation rows are marked exclusive in kRows; the count of
    // open windows comes from the host and leaves out the navigation window.
    if (c->needsEmptyDesktop && host.otherChildCount() > 0) {
        ShowMsg(kDesktopBusyMsg, kReminderCaption);
        return Outcome::DesktopBusy;
    }
    // Only the place report checks data first: it is refused until TF_Store has at least one row.
    if (c->windowClass == QLatin1String("TfrmStoreRptStockPlace")
        && !sql::hasRows(host.database(), QStringLiteral("SELECT ID FROM TF_Store"))) {
        ShowMsg(kNoStoresMsg, kReminderCaption);
        return Outcome::NoStores;
    }
    host.perform(*c);
    return Outcome::Performed;
}

// Uses the logged-in operator's rights held in CurrentRights.
Outcome RunCommand(Host& host, const QString& name) { return RunCommand(host, name, CurrentRights); }

// Each list is added only when the operator holds the same right that its commands have in kRows
// (61, 52, 51 and 5). For example, rights that grant 52 and 5 but not 61 or 51 give "超期应付款",
// "证照效期预警", "温湿度异常", in that order.
QStringList startAlertCommands(const QString& rights)
{
    QStringList out;
    if (TYqString::HasRight(rights, 61))
        out << QStringLiteral("缺货药品清单") << QStringLiteral("积压药品清单") << QStringLiteral("过期药品清单")
            << QStringLiteral("催销药品清单");
    if (TYqString::HasRight(rights, 52))
        out << QStringLiteral("超期应付款");
    if (TYqString::HasRight(rights, 51))
        out << QStringLiteral("超期应收款");
    if (TYqString::HasRight(rights, 5))
        out << QStringLiteral("证照效期预警") << QStringLiteral("温湿度异常");
    return out;
}

// Built once, like the command table. Each report list is written once and reused, and the manager
// group "经理查询" has no bill buttons; its sub-pages join the other groups' report lists. Button
// order here is separate from the menu order, e.g. "进货结算单" comes before "进货预付款".
const QList<NavGroup>& navigationGroups()
{
    static const QList<NavGroup> g = [] {
        // Turns the UTF-8 caption literals into a QStringList in the order given.
        auto L = [](std::initializer_list<const char*> names) {
            QStringList out;
            for (const char* n : names)
                out << QString::fromUtf8(n);
            return out;
        };
        const QStringList buyStats = L({"供应商供货汇总表", "供应商供货明细表", "药品进货汇总表", "药品进货明细表",
                                        "业务员进货汇总表", "业务员进货明细表"});
        const QStringList payables = L({"应付款汇总表", "应付款明细表", "超期应付款", "应付款帐龄分析", "预付款汇总表"});
        const QStringList buyQuery = L({"订购单清单", "未付款进货单", "进货年度报表"});
        const QStringList saleStats = L({"客户销售汇总表", "客户销售明细表", "药品销售汇总表", "药品销售明细表",
                                         "业务员销售汇总表", "业务员销售明细表", "业务员业绩统计表"});
        const QStringList receivables = L({"应收款汇总表", "应收款明细表", "超期应收款", "应收款帐龄分析", "预收款汇总表"});
        const QStringList saleQuery = L({"订销单清单", "未收款销售单", "销售年度报表"});
        const QStringList profit = L({"销售毛利汇总表", "销售毛利明细表", "销售单毛利表"});
        const QStringList stock = L({"库存汇总表", "库存明细表", "药品货位表", "库存利润预测"});
        const QStringList alerts = L({"缺货药品清单", "积压药品清单", "过期药品清单", "催销药品清单"});
        const QStringList flows = L({"期间流水帐", "仓库流水帐", "客户流水帐", "供应商流水帐"});
        return QList<NavGroup>{
            {QStringLiteral("进货管理"),
             L({"查历史进价", "订购单", "进货单", "进货退货单", "进货结算单", "进货预付款"}),
             {{QStringLiteral("进货统计"), buyStats}, {QStringLiteral("应付帐簿"), payables}, {QStringLiteral("综合查询"), buyQuery}}},
            {QStringLiteral("销售管理"),
             L({"查历史售价", "订销单", "销售单", "销售退货单", "销售结算单", "销售预收款", "门诊销售"}),
             {{QStringLiteral("销售统计"), saleStats},
              {QStringLiteral("应收帐簿"), receivables},
              {QStringLiteral("综合查询"), saleQuery},
              {QStringLiteral("销售利润"), profit}}},
            {QStringLiteral("库存管理"),
             L({"入库单", "出库单", "盘点单", "调拨单"}),
             {{QStringLiteral("库存统计"), stock}, {QStringLiteral("库存报警"), alerts}, {QStringLiteral("流水帐簿"), flows}}},
            {QStringLiteral("经理查询"),
             {},
             {{QStringLiteral("进货统计"), buyStats + buyQuery},
              {QStringLiteral("销售统计"), saleStats + saleQuery + profit},
              {QStringLiteral("库存查询"), stock + alerts + flows},
              {QStringLiteral("应收应付"), payables + receivables}}},
        };
    }();
    return g;
}

} // namespace commands
