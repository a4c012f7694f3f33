// medictl bill: save, approve, withdraw and show bills by their kind ("进货单", ...), as the
// operator named by --user, with that operator's rights, through the bills' own logic.

#include "core/BillKinds.h"
#include "core/MessageSink.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "gsp/GspRegisters.h"
#include "purchase/BuyBillKinds.h"
#include "sales/SaleBillKinds.h"
#include "stock/bills/StoreKinds.h"

#include "apps/medictl/CliJson.h"
#include "apps/medictl/CliSecret.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

// 0 done; 1 refused (rights, checks, another workstation); 2 usage, connection or login.
constexpr int kRefused = 1;
// usage() also returns 2, the same code as kUsage.
constexpr int kUsage = 2;

const char* const kBillUsage =
    "用法: medictl --user ACCOUNT bill save KIND [FILE|-]\n"
    "      medictl --user ACCOUNT bill audit|unaudit|show KIND BILLNO\n"
    "      medictl --user ACCOUNT bill autocount 盘点单 BILLNO [--drug PDTNO]\n";

int usage(const QString& extra = QString()) { return medictl::usageError(kBillUsage, extra); }

// Command results go to standard output as indented JSON; messages go to standard error.
void print(const QJsonObject& o)
{
    const QByteArray s = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(s.constData(), 1, size_t(s.size()), stdout);
}

bool readJson(const QString& file, QJsonObject* out)
{
    QString message;
    if (medictl::readJsonObject(file, out, &message))
        return true;
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return false;
}

// Called at the start of every cmdBill, before billkinds::find looks up the kind by name.
void registerKinds()
{
    // One line per subsystem that has bills.
    purchase::registerBillKinds();
    sales::registerBillKinds();
    stockbills::registerBillKinds();
    gsp::registerBillKinds();
}

} // namespace

// Checks the arguments and reads the JSON before connecting, then logs in, checks the kind's right
// and runs one operation through the kind.
int cmdBill(const QString& dataDir, const QString& user, const QStringList& args)
{
    registerKinds();
    if (args.size() < 2)
        return usage();
    const QString op = args[0];
    const billkinds::Kind* kind = billkinds::find(args[1]);
    if (!kind)
        return usage(QStringLiteral("未知的单据类型: ") + args[1] + QStringLiteral(" (") + billkinds::names().join(QStringLiteral(", "))
                     + QLatin1Char(')'));
    const bool isSave = op == QLatin1String("save");
    const bool isAutoCount = op == QLatin1String("autocount");
    QString drug;
    if (isAutoCount) {
        if (!kind->autoCount)
            return usage(QStringLiteral("该单据没有自动盘点: ") + args[1]);
        // autocount takes 3 arguments, or 5 with "--drug" and a non-blank drug number, e.g.
        // autocount 盘点单 BILLNO --drug PDTNO. save takes 2 or 3 (FILE defaults to "-"); the other
        // operations take exactly 3.
        if (args.size() == 5 && args[3] == QLatin1String("--drug") && !args[4].trimmed().isEmpty())
            drug = args[4];
        else if (args.size() != 3)
            return usage();
    } else if (isSave ? args.size() > 3 : args.size() != 3) {
        return usage();
    }
    // The operation name is checked after the argument count, so an unknown operation with the
    // wrong count gets the plain usage text.
    if (!isSave && !isAutoCount && op != QLatin1String("audit") && op != QLatin1String("unaudit") && op != QLatin1String("show"))
        return usage(QStringLiteral("未知的操作: ") + op);
    if (user.trimmed().isEmpty())
        return usage(QStringLiteral("请用 --user 指定操作员"));

    QJsonObject bill;
    // A bad or unreadable JSON input stops the command before any database is opened.
    if (isSave && !readJson(args.size() > 2 ? args[2] : QStringLiteral("-"), &bill))
        return kUsage;

    TdmSys sys({Program::Tool, dataDir, QString(), false});
    if (!sys.connected())
        return kUsage;
    TdmSetup setup(sys, false);
    if (!medictl::logIn(sys.cnn(), user))
        return kUsage;
    // The bill's own right, as opening its window needs it (0: a bill anyone may open, as the
    // clinic sale); approval checks right 3 itself.
    if (kind->right > 0 && !TYqString::HasRight(CurrentRights, kind->right)) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return kRefused;
    }

    const QSqlDatabase db = sys.cnn();
    if (isSave) {
        const std::optional<QString> no = kind->save(db, bill);
        // An empty result exits 1; on success the new number is printed as {"BillNo": ...}.
        if (!no)
            return kRefused;
        print({{QStringLiteral("BillNo"), *no}});
        return 0;
    }
    const QString billNo = args[2];
    if (op == QLatin1String("show")) {
        const std::optional<QJsonObject> shown = kind->show(db, billNo);
        if (!shown) {
            ShowMsg(billkinds::kNoSuchBill + billNo, QStringLiteral("错误"), MsgIcon::Error);
            return kRefused;
        }
        print(*shown);
        return 0;
    }
    if (isAutoCount) {
        // After a successful count the bill is shown again; when showing fails the command still
        // exits 0 and prints nothing.
        if (!kind->autoCount(db, billNo, drug))
            return kRefused;
        const std::optional<QJsonObject> shown = kind->show(db, billNo);
        if (shown)
            print(*shown);
        return 0;
    }
    // Only audit and unaudit reach here: audit approves, unaudit withdraws the approval, printed
    // as e.g. {"BillNo": ..., "IsAudit": 0}.
    const bool approve = op == QLatin1String("audit");
    if (!kind->audit(db, billNo, approve))
        return kRefused;
    print({{QStringLiteral("BillNo"), billNo}, {QStringLiteral("IsAudit"), approve ? 1 : 0}});
    return 0;
}
