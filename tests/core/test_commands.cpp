// The command table and the dispatcher's checks.

#include "core/CommandTable.h"
#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "tests/support/DbTest.h"

#include <QSet>

using namespace medi::test;

namespace {
// The guarded commands and their positions, written out independently of the table.
const std::pair<int, const char*> kGuarded[] = {
    {1, "系统设置"}, {1, "系统初始化"}, {2, "数据备份"}, {2, "数据恢复"}, {2, "导入导出"}, {4, "操作员管理"}, {4, "操作日志"},
    {5, "药品购进记录"}, {5, "药品质量验收记录"}, {5, "销货退回药品台帐"}, {5, "销后退货验收记录"}, {5, "销售记录表"},
    {5, "出库复核记录表"}, {5, "停售通知单"}, {5, "不合格药品报损审批表"}, {5, "报损药品台帐"}, {5, "购进退出记录"},
    {5, "库存药品养护检查记录表"}, {5, "有效期、使用期药品催销表"}, {5, "健康检查汇总表"}, {5, "首次经营药品审批表"},
    {5, "库存药品养护档案"}, {5, "库存药品质量档案"}, {5, "追溯码查询"}, {5, "批号流向"}, {5, "追溯码销售导出"}, {5, "首营审核"},
    {5, "证照效期预警"}, {5, "温湿度记录"}, {5, "温湿度异常"},
    {62, "含麻黄碱类复方制剂销售登记"},
    {11, "员工资料"}, {12, "药品资料"}, {13, "客户资料"}, {14, "供应商资料"},
    {21, "订购单"}, {22, "进货单"}, {23, "进货结算单"}, {23, "进货预付款"}, {24, "进货退货单"}, {25, "查历史进价"},
    {63, "供应商供货汇总表"}, {63, "供应商供货明细表"}, {63, "业务员进货汇总表"}, {63, "业务员进货明细表"},
    {63, "药品进货汇总表"}, {63, "药品进货明细表"}, {63, "订购单清单"}, {63, "未付款进货单"}, {63, "进货年度报表"},
    {52, "应付款汇总表"}, {52, "应付款明细表"}, {52, "超期应付款"}, {52, "预付款汇总表"}, {52, "应付款帐龄分析"},
    {31, "订销单"}, {32, "销售单"}, {33, "销售结算单"}, {33, "销售预收款"}, {34, "销售退货单"}, {35, "查历史售价"},
    {62, "客户销售汇总表"}, {62, "客户销售明细表"}, {62, "业务员销售汇总表"}, {62, "业务员销售明细表"},
    {62, "药品销售汇总表"}, {62, "药品销售明细表"}, {62, "订销单清单"}, {62, "未收款销售单"}, {62, "销售年度报表"},
    {62, "销售毛利汇总表"}, {62, "销售毛利明细表"}, {62, "销售单毛利表"},
    {51, "应收款汇总表"}, {51, "应收款明细表"}, {51, "超期应收款"}, {51, "预收款汇总表"}, {51, "应收款帐龄分析"},
    {41, "入库单"}, {42, "出库单"}, {43, "盘点单"}, {47, "调拨单"},
    {61, "库存汇总表"}, {61, "库存明细表"}, {61, "药品货位表"}, {61, "库存利润预测"}, {61, "缺货药品清单"},
    {61, "积压药品清单"}, {61, "过期药品清单"}, {61, "催销药品清单"},
    {53, "期间流水帐"}, {53, "仓库流水帐"}, {53, "客户流水帐"}, {53, "供应商流水帐"},
};

class FakeHost : public commands::Host {
public:
    // The count of other open child windows the dispatcher sees; the tests set it to 1 to make
    // backup and initialisation refuse with DesktopBusy, and back to 0 to let them run.
    int children = 0;
    // Left invalid where no data is read; CommandData points it at the engine's connection so the
    // place list can look for stores.
    QSqlDatabase db;
    // Names in the order perform was called; an empty list after a refusal shows the dispatcher
    // never reached the host.
    QStringList performed;
    int otherChildCount() const override { return children; }
    QSqlDatabase database() const override { return db; }
    void perform(const commands::Command& c) override { performed << c.name; }
};
} // namespace

// Checks the rights both ways: each command in kGuarded must exist in the table and map to its
// position, and every command not listed there must carry right 0.
TEST(Commands, EveryCommandHasItsRight)
{
    QSet<QString> guarded;
    for (const auto& [position, name] : kGuarded) {
        const QString n = QString::fromUtf8(name);
        // ASSERT so that a name missing from the table stops the loop before RightOfCommand is
        // asked about it.
        ASSERT_NE(commands::find(n), nullptr) << name;
        EXPECT_EQ(commands::RightOfCommand(n), position) << name;
        guarded.insert(n);
    }
    // Everything else needs no right: the dictionaries, stores, clinic sale, the salesman
    // performance list, the shell's own commands.
    int free = 0;
    // Counts the commands needing no right; this 18 and the size of kGuarded together make the
    // table size checked in MenuCaptionsDispatchTheirCommand, so adding a command means changing
    // one of the two counts.
    for (const commands::Command& c : commands::table()) {
        if (!guarded.contains(c.name)) {
            EXPECT_EQ(c.right, 0) << c.name.toStdString();
            ++free;
        }
    }
    EXPECT_EQ(free, 18);
    EXPECT_EQ(commands::RightOfCommand(QStringLiteral("仓库资料")), 0);
    EXPECT_EQ(commands::RightOfCommand(QStringLiteral("业务员业绩统计表")), 0);
    // An unknown name asks for no right rather than failing.
    EXPECT_EQ(commands::RightOfCommand(QStringLiteral("没有这个命令")), 0);
}

// Walks the whole table: names are unique, each caption leads back to its command and ends with
// its "(&X)" accelerator, and no accelerator repeats within one menu and group.
TEST(Commands, MenuCaptionsDispatchTheirCommand)
{
    EXPECT_EQ(commands::topMenus(),
              QStringList({QStringLiteral("辅助功能(&A)"), QStringLiteral("信息中心(&I)"), QStringLiteral("进货管理(&B)"),
                           QStringLiteral("销售管理(&S)"), QStringLiteral("库存管理(&H)"), QStringLiteral("GSP报表(&G)"),
                           QStringLiteral("窗口(&W)"), QStringLiteral("帮助(&H)")}));
    QSet<QString> names;
    // Keyed by menu + "/" + group, so two groups of one menu may reuse a letter but two commands
    // of the same group may not.
    QHash<QString, QSet<QChar>> accels;   // per menu or sub-menu
    for (const commands::Command& c : commands::table()) {
        EXPECT_FALSE(names.contains(c.name)) << c.name.toStdString();
        names.insert(c.name);
        const QString caption = commands::menuCaption(c);
        EXPECT_EQ(commands::commandOfCaption(caption), c.name);
        EXPECT_TRUE(caption.endsWith(QStringLiteral("(&") + c.accel + QLatin1Char(')'))) << caption.toStdString();
        QSet<QChar>& used = accels[c.menu + QLatin1Char('/') + c.group];
        EXPECT_FALSE(used.contains(c.accel)) << caption.toStdString();
        used.insert(c.accel);
        // A command that opens a window, any mode but None, must name the window class to create.
        if (c.mode != commands::Mode::None) {
            EXPECT_FALSE(c.windowClass.isEmpty()) << c.name.toStdString();
        }
    }
    EXPECT_EQ(commands::table().size(), size_t(std::size(kGuarded) + 18));
    EXPECT_EQ(commands::commandOfCaption(QStringLiteral("关于本软件(&A)")), QStringLiteral("关于本软件"));
    // A caption without an "(&X)" suffix comes back unchanged as the command name.
    EXPECT_EQ(commands::commandOfCaption(QStringLiteral("帮助")), QStringLiteral("帮助"));
    EXPECT_EQ(commands::groupsOf(QStringLiteral("库存管理(&H)")),
              QStringList({QStringLiteral("库存查询中心(&Q)"), QStringLiteral("库存警报中心(&J)"), QStringLiteral("流水帐簿(&L)")}));
    // The three commands that replace the data need an otherwise empty desktop.
    QStringList exclusive;
    // Collected in table order, so the expected list also pins backup before restore before
    // initialisation.
    for (const commands::Command& c : commands::table())
        if (c.needsEmptyDesktop)
            exclusive << c.name;
    EXPECT_EQ(exclusive, QStringList({QStringLiteral("数据备份"), QStringLiteral("数据恢复"), QStringLiteral("系统初始化")}));
}

// Every name the navigation window shows, bill buttons and sub-page buttons alike, must be a
// command; no sub-page may be empty.
TEST(Commands, NavigationButtonsAreCommands)
{
    int buttons = 0;
    for (const commands::NavGroup& g : commands::navigationGroups()) {
        for (const QString& n : g.bills)
            EXPECT_NE(commands::find(n), nullptr) << n.toStdString();
        for (const commands::NavSubPage& p : g.subPages) {
            EXPECT_FALSE(p.commands.isEmpty());
            for (const QString& n : p.commands) {
                EXPECT_NE(commands::find(n), nullptr) << n.toStdString();
                ++buttons;
            }
        }
    }
    // Group 3 is the manager query group; its first four sub-pages are pinned at 9, 13, 12 and 10
    // buttons.
    const auto& manager = commands::navigationGroups().at(3);
    EXPECT_EQ(manager.caption, QStringLiteral("经理查询"));
    EXPECT_EQ(manager.subPages.at(0).commands.size(), 9);
    EXPECT_EQ(manager.subPages.at(1).commands.size(), 13);
    EXPECT_EQ(manager.subPages.at(2).commands.size(), 12);
    EXPECT_EQ(manager.subPages.at(3).commands.size(), 10);
}

TEST(Commands, RefusedCommandsReachNothing)
{
    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    FakeHost host;
    using O = commands::Outcome;
    // No right: the warning, and the host is never asked.
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("进货单"), QString(21, QLatin1Char('1'))), O::NoRight);
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("进货单"), QString()), O::NoRight);
    EXPECT_TRUE(host.performed.isEmpty());
    // Both refusals warn, and nothing has been performed.
    ASSERT_EQ(rec.entries.size(), 2);
    EXPECT_EQ(rec.entries[0].text, QStringLiteral("您没有执行该功能的权限,请与管理员联系!"));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("警告"));

    // 22 characters reach position 22, so the same bill now runs.
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("进货单"), QString(22, QLatin1Char('1'))), O::Performed);
    // Commands with right 0 run even with an empty rights string.
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("仓库资料"), QString()), O::Performed);
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("打开导航图"), QString()), O::Performed);
    // Even with every right, an unknown name gives Unknown and is never passed to the host, as the
    // performed list below shows.
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("不存在"), QString(250, QLatin1Char('1'))), O::Unknown);
    EXPECT_EQ(host.performed, QStringList({QStringLiteral("进货单"), QStringLiteral("仓库资料"), QStringLiteral("打开导航图")}));

    // Backup, restore and initialisation wait for an empty desktop (the navigation window aside);
    // the right is checked first.
    rec.clear();
    host.performed.clear();
    host.children = 1;
    const QString admin(250, QLatin1Char('1'));
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("数据备份"), admin), O::DesktopBusy);
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("系统初始化"), admin), O::DesktopBusy);
    // "1" grants only position 1, so restore is refused for the right before its desktop check,
    // and the warning is the rights one.
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("数据恢复"), QStringLiteral("1")), O::NoRight);
    // Import and export is not one of the three exclusive commands, so it runs with a child window
    // open.
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("导入导出"), admin), O::Performed);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("请您先关闭所有正在使用的功能，再执行此操作!"), QStringLiteral("请您先关闭所有正在使用的功能，再执行此操作!"), QStringLiteral("您没有执行该功能的权限,请与管理员联系!")}));
    host.children = 0;
    // With no other child window, backup now runs.
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("数据备份"), admin), O::Performed);
    EXPECT_EQ(host.performed, QStringList({QStringLiteral("导入导出"), QStringLiteral("数据备份")}));
}

// The alerts shown at start depend on which rights the operator holds.
TEST(Commands, StartAlertsFollowTheRights)
{
    // Right 5 (GSP) alone: the licences running out and the day's temperature and humidity problems.
    EXPECT_EQ(commands::startAlertCommands(QString(50, QLatin1Char('1'))),
              QStringList({QStringLiteral("证照效期预警"), QStringLiteral("温湿度异常")}));
    QString gspOff(50, QLatin1Char('1'));
    // Index 4 is right 5, GSP; without it no alert remains from the first 50 positions.
    gspOff[4] = QLatin1Char('0');
    EXPECT_TRUE(commands::startAlertCommands(gspOff).isEmpty());
    QString r(200, QLatin1Char('0'));
    r[51] = QLatin1Char('1');   // 52
    // Right 52 alone gives only the overdue payables list.
    EXPECT_EQ(commands::startAlertCommands(r), QStringList({QStringLiteral("超期应付款")}));
    // With every right the order is the stock lists, then payables, receivables and the two GSP
    // alerts.
    EXPECT_EQ(commands::startAlertCommands(QString(250, QLatin1Char('1'))),
              QStringList({QStringLiteral("缺货药品清单"), QStringLiteral("积压药品清单"), QStringLiteral("过期药品清单"),
                           QStringLiteral("催销药品清单"), QStringLiteral("超期应付款"), QStringLiteral("超期应收款"),
                           QStringLiteral("证照效期预警"), QStringLiteral("温湿度异常")}));
}

// Runs once per engine through MEDI_INSTANTIATE_DB_TEST below.
class CommandData : public DbEngineTest {};

TEST_P(CommandData, PlaceListNeedsAStore)
{
    // Creates the Dat tables; TF_Store is empty at this point.
    schemasetup::ensure(db(), schema::Store::Dat);
    RecordingSink rec;
    ScopedMessageSink scope(&rec);
    FakeHost host;
    host.db = db();
    const QString admin(250, QLatin1Char('1'));
    // With no store rows the place list is refused with a reminder under "提醒" and never performed.
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("药品货位表"), admin), commands::Outcome::NoStores);
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("您还没有建立仓库资料！")}));
    EXPECT_EQ(rec.entries[0].caption, QStringLiteral("提醒"));
    // One store is enough for the place list to run.
    execOk(db(), QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01', '总库')"));
    EXPECT_EQ(commands::RunCommand(host, QStringLiteral("药品货位表"), admin), commands::Outcome::Performed);
    EXPECT_EQ(host.performed, QStringList({QStringLiteral("药品货位表")}));
}

MEDI_INSTANTIATE_DB_TEST(CommandData);
