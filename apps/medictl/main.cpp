// medictl: the scriptable command line over the same logic the windows use.

#include "core/ChangeLog.h"
#include "core/CommandTable.h"
#include "core/DataCheck.h"
#include "core/DbError.h"
#include "core/Failure.h"
#include "core/FileModes.h"
#include "core/MessageSink.h"
#include "core/PgPass.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/udmSys.h"
#include "stock/StockView.h"
#include "core/udmSetup.h"
#include "core/uPublic_Var.h"
#include "pos/PosJson.h"
#include "apps/medictl/CliJson.h"
#include "apps/medictl/CliSecret.h"

#include <QFile>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <iostream>
#include <termios.h>
#include <unistd.h>

// Master data from and to CSV (cmd_masterdata.cpp).
int cmdImport(const QString& dataDir, const QString& user, const QStringList& args);
int cmdList(const QString& dataDir, const QString& user, const QStringList& args);
// Bills by kind (cmd_bill.cpp).
int cmdBill(const QString& dataDir, const QString& user, const QStringList& args);
// Bills and lists as PDF (cmd_print.cpp).
int cmdPrint(const QString& dataDir, const QString& user, const QStringList& args);
// Reports by their caption (cmd_report.cpp).
int cmdReport(const QString& dataDir, const QString& user, const QStringList& args);
// GSP automatic maintenance (cmd_report.cpp).
int cmdGsp(const QString& dataDir, const QString& user, const QStringList& args);
// Trace codes: a code's history, a batch's path, the day's sold codes (cmd_trace.cpp).
int cmdTrace(const QString& dataDir, const QString& user, const QStringList& args);
int cmdSetting(const QString& dataDir, const QString& user, const QStringList& args);
// Designed bill prints copied between installations (cmd_print.cpp).
int cmdLayout(const QString& dataDir, const QString& user, const QStringList& args);
// Demo pharmacy (cmd_demo.cpp).
int cmdDemo(const QString& dataDir, const QStringList& args);
// Backup, restore, initialisation and catalogue exchange (cmd_maintenance.cpp).
int cmdBackup(const QString& dataDir, const QString& user, const QStringList& args);
int cmdRestore(const QString& dataDir, const QString& user, const QStringList& args);
int cmdInitialize(const QString& dataDir, const QString& user, const QStringList& args);
int cmdExchange(const QString& dataDir, const QString& user, const QStringList& args);

namespace {

const char* kHelp =
    "用法: medictl [--data DIR] [--user ACCOUNT] COMMAND ...\n"
    "  --data DIR      数据文件夹(默认: 环境变量 MEDI_DATA_DIR,否则程序所在的文件夹);其中 inf.db 的\n"
    "                  服务器设置(SVR)不为空时,业务数据在该 PostgreSQL 服务器上,否则在 DIR/dat.db\n"
    "  --user ACCOUNT  操作员帐号: 读取或写入业务数据的命令都需要,并按该操作员的权限执行;\n"
    "                  密码取自环境变量 MEDICTL_PASSWORD 或在终端输入(不回显),从不作为参数\n"
    "  不需要操作员: init、config(本机设置)、demo(只写入空的业务数据库)、layout export 和只读的 check、log verify\n"
    "  输出为 JSON(list 默认 CSV)。出错时系统的提示写到标准错误,不写入任何数据;\n"
    "  退出码: 0 成功, 1 被拒绝(权限、单据校验、数据检查发现问题), 2 用法、连接或登录错误\n"
    "\n"
    "  init                     创建或升级三个数据库(DIR 中的 SQLite，或设置中的服务器);\n"
    "                           其他命令和程序只在没有本机设置(inf.db)的新文件夹中首次启动时新建业务数据库\n"
    "  config [KEY=VALUE ...]   显示或设置本机设置: StoreNo, SVR, DBN, UID;\n"
    "                           config PWD 从 MEDICTL_DB_PASSWORD 或终端读取服务器密码,存入 libpq 密码文件\n"
    "  check                    检查数据库文件(逐页)、版本和数据一致性; 有问题时列出并以 1 退出;\n"
    "                           业务数据文件缺失、为空或已损坏时也以 1 退出,且不新建任何数据库\n"
    "                           也校验操作日志的校验链,报告第一处断开的记录\n"
    "  log verify               只校验操作日志的校验链(JSON: 记录数、是否完整、第一处断开的记录 ID); 断开时以 1 退出\n"
    "  stock PDTNO              药品的库存合计和各仓库、批号的库存(需 --user 及库存查询权限; JSON)\n"
    "  list TABLE [--json]      列出基础资料(需 --user 及该资料的权限; CSV,可原样导入)\n"
    "                           TABLE: drugs units customers suppliers employees stores paymodes depts areas classes\n"
    "                                  licencekinds licences\n"
    "  import TABLE FILE.csv [--update]  导入基础资料(需 --user; CSV,首行为列名,UTF-8 或 GB18030);\n"
    "                           有错误时按行列出,不导入任何数据\n"
    "  import licences FILE.csv [--update]  导入证照(列 OwnerKind(供应商、客户或药品) OwnerNo LicenseKind LicenseNo\n"
    "                           Issuer ValidFrom ValidTo FilePath Memo; --update 替换同一所属、同一证照类别的证照)\n"
    "  bill save KIND [FILE|-]  按 JSON {\"header\":{...},\"items\":[...]} 保存单据(需 --user),输出单号;\n"
    "                           无 BillNo 为新单,其余字段取新单默认值;有 BillNo 则修改该未审核单据\n"
    "  bill audit|unaudit|show KIND BILLNO   审核、反审或显示单据(需 --user; JSON);\n"
    "                           KIND: 订购单 进货单 进货退货单 进货结算单 进货预付款\n"
    "                                 订销单 销售单 销售退货单 销售结算单 销售预收款 门诊销售\n"
    "                                 入库单 出库单 盘点单 调拨单\n"
    "                           结算单的明细只写 PickBillNo 与 PaySum(省略为未付金额),其余金额取自未付视图\n"
    "  bill autocount 盘点单 BILLNO [--drug PDTNO]  自动盘点: 以仓库的库存(或该药品的库存)替换未审核盘点单的明细(需 --user)\n"
    "  print KIND BILLNO [--format 格式一|自定义] --pdf FILE   单据按其打印格式写成 PDF(需 --user);\n"
    "                           自定义: 按该类单据设计的报表(设计报表)\n"
    "                           KIND: 订购单 进货单 进货退货单 进货结算单 进货预付款 订销单 销售单 销售退货单\n"
    "                           销售结算单 销售预收款 入库单 出库单 盘点单 调拨单\n"
    "  print 温湿度记录表 [--month yyyy-MM] [--store NO] --pdf FILE   每个存放区域一页的月度温湿度记录表(需 --user, GSP权限)\n"
    "  print list TABLE --pdf FILE   基础资料列表的打印(标题、列、打印日期)写成 PDF(需 --user 及该资料的权限)\n"
    "                           TABLE: drugs customers suppliers employees stores\n"
    "  layout export KIND FILE  把该类单据设计的报表写入文件\n"
    "  layout import KIND FILE  从文件读入设计的报表(需 --user; 先检查格式,不是本系统的报表格式时拒绝)\n"
    "  pos settle [FILE|-]      按 JSON 结一张前台零售单(需 --user),输出单据及其分批明细(JSON)\n"
    "                           含麻黄碱药品: header 中给 BuyerName(购药人)和 BuyerIdNo(身份证号)\n"
    "  gsp maintain [--store NO]  自动养护: 为每条库存数量大于0的库存记录生成一条养护检查记录(需 --user, GSP权限),输出新编号(JSON)\n"
    "  gsp approve supplier|drug CODE [--state 已审核|未审核|停用]\n"
    "                           首营审核: 设置供应商或药品的首营状态(需 --user, GSP权限; 默认 已审核)\n"
    "  setting [NAME [VALUE]]   按系统设置窗口的名称列出、显示或修改企业设置和质量控制设置(需 --user; 修改需系统设置权限)\n"
    "  gsp readings FILE.csv [--store NO] [--area 库区]   导入温湿度记录仪的 CSV(需 --user, GSP权限): 列 StoreNo(仓库编号)\n"
    "                           AreaName(库区) ReadTime(记录时间) Temperature(温度) Humidity(湿度) Measures(采取措施)\n"
    "                           Recorder(记录人); 超出范围的记录须填采取措施; 有错时逐行报告,不导入任何数据\n"
    "  report NAME [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--store NO] [--party NO] [--drug PDTNO] [--all]\n"
    "              [--year YYYY] [--filter '字段 运算符 值' ...] [--csv]\n"
    "                           按报表的标题(如 库存汇总表、库存明细表、缺货药品清单、查历史进价、处方查找)运行报表(需 --user,\n"
    "                           按该操作员的权限); 输出 JSON {\"title\",\"columns\",\"rows\"},标记行为“上期结存”“小计”“合计”,\n"
    "                           或 --csv 输出可见列标题的 CSV。统计期间默认本月(历史价格: 最近365天)至今天,\n"
    "                           起止日期颠倒时互换,两端整天都计入; --filter 用报表过滤窗口的字段和运算符(等于、包含、大于…),\n"
    "                           可重复,以“并且”相连; --all 为全部供应商或客户\n"
    "  report 操作日志 [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--filter '操作员 等于 ACC'] ...   谁在何时改了什么(需 --user 及权限4);\n"
    "                           过滤字段: 操作员 工作站 程序 操作 数据表 编号 改动内容 时间\n"
    "  trace show CODE          一个追溯码的全部记录: 入库、销售、退回(需 --user, GSP权限; JSON)\n"
    "  trace batch PDTNO BATCHNO  一个批号的来源和每一笔销售、出库,按仓库(召回用; JSON)\n"
    "  trace export --date yyyy-MM-dd FILE.csv  当天销售的追溯码写成 CSV(追溯码,药品编号,药品名称,批准文号,批号,\n"
    "                           有效期,销售单号,销售时间,仓库),供医保平台上传\n"
    "  demo [--seed N] [--drugs N] [--days N] [--sales N] [--until yyyy-MM-dd]\n"
    "                           在空的业务数据库中生成演示药店: 资料、演示操作员(密码只在结束时打印一次)\n"
    "                           和 --days 天的进货、销售、退货与前台零售单据; 已有业务数据时拒绝\n"
    "  backup FILE [--from yyyy-MM-dd --to yyyy-MM-dd] [--bills] [--master] [--delete]\n"
    "                           备份到 FILE(.dbb,需 --user 及数据备份权限); 不带选项为备份整个数据库;\n"
    "                           带期间或 --bills/--master 为部分备份(未指定时只备份单据),--delete 在单据备份后删除期间内的单据\n"
    "  backup --auto            自动备份: 备份文件夹(autobackup.ini 的 Folder,默认数据文件夹下的 backup)中\n"
    "                           今天还没有备份时备份整个数据库; 保留最近 KeepDays(默认30)天及每月第一个备份\n"
    "  restore FILE [--from yyyy-MM-dd --to yyyy-MM-dd] [--bills] [--master]\n"
    "                           从备份文件恢复(需 --user 及数据恢复权限); 不带选项为恢复整个数据库(先存安全副本 datbk.dbb);\n"
    "                           部分恢复只能恢复文件中确有的资料和期间\n"
    "  initialize [--bills] [--stock] [--master]\n"
    "                           初始化系统(需 --user 及系统初始化权限,不再询问): 清空各种单据、库存数据、基础资料;\n"
    "                           清空库存须同时清空单据,清空基础资料须同时清空单据及库存\n"
    "  exchange export|import FILE   药品类别、药品资料及单位导出到 FILE 或从 FILE 合并导入(需 --user);\n"
    "                           导出文件的价格和库存为零; 导入不改动已有药品的库存、成本和价格\n"
    "  help                     显示本说明\n";

void out(const QJsonValue& v)
{
    // Callers pass a JSON object or an array; any value that is not an object goes through
    // toArray, and the indented text is written to stdout as raw bytes with no further newline,
    // since the indented form already ends in one.
    const QByteArray s = v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented)
                                      : QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented);
    std::fwrite(s.constData(), 1, size_t(s.size()), stdout);
}

// Prints the message as UTF-8 with a newline on stderr and returns exit status 2, the status the
// help text gives to usage, connection and login errors, so `return fail(...)` both reports and
// ends a command.
int fail(const QString& message)
{
    const QByteArray s = message.toUtf8();
    std::fprintf(stderr, "%s\n", s.constData());
    return 2;
}

// A refusal after a successful login: the message, exit status 1.
int refuse(const QString& message)
{
    // fail's own status 2 is dropped here; only its writing to stderr is wanted.
    fail(message);
    return 1;
}

QString readSecret(const char* envName, const QString& prompt)
{
    return medictl::readSecret(envName, prompt);
}

// Collects what the system says into stderr, and remembers whether anything failed.
class CliSink : public MessageSink {
public:
    // Title and icon are ignored: only the text reaches stderr, one line per message.
    void show(const QString& text, const QString&, MsgIcon) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
    // Nobody is asked: the question's default answer is returned, so defaultNo=true gives false
    // and defaultNo=false gives true.
    bool ask(const QString&, const QString&, bool defaultNo) override { return !defaultNo; }
};

int cmdInit(const QString& dataDir)
{
    // BusinessCreate::Always lets init create the business database, unlike check and log, which
    // pass Never.
    TdmSys sys({Program::Tool, dataDir, QString(), false, BusinessCreate::Always});
    if (!sys.connected())
        return 2;
    QJsonObject o;
    o.insert(QStringLiteral("data"), sys.dataDir());
    o.insert(QStringLiteral("engine"), sys.engine() == schema::Engine::PostgreSQL ? QStringLiteral("postgresql")
                                                                                  : QStringLiteral("sqlite"));
    // Reports the schema version the connection holds after setup, so a script can compare it with
    // the version it expects.
    o.insert(QStringLiteral("version"), schemasetup::version(sys.cnn()));
    out(o);
    return 0;
}

int cmdConfig(const QString& dataDir, const QStringList& args)
{
    // With no --data, the folder falls back to TdmSys::defaultDataDir(), the same default the
    // other commands get through TdmSys.
    const QString dir = dataDir.isEmpty() ? TdmSys::defaultDataDir() : dataDir;
    filemodes::makePrivateFolder(dir);
    QSqlDatabase info;
    try {
        // inf.db holds only the local settings; it is opened here even in a brand-new folder,
        // because config needs no business database.
        info = openSqlite(QStringLiteral("cnnInfo"), dir + QStringLiteral("/inf.db"));
        schemasetup::ensure(info, schema::Store::Info);
        // Guarantees one TST_Setup row before the settings are read, so the SELECTs below and the
        // later UPDATE of StoreNo have a row to act on.
        WriteTransaction tx(info);
        if (!sql::hasRows(info, QStringLiteral("SELECT ID FROM TST_Setup")))
            sql::exec(info, QStringLiteral("INSERT INTO TST_Setup (UID,PWD,DBN,SVR) VALUES ('','','','')"));
        tx.commit();
    } catch (const DbError&) {
        // Any database error while opening or preparing inf.db ends here with status 2, before a
        // setting is read or written.
        return fail(kClientFilesBroken);
    }
    ServerSettings s = TdmSys::readServerSettings(info);
    // StoreNo is read from the row with the lowest ID; the UPDATE below writes every row.
    QString store = sql::scalar(info, QStringLiteral("SELECT StoreNo FROM TST_Setup ORDER BY ID")).toString();
    bool changed = false, storeChanged = false, wantPwd = false;
    // Each argument is either KEY=VALUE or the bare word PWD. Keys are trimmed and
    // case-insensitive; values keep their spaces except StoreNo. Any bad argument returns before
    // anything is written, so "svr=db:5433 FOO=1" changes nothing.
    for (const QString& a : args) {
        const int eq = a.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? a : a.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : a.mid(eq + 1);
        if (key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0) {
            // "PWD=secret" is refused outright, so a password never sits in the shell history or
            // the process list.
            if (eq >= 0)
                return fail(QStringLiteral("密码不能写在命令行上: 请用 config PWD 并从 MEDICTL_DB_PASSWORD 或终端输入"));
            wantPwd = true;
            continue;
        }
        if (eq < 0)
            return fail(QStringLiteral("参数格式应为 KEY=VALUE: ") + a);
        if (key.compare(QLatin1String("StoreNo"), Qt::CaseInsensitive) == 0) {
            // The limit applies after trimming: " 01 " is stored as "01", while "0012" is refused.
            if (value.trimmed().size() > 3)
                return fail(QStringLiteral("仓库编号最多3个字符!"));
            store = value.trimmed();
            storeChanged = true;
        } else if (key.compare(QLatin1String("SVR"), Qt::CaseInsensitive) == 0) {
            s.server = value;
            changed = true;
        } else if (key.compare(QLatin1String("DBN"), Qt::CaseInsensitive) == 0) {
            s.database = value;
            changed = true;
        } else if (key.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0) {
            s.user = value;
            changed = true;
        } else {
            return fail(QStringLiteral("未知的设置项: ") + key);
        }
    }
    // Typed before the settings are locked, so that nobody waits on a prompt.
    const QString dbPassword = wantPwd && !s.isEmpty() ? readSecret("MEDICTL_DB_PASSWORD", QStringLiteral("数据库密码: ")) : QString();
    try {
        // All given settings or none: one transaction, committed after the password file is written.
        WriteTransaction tx(info);
        // Server settings are written only when SVR, DBN or UID was given, so a plain "config"
        // only prints the current values.
        if (changed)
            TdmSys::writeServerSettings(info, s);
        if (storeChanged)
            sql::exec(info, QStringLiteral("UPDATE TST_Setup SET StoreNo=?"), {store});
        if (wantPwd) {
            // PWD needs a server already saved or given in this same call, because the password
            // file entry is keyed by host, port, database and user.
            if (s.isEmpty())
                return fail(QStringLiteral("请先设置服务器(SVR)"));
            const QString& pwd = dbPassword;
            QString host = s.server.trimmed();
            // -1 stands for no port written in SVR.
            int port = -1;
            // The port is split off at the last colon only if a number follows and the colon is
            // not the first character. "db.local:5433" gives host "db.local" and port 5433;
            // "db.local" keeps port -1; "db:abc" keeps the whole text as the host.
            const int colon = host.lastIndexOf(QLatin1Char(':'));
            if (colon > 0) {
                bool ok = false;
                const int p = host.mid(colon + 1).toInt(&ok);
                if (ok) {
                    port = p;
                    host = host.left(colon);
                }
            }
            // Written inside the open transaction, so a failure of the password file throws before
            // commit and none of the given settings is saved.
            pgpass::store(host, port, s.database.trimmed(), s.user.trimmed(), pwd);
        }
        tx.commit();
    } catch (const DbError& e) {
        return fail(e.message());
    }
    QJsonObject o;
    o.insert(QStringLiteral("StoreNo"), store);
    o.insert(QStringLiteral("SVR"), s.server);
    o.insert(QStringLiteral("DBN"), s.database);
    o.insert(QStringLiteral("UID"), s.user);
    // PasswordFile is empty when no server is set, since the password file is used only for a
    // PostgreSQL connection.
    o.insert(QStringLiteral("PasswordFile"), s.isEmpty() ? QString() : pgpass::filePath());
    out(o);
    return 0;
}

int cmdCheck(const QString& dataDir)
{
    // Read-only: never creates a business database, and a lost or damaged one is a finding.
    TdmSys sys({Program::Tool, dataDir, QString(), false, BusinessCreate::Never});
    // A damaged or missing business file is a finding (status 1), like any other problem check
    // reports; any other start failure, such as a connection error, is status 2.
    if (!sys.connected())
        return sys.problem() == StartProblem::Damaged || sys.problem() == StartProblem::MissingBusiness ? 1 : 2;
    QJsonObject o;
    QJsonArray problems;
    // Every finding is a {rule, row} object in one array; a non-empty array is what makes the exit
    // status 1.
    auto add = [&problems](const QString& rule, const QString& row) {
        problems.append(QJsonObject{{QStringLiteral("rule"), rule}, {QStringLiteral("row"), row}});
    };
    // Stays 0 if the version query throws, and the mismatch test below then also reports "0".
    int version = 0;
    try {
        version = schemasetup::version(sys.cnn());
        for (const auto& p : datacheck::fileCheck(sys.cnn()))
            add(p.rule, p.detail);
        for (const auto& p : datacheck::run(sys.cnn()))
            add(p.rule, p.detail);
        // The hash chain is checked after the data rules, so its break appears as the last finding
        // from the try block, with the rule name "changelog".
        if (const changelog::Verification v = changelog::verify(sys.cnn()); !v.intact())
            add(QStringLiteral("changelog"), v.message());
    } catch (const DbError& e) {
        // A damaged page may make the rules' own queries fail: that is a finding, not a crash.
        add(QStringLiteral("file"), sql::isDamage(e.detail()) ? QStringLiteral("业务数据文件已损坏,无法读完")
                                                               : QStringLiteral("数据检查未能完成"));
    }
    // The version comparison runs after the catch, so a schema mismatch is reported even when the
    // file could not be read to the end.
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("expected"), schema::currentVersion(schema::Store::Dat));
    if (version != schema::currentVersion(schema::Store::Dat))
        add(QStringLiteral("version"), QString::number(version));
    o.insert(QStringLiteral("problems"), problems);
    out(o);
    return problems.isEmpty() ? 0 : 1;
}

// The change log's hash chain alone: the rows checked and the first broken link.
int cmdLog(const QString& dataDir, const QStringList& args)
{
    // Exactly one argument, "verify", is accepted; "log" alone or "log verify x" is a usage error.
    if (args != QStringList{QStringLiteral("verify")})
        return fail(QStringLiteral("用法: medictl log verify"));
    TdmSys sys({Program::Tool, dataDir, QString(), false, BusinessCreate::Never});
    if (!sys.connected())
        return 2;
    const changelog::Verification v = changelog::verify(sys.cnn());
    // rows is the count of log rows checked; brokenId is added below only when the chain is
    // broken.
    QJsonObject o{{QStringLiteral("rows"), v.rows}, {QStringLiteral("intact"), v.intact()}, {QStringLiteral("message"), v.message()}};
    if (!v.intact())
        o.insert(QStringLiteral("brokenId"), v.brokenId);
    out(o);
    return v.intact() ? 0 : 1;
}

// The drug's totals and its stock rows per store and batch.
int cmdStock(const QString& dataDir, const QString& user, const QStringList& args)
{
    // Exactly one drug number; the lookup below matches it as given, without trimming it.
    if (args.size() != 1)
        return fail(QStringLiteral("用法: medictl --user ACCOUNT stock PDTNO"));
    if (user.trimmed().isEmpty())
        return fail(QStringLiteral("请用 --user 指定操作员"));
    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    // What the stock queries show: their right.
    if (const int refused = medictl::logInWithRight(sys.cnn(), user, commands::RightOfCommand(QStringLiteral("库存明细表"))))
        return refused;
    QJsonObject o;
    try {
        const stockview::PdtHead h = stockview::pdtHead(sys.cnn(), args.first());
        // An unknown drug number is reported with status 2, like a usage error, not as a refusal.
        if (!h.found)
            return fail(QStringLiteral("药品不存在: ") + args.first());
        o = QJsonObject{{QStringLiteral("PdtNo"), h.pdtNo},       {QStringLiteral("PdtName"), h.pdtName},
                        {QStringLiteral("PdtSpec"), h.pdtSpec},   {QStringLiteral("UnitName"), h.unitName},
                        {QStringLiteral("Quantity"), h.quantity}, {QStringLiteral("Amount"), h.amount.toDouble()},
                        {QStringLiteral("Cost"), h.cost.toDouble()}};
        QJsonArray lots;
        // One entry per store and batch, as pdtLots returns them for the found drug's own number.
        for (const stockview::Lot& l : stockview::pdtLots(sys.cnn(), h.pdtNo))
            lots.append(QJsonObject{{QStringLiteral("StoreNo"), l.storeNo},   {QStringLiteral("StoreName"), l.storeName},
                                    {QStringLiteral("BatchNo"), l.batchNo},   {QStringLiteral("Quantity"), l.quantity},
                                    {QStringLiteral("ManuDate"), l.manuDate}, {QStringLiteral("AbateDate"), l.abateDate}});
        o.insert(QStringLiteral("stock"), lots);
    } catch (const DbError& e) {
        return fail(failure::describe(e, QStringLiteral("stock")));
    }
    out(o);
    return 0;
}

// A counter sale from JSON, settled as the counter's F12 settles it, by the operator logged in.
int cmdPos(const QString& dataDir, const QString& user, const QStringList& args)
{
    // Accepts "settle" with at most one source; no source or "-" reads the sale from standard
    // input.
    if (args.isEmpty() || args.first() != QLatin1String("settle") || args.size() > 2)
        return fail(QStringLiteral("用法: medictl --user ACCOUNT pos settle [FILE|-]"));
    if (user.trimmed().isEmpty())
        return fail(QStringLiteral("请用 --user 指定操作员"));
    QJsonObject sale;
    QString message;
    // The JSON is read and parsed before any connection is made, so a malformed file fails fast
    // with status 2.
    if (!medictl::readJsonObject(args.size() > 1 ? args[1] : QStringLiteral("-"), &sale, &message))
        return fail(message);

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return 2;
    TdmSetup setup(sys, false);
    // A failed login is status 2, as the help text says for login errors, not a refusal.
    if (!medictl::logIn(sys.cnn(), user))
        return 2;
    // A refusal of the sale's rules or a failed settlement (rolled back whole) is a refusal: 1.
    try {
        // The sale is settled for the operator and store held in CurrentOperAcc and CurrentStoreNo
        // at this point, after the login above.
        out(pos::SettleJson(sys.cnn(), sale, CurrentOperAcc, CurrentStoreNo));
    } catch (const BusinessError& e) {
        // A business rule that rejects the sale is a refusal, status 1, with the message from
        // failure::describe.
        return refuse(failure::describe(e, QStringLiteral("pos settle")));
    } catch (const std::exception& e) {
        // Any other exception is also status 1; the third argument is the fallback text, a
        // communication failure during settlement.
        return refuse(failure::describe(e, QStringLiteral("pos settle"), QStringLiteral("结单时通信失败,请稍后再试!")));
    }
    return 0;
}

} // namespace

namespace {
// Declared here so that main, defined before it, can dispatch to it.
int runCommand(const QString& cmd, const QString& dataDir, const QString& user, const QStringList& args);
}

// Whether the command paints (print): only then does the tool need fonts, so a GUI application on
// the offscreen platform; every other command starts as a plain core application.
bool paints(int argc, char** argv)
{
    // Skips --data and --user together with their values; the first word that is not an option is
    // the command. For example, "medictl --data /d --user a print 销售单 X --pdf f" gives true, while
    // "medictl stock P1" gives false.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // The "--data=DIR" form starts with "--" and so is skipped as one word.
        if (a == "--data" || a == "--user")
            ++i;
        else if (!a.startsWith("--"))
            return a == "print";
    }
    return false;
}

int main(int argc, char** argv)
{
    const bool gui = paints(argc, argv);
    // Offscreen is set only if the user has not chosen a platform, so fonts are available with no
    // display attached.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform's start-up notes (a missing runtime folder) are no message for the person; the
    // log handler installed below takes Qt's warnings from then on.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The application lives in a unique_ptr, so it is destroyed at every return from main, after
    // the command has finished.
    std::unique_ptr<QCoreApplication> application(gui ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    qInstallMessageHandler(previous);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("medictl"));
    CliSink sink;
    // The sink must be set before any command runs, so that system messages go to stderr and
    // confirmations get their default answers.
    setMessageSink(&sink);
    // The engines' and Qt's own warnings go to the log file of the data folder, not to the person.
    failure::installLogHandler();

    // Drops the program name; global options must come before the command.
    QStringList args = app.arguments().mid(1);
    QString dataDir, user;
    // Options are taken until the first word without "--", which is the command; later "--" words
    // are left for the command. A trailing "--data" with no value falls through to "unknown
    // option" with status 2.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--data") && !args.isEmpty())
            dataDir = args.takeFirst();
        else if (opt.startsWith(QLatin1String("--data=")))
            dataDir = opt.mid(7);
        else if (opt == QLatin1String("--user") && !args.isEmpty())
            user = args.takeFirst();
        else if (opt.startsWith(QLatin1String("--user=")))
            user = opt.mid(7);
        else if (opt == QLatin1String("--help")) {
            std::fputs(kHelp, stdout);
            return 0;
        } else
            return fail(QStringLiteral("未知的选项: ") + opt);
    }
    if (args.isEmpty()) {
        // With no command, the help goes to stderr with status 2, as for a usage error; asking for
        // help sends it to stdout with status 0.
        std::fputs(kHelp, stderr);
        return 2;
    }
    const QString cmd = args.takeFirst();
    // One boundary for every command: whatever escapes a command ends here as the system's
    // message and its cause (detail in the log file), never as an abort. Everything a command
    // writes is one transaction, rolled back by the time the failure arrives here.
    try {
        return runCommand(cmd, dataDir, user, args);
    } catch (const BusinessError& e) {
        // A business error that escapes a command is a refusal, status 1.
        return refuse(failure::describe(e, cmd));
    } catch (const std::exception& e) {
        const QString text = failure::describe(e, cmd);
        // Only the lost-connection text counts as a connection error (status 2); any other escaped
        // exception is treated as a refusal (status 1).
        return text == QStringLiteral("与数据库的连接已断开,请稍后再试!") ? fail(text) : refuse(text);
    } catch (...) {
        // Even an exception that is not a std::exception ends as a message and status 1, never as
        // an abort.
        return refuse(failure::describeUnknown(cmd));
    }
}

namespace {

int runCommand(const QString& cmd, const QString& dataDir, const QString& user, const QStringList& args)
{
    // help, init, config, check, log and demo are dispatched without the operator, matching the
    // commands the help text lists as needing none.
    if (cmd == QLatin1String("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (cmd == QLatin1String("init"))
        return cmdInit(dataDir);
    if (cmd == QLatin1String("config"))
        return cmdConfig(dataDir, args);
    if (cmd == QLatin1String("check"))
        return cmdCheck(dataDir);
    if (cmd == QLatin1String("stock"))
        return cmdStock(dataDir, user, args);
    if (cmd == QLatin1String("log"))
        return cmdLog(dataDir, args);
    if (cmd == QLatin1String("pos"))
        return cmdPos(dataDir, user, args);
    if (cmd == QLatin1String("import"))
        return cmdImport(dataDir, user, args);
    if (cmd == QLatin1String("list"))
        return cmdList(dataDir, user, args);
    if (cmd == QLatin1String("bill"))
        return cmdBill(dataDir, user, args);
    if (cmd == QLatin1String("print"))
        return cmdPrint(dataDir, user, args);
    if (cmd == QLatin1String("backup"))
        return cmdBackup(dataDir, user, args);
    if (cmd == QLatin1String("restore"))
        return cmdRestore(dataDir, user, args);
    if (cmd == QLatin1String("initialize"))
        return cmdInitialize(dataDir, user, args);
    if (cmd == QLatin1String("exchange"))
        return cmdExchange(dataDir, user, args);
    if (cmd == QLatin1String("layout"))
        return cmdLayout(dataDir, user, args);
    if (cmd == QLatin1String("demo"))
        return cmdDemo(dataDir, args);
    if (cmd == QLatin1String("report"))
        return cmdReport(dataDir, user, args);
    if (cmd == QLatin1String("gsp"))
        return cmdGsp(dataDir, user, args);
    if (cmd == QLatin1String("trace"))
        return cmdTrace(dataDir, user, args);
    if (cmd == QLatin1String("setting"))
        return cmdSetting(dataDir, user, args);
    // An unknown command is a usage error, status 2; the help is not printed.
    return fail(QStringLiteral("未知的命令: ") + cmd);
}

} // namespace
