// The benchmark suite over a demo pharmacy made by `medictl demo`, each operation beside its
// floor: the same rows written by the fewest plain statements (one prepared statement per row and
// table, in one transaction), or the bare query.
//
//   approving a receipt of 10, 100 and 1,000 rows (TdmBuy::audit)
//   approving a delivery of 10 rows (TdmSale::audit)
//   settling a five-line counter sale (pos::SettlePos)
//   resolving a scanned package barcode (pos::resolveCode)
//   the counter's help-code entry: a help code typed in lower case, resolved to its drug
//   (pos::resolveCode, what TdmPos::enterCode calls)
//   the drug finder over the whole catalogue (DrugFinder, and the counter's picker)
//   starting a program against the databases (medictl init: start-up, connections, schema check)
//   the back office from its start to the login window on screen
//   the stock reports: 库存汇总表 for a month and a year, 库存明细表 of one drug over three years,
//   the expired and the shortage lists (report::run), each beside the bare aggregate query over
//   the same rows
//   the statistics: 客户销售汇总表 and 销售毛利汇总表 over a month and three years, the year report,
//   the receivables summary, each beside the bare sum over the sales bill tables
//
// Data: MEDI_BENCH_DATA names the demo folder (SQLite). SQLite runs on a copy of its dat.db;
// PostgreSQL (when MEDI_TEST_PG names a server, as for the tests) on a new database filled from it.

#include "core/ChangeLog.h"
#include "core/DaySum.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "core/uPublic_Pro.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "framework/Lookups.h"
#include "masterdata/MasterKinds.h"
#include "pos/PdtFinder.h"
#include "pos/uPublic_Pos.h"
#include "bills/BillJson.h"
#include "purchase/BuyBillKinds.h"
#include "reports/ReportDef.h"
#include "purchase/udmBuy.h"
#include "sales/SaleBillKinds.h"
#include "sales/udmSale.h"
#include "schema/SchemaDef.h"
#include "tests/support/SysFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Quiet: the approvals' stock warnings are not the subject here.
class NullSink : public MessageSink {
public:
    void show(const QString&, const QString&, MsgIcon) override {}
    bool ask(const QString&, const QString&, bool defaultNo) override { return !defaultNo; }
};

struct Lot {
    QString pdtNo, batchNo, unit;
};

struct Shop {
    schema::Engine engine;
    QString name;
    QTemporaryDir dir;
    std::unique_ptr<medi::test::ScratchDatabase> scratch;
    std::unique_ptr<TdmSys> sys;
    QSqlDatabase db;
    std::unique_ptr<TdmBuy> buy;
    std::unique_ptr<TdmSale> sale;
    QStringList drugs;              // every drug, by code
    QList<Lot> lots01, lots02;      // lots with plenty of stock in stores 01 and 02
    QStringList barcodes;           // registered package barcodes
    QString provider, client, emp;
    int next = 0;                   // rotates through the drugs and lots
    int serial = 0;                 // batch and bill serials of the floors

    QString tag() { return QStringLiteral("%1%2").arg(QCoreApplication::applicationPid()).arg(++serial); }
};

// Copies every business table of the demo file into the shop's database, in one transaction.
void fillFrom(const QString& sourceFile, Shop& shop)
{
    const QString name = QStringLiteral("bench_source_") + shop.name;
    {
        QSqlDatabase src = openSqlite(name, sourceFile);
        WriteTransaction tx(shop.db);
        for (const schema::Table& t : schema::tables()) {
            if (t.store != schema::Store::Dat || t.name == QLatin1String("TS_SchemaVersion"))
                continue;
            sql::exec(shop.db, QStringLiteral("DELETE FROM %1").arg(t.name));
            if (sql::tableExists(src, t.name))   // a demo made before a table was added
                CopyRows(src, shop.db, QStringLiteral("SELECT * FROM %1").arg(t.name), t.name);
        }
        // The day sums as the upgrade of an older demo makes them.
        daysum::rebuild(shop.db);
        tx.commit();
        src.close();
    }
    QSqlDatabase::removeDatabase(name);
    sql::exec(shop.db, QStringLiteral("ANALYZE"));
}

std::unique_ptr<Shop> openShop(schema::Engine engine, const QString& source)
{
    auto shop = std::make_unique<Shop>();
    shop->engine = engine;
    shop->name = engine == schema::Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    if (engine == schema::Engine::SQLite && !QFile::copy(source + QStringLiteral("/dat.db"), shop->dir.path() + QStringLiteral("/dat.db")))
        return nullptr;
    shop->scratch = std::make_unique<medi::test::ScratchDatabase>(engine, shop->dir.path());
    if (!shop->scratch->ok())
        return nullptr;
    shop->sys = medi::test::startSys(*shop->scratch, shop->dir.path(), Program::Tool);
    if (!shop->sys->connected())
        return nullptr;
    shop->db = shop->sys->cnn();
    if (engine == schema::Engine::PostgreSQL)
        fillFrom(source + QStringLiteral("/dat.db"), *shop);
    // The workstation works for the head store, as after medictl demo.
    sql::exec(shop->sys->cnnInfo(), QStringLiteral("UPDATE TST_Setup SET StoreNo='01'"));

    const QSqlDatabase& db = shop->db;
    for (const QVariantMap& r : sql::rows(db, QStringLiteral("SELECT PdtNo FROM TF_Pdt ORDER BY PdtNo")))
        shop->drugs << r.first().toString();
    auto lots = [&](const char* store) {
        QList<Lot> out;
        QSqlQuery q = sql::exec(db,
                                QStringLiteral("SELECT S.PdtNo, S.BatchNo, P.UnitName FROM TF_PdtStockItem S "
                                               "INNER JOIN TF_Pdt P ON P.PdtNo = S.PdtNo WHERE S.StoreNo = ? AND S.Quantity >= 20 "
                                               "ORDER BY S.PdtNo, S.BatchNo"),
                                {QString::fromLatin1(store)});
        QSet<QString> seen;
        while (q.next())
            if (!seen.contains(q.value(0).toString())) {   // one lot per drug
                seen.insert(q.value(0).toString());
                out << Lot{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
            }
        return out;
    };
    shop->lots01 = lots("01");
    shop->lots02 = lots("02");
    for (const QVariantMap& r : sql::rows(db, QStringLiteral("SELECT DISTINCT Barcode FROM TF_PdtBarcode ORDER BY Barcode")))
        shop->barcodes << r.first().toString();
    shop->provider = sql::scalar(db, QStringLiteral("SELECT MIN(ProviderNo) FROM TF_Provider")).toString();
    shop->client = sql::scalar(db, QStringLiteral("SELECT MIN(ClientNo) FROM TF_Client")).toString();
    shop->emp = sql::scalar(db, QStringLiteral("SELECT MIN(EmpNo) FROM TF_Emp")).toString();
    shop->buy = std::make_unique<TdmBuy>(db);
    shop->sale = std::make_unique<TdmSale>(db);
    if (shop->drugs.size() < 1000 || shop->lots01.size() < 10 || shop->lots02.size() < 5 || shop->barcodes.isEmpty())
        return nullptr;
    return shop;
}

// ------------------------------------------------------------------ receipts

// A saved, unapproved receipt of n rows of distinct drugs, each a new batch.
QString saveReceipt(Shop& shop, int n)
{
    QJsonArray items;
    const QString batch = QStringLiteral("BB") + shop.tag();
    for (int i = 0; i < n; ++i) {
        const QString pdt = shop.drugs[(shop.next + i) % shop.drugs.size()];
        items.append(QJsonObject{{S("PdtNo"), pdt},
                                 {S("BatchNo"), batch},
                                 {S("ManuDate"), S("20260101")},
                                 {S("AbateDate"), S("20281231")},
                                 {S("Quantity"), 10},
                                 {S("Price"), 8.5}});
    }
    shop.next = (shop.next + n) % shop.drugs.size();
    const QJsonObject bill{{S("header"), QJsonObject{{S("ProviderNo"), shop.provider}, {S("EmpNo"), shop.emp}, {S("StoreNo"), S("01")}}},
                           {S("items"), items}};
    const std::optional<QString> no = billjson::save(shop.buy->buyPick(), bill, purchase::buyPickJsonOptions());
    return no.value_or(QString());
}

void ReceiptApprove(benchmark::State& st, Shop* shop, int rows)
{
    for (auto _ : st) {
        st.PauseTiming();
        const QString no = saveReceipt(*shop, rows);
        st.ResumeTiming();
        if (no.isEmpty() || shop->buy->audit(shop->buy->buyPick(), true) != BillAudit::Result::Done)
            st.SkipWithError("receipt not approved");
    }
    st.counters["rows"] = rows;
}

// The same approval without the change log, to show what the log costs.
void ReceiptApproveWithoutLog(benchmark::State& st, Shop* shop, int rows)
{
    changelog::setEnabled(false);
    ReceiptApprove(st, shop, rows);
    changelog::setEnabled(true);
}

// The approval's rows read and written directly (the read is timed: an approval cannot post rows
// it has not read): the bill's flag, each row's stock lot with its dates, the
// drug's totals and cost, and the supplier's price of the drug.
void ReceiptFloor(benchmark::State& st, Shop* shop, int rows)
{
    const QSqlDatabase& db = shop->db;
    for (auto _ : st) {
        st.PauseTiming();
        const QString no = saveReceipt(*shop, rows);
        st.ResumeTiming();
        const QList<QVariantMap> items = sql::rows(
            db, QStringLiteral("SELECT PdtNo, UnitName, BatchNo, Quantity, Price, ManuDate, AbateDate FROM T_Buy_PickItem WHERE BillNo=?"),
            {no});
        WriteTransaction tx(db);
        sql::exec(db, QStringLiteral("UPDATE T_Buy_Pick SET IsAudit=1 WHERE BillNo=? AND IsAudit=0"), {no});
        QSqlQuery lot(db), drug(db), price(db), addPrice(db);
        lot.prepare(QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate) VALUES ('01',?,?,?,?,?) "
                                   "ON CONFLICT (StoreNo, PdtNo, BatchNo) DO UPDATE SET Quantity = TF_PdtStockItem.Quantity + excluded.Quantity"));
        drug.prepare(QStringLiteral("UPDATE TF_Pdt SET Quantity = Quantity + ?, Amount = Amount + ?, "
                                    "Cost = (Amount + ?) / (Quantity + ?) WHERE PdtNo = ?"));
        price.prepare(QStringLiteral("UPDATE TF_PdtPriceProvider SET Price=? WHERE ProviderNo=? AND PdtNo=? AND UnitName=?"));
        addPrice.prepare(QStringLiteral("INSERT INTO TF_PdtPriceProvider (ProviderNo, PdtNo, UnitName, Price) VALUES (?,?,?,?)"));
        for (const QVariantMap& r : items) {
            auto v = [&](const char* k) { return sql::value(r, QString::fromLatin1(k)); };
            const double q = v("Quantity").toDouble();
            const double amount = q * v("Price").toDouble();
            for (const QVariant& b : QVariantList{v("PdtNo"), v("BatchNo"), q, v("ManuDate"), v("AbateDate")})
                lot.addBindValue(b);
            lot.exec();
            for (const QVariant& b : QVariantList{q, amount, amount, q, v("PdtNo")})
                drug.addBindValue(b);
            drug.exec();
            for (const QVariant& b : QVariantList{v("Price"), shop->provider, v("PdtNo"), v("UnitName")})
                price.addBindValue(b);
            price.exec();
            if (price.numRowsAffected() == 0) {
                for (const QVariant& b : QVariantList{shop->provider, v("PdtNo"), v("UnitName"), v("Price")})
                    addPrice.addBindValue(b);
                addPrice.exec();
            }
        }
        tx.commit();
    }
    st.counters["rows"] = rows;
}

// ------------------------------------------------------------------ delivery

QString saveDelivery(Shop& shop, int n)
{
    QJsonArray items;
    for (int i = 0; i < n; ++i) {
        const Lot& l = shop.lots01[(shop.next + i) % shop.lots01.size()];
        items.append(QJsonObject{{S("PdtNo"), l.pdtNo}, {S("BatchNo"), l.batchNo}, {S("Quantity"), 1}});
    }
    shop.next = (shop.next + n) % shop.lots01.size();
    const QJsonObject bill{{S("header"), QJsonObject{{S("ClientNo"), shop.client}, {S("EmpNo"), shop.emp}, {S("StoreNo"), S("01")}}},
                           {S("items"), items}};
    return billjson::save(shop.sale->salePick(), bill, sales::salePickJsonOptions()).value_or(QString());
}

void DeliveryApprove(benchmark::State& st, Shop* shop)
{
    for (auto _ : st) {
        st.PauseTiming();
        const QString no = saveDelivery(*shop, 10);
        st.ResumeTiming();
        if (no.isEmpty() || shop->sale->audit(shop->sale->salePick(), true) != BillAudit::Result::Done)
            st.SkipWithError("delivery not approved");
    }
}

// The rows read with their drugs' costs (timed, as in the receipt's floor), then the flag, each
// row's cost, its stock lot, the drug's totals and the customer's price.
void DeliveryFloor(benchmark::State& st, Shop* shop)
{
    const QSqlDatabase& db = shop->db;
    for (auto _ : st) {
        st.PauseTiming();
        const QString no = saveDelivery(*shop, 10);
        st.ResumeTiming();
        const QList<QVariantMap> items = sql::rows(
            db, QStringLiteral("SELECT I.ID, I.PdtNo, I.UnitName, I.BatchNo, I.Quantity, I.Price, P.Cost FROM T_Sale_PickItem I "
                               "INNER JOIN TF_Pdt P ON P.PdtNo = I.PdtNo WHERE I.BillNo=?"),
            {no});
        WriteTransaction tx(db);
        sql::exec(db, QStringLiteral("UPDATE T_Sale_Pick SET IsAudit=1 WHERE BillNo=? AND IsAudit=0"), {no});
        QSqlQuery cost(db), lot(db), drug(db), price(db), addPrice(db);
        cost.prepare(QStringLiteral("UPDATE T_Sale_PickItem SET Cost=? WHERE ID=?"));
        lot.prepare(QStringLiteral("UPDATE TF_PdtStockItem SET Quantity = Quantity - ? WHERE StoreNo='01' AND PdtNo=? AND BatchNo=?"));
        drug.prepare(QStringLiteral("UPDATE TF_Pdt SET Quantity = Quantity - ?, Amount = Amount - ? WHERE PdtNo = ?"));
        price.prepare(QStringLiteral("UPDATE TF_PdtPriceClient SET Price=? WHERE ClientNo=? AND PdtNo=? AND UnitName=?"));
        addPrice.prepare(QStringLiteral("INSERT INTO TF_PdtPriceClient (ClientNo, PdtNo, UnitName, Price) VALUES (?,?,?,?)"));
        for (const QVariantMap& r : items) {
            auto v = [&](const char* k) { return sql::value(r, QString::fromLatin1(k)); };
            const double q = v("Quantity").toDouble();
            for (const QVariant& b : QVariantList{v("Cost"), v("ID")})
                cost.addBindValue(b);
            cost.exec();
            for (const QVariant& b : QVariantList{q, v("PdtNo"), v("BatchNo")})
                lot.addBindValue(b);
            lot.exec();
            for (const QVariant& b : QVariantList{q, q * v("Cost").toDouble(), v("PdtNo")})
                drug.addBindValue(b);
            drug.exec();
            for (const QVariant& b : QVariantList{v("Price"), shop->client, v("PdtNo"), v("UnitName")})
                price.addBindValue(b);
            price.exec();
            if (price.numRowsAffected() == 0) {
                for (const QVariant& b : QVariantList{shop->client, v("PdtNo"), v("UnitName"), v("Price")})
                    addPrice.addBindValue(b);
                addPrice.exec();
            }
        }
        tx.commit();
    }
}

// ------------------------------------------------------------------ counter

pos::SettleInput fiveLines(Shop& shop)
{
    pos::SettleInput in;
    in.storeNo = S("02");
    in.operAcc = CurrentOperAcc;
    for (int i = 0; i < 5; ++i) {
        const Lot& l = shop.lots02[(shop.next + i) % shop.lots02.size()];
        pos::PosLine line;
        line.pdtNo = l.pdtNo;
        line.quantity = 1;
        pos::completeLine(shop.db, line, false);
        in.lines << line;
    }
    shop.next = (shop.next + 5) % shop.lots02.size();
    // A prescription drug among them needs the registration.
    in.header.illName = S("病人");
    in.header.history = S("医院");
    in.header.doctor = S("医生");
    in.header.content = S("遵医嘱");
    return in;
}

void CounterSettle(benchmark::State& st, Shop* shop)
{
    for (auto _ : st) {
        st.PauseTiming();
        const pos::SettleInput in = fiveLines(*shop);
        st.ResumeTiming();
        pos::SettlePos(shop->db, in);
    }
}

void CounterSettleWithoutLog(benchmark::State& st, Shop* shop)
{
    changelog::setEnabled(false);
    CounterSettle(st, shop);
    changelog::setEnabled(true);
}

// The header, five item rows with their cost, five stock lots and five drugs' totals.
void CounterFloor(benchmark::State& st, Shop* shop)
{
    const QSqlDatabase& db = shop->db;
    for (auto _ : st) {
        st.PauseTiming();
        QList<Lot> lines;
        QList<double> costs;
        for (int i = 0; i < 10; ++i) {
            lines << shop->lots02[(shop->next + i) % shop->lots02.size()];
            costs << sql::scalar(db, QStringLiteral("SELECT Cost FROM TF_Pdt WHERE PdtNo=?"), {lines.last().pdtNo}).toDouble();
        }
        shop->next = (shop->next + 5) % shop->lots02.size();
        const QString no = QStringLiteral("FL") + shop->tag();
        st.ResumeTiming();
        WriteTransaction tx(db);
        sql::exec(db, QStringLiteral("INSERT INTO T_Sale_Pos (BillNo, BillDate, StoreNo, OperAcc, IsAudit) VALUES (?,?,'02',?,1)"),
                  {no, Dialect::of(db).dateValue(QDateTime::currentDateTime()), CurrentOperAcc});
        QSqlQuery item(db), lot(db), drug(db);
        item.prepare(QStringLiteral("INSERT INTO T_Sale_PosItem (BillNo, PdtNo, UnitName, BatchNo, Quantity, Price, Agio, Cost) VALUES (?,?,?,?,1,10,100,?)"));
        lot.prepare(QStringLiteral("UPDATE TF_PdtStockItem SET Quantity = Quantity - 1 WHERE StoreNo='02' AND PdtNo=? AND BatchNo=?"));
        drug.prepare(QStringLiteral("UPDATE TF_Pdt SET Quantity = Quantity - 1, Amount = Amount - ? WHERE PdtNo = ?"));
        for (int i = 0; i < lines.size(); ++i) {
            for (const QVariant& b : QVariantList{no, lines[i].pdtNo, lines[i].unit, lines[i].batchNo, costs[i]})
                item.addBindValue(b);
            item.exec();
            lot.addBindValue(lines[i].pdtNo);
            lot.addBindValue(lines[i].batchNo);
            lot.exec();
            drug.addBindValue(costs[i]);
            drug.addBindValue(lines[i].pdtNo);
            drug.exec();
        }
        tx.commit();
    }
}

void ScanBarcode(benchmark::State& st, Shop* shop)
{
    int i = 0;
    for (auto _ : st) {
        const pos::Resolved r = pos::resolveCode(shop->db, shop->barcodes[i++ % shop->barcodes.size()]);
        benchmark::DoNotOptimize(r.pdtNo);
    }
}

void ScanFloor(benchmark::State& st, Shop* shop)
{
    int i = 0;
    QSqlQuery q(shop->db);
    for (auto _ : st) {
        q.prepare(QStringLiteral("SELECT PdtNo, BatchNo FROM TF_PdtBarcode WHERE Barcode = ?"));
        q.addBindValue(shop->barcodes[i++ % shop->barcodes.size()]);
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0));
        q.finish();
    }
}

// Help codes as stored, spread over the catalogue; none of them is also a drug code, a drug's
// barcode or a package barcode, so each is found by the help-code step, the last of the entry's kinds.
QStringList storedHelpCodes(Shop& shop)
{
    QSet<QString> taken;
    for (const QVariantMap& r : sql::rows(shop.db, QStringLiteral("SELECT PdtNo, BarCode FROM TF_Pdt")))
        for (const QVariant& v : r)
            taken.insert(v.toString().toUpper());
    for (const QString& b : shop.barcodes)
        taken.insert(b.toUpper());
    QStringList all;
    for (const QVariantMap& r : sql::rows(shop.db, QStringLiteral("SELECT DISTINCT HelpCode FROM TF_Pdt WHERE HelpCode <> '' ORDER BY HelpCode")))
        if (!taken.contains(r.first().toString().toUpper()))
            all << r.first().toString();
    QStringList out;
    const qsizetype step = std::max<qsizetype>(1, all.size() / 200);
    for (qsizetype i = 0; i < all.size(); i += step)
        out << all[i];
    return out;
}

// The cashier types the help code in lower case (typed), and the entry finds the drug.
void HelpCodeEntry(benchmark::State& st, Shop* shop, const QStringList& stored)
{
    QStringList codes;
    for (const QString& c : stored)
        codes << c.toLower();
    int i = 0;
    for (auto _ : st) {
        const pos::Resolved r = pos::resolveCode(shop->db, codes[i++ % codes.size()]);
        if (r.pdtNo.isEmpty())
            st.SkipWithError("help code not resolved");
        benchmark::DoNotOptimize(r.pdtNo);
    }
    st.counters["drugs"] = double(shop->drugs.size());
}

// The help code as stored, read through the index that keys it ignoring letter case: one seek.
void HelpCodeFloor(benchmark::State& st, Shop* shop, const QStringList& codes)
{
    int i = 0;
    QSqlQuery q(shop->db);
    const QString text = QStringLiteral("SELECT PdtNo FROM TF_Pdt WHERE %1 ORDER BY PdtNo").arg(Dialect::of(shop->db).codeEquals(QStringLiteral("HelpCode")));
    for (auto _ : st) {
        q.prepare(text);
        q.addBindValue(codes[i++ % codes.size()]);
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0));
        q.finish();
    }
}

// ------------------------------------------------------------------ is this drug code used

// Whether a drug code is used (the drug dialog's rename and delete): for a code with rows (the
// check stops at the first table that has one) and for a code nobody uses (every table asked).
void DrugUsed(benchmark::State& st, Shop* shop, const QString& code)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(md::codeInUse(shop->db, QStringLiteral("TF_Pdt"), code));
}

// The same tables asked by exact equality, one statement prepared per table beforehand.
void DrugUsedFloor(benchmark::State& st, Shop* shop, const QString& code)
{
    std::vector<std::unique_ptr<sql::Prepared>> asks;
    for (const auto& [t, c] : md::referencingColumns(QStringLiteral("TF_Pdt")))
        if (t != QLatin1String("TS_DaySum"))   // indexed only case-blind; it holds a drug only where bill lines do
            asks.push_back(std::make_unique<sql::Prepared>(shop->db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(t, c)));
    for (auto _ : st) {
        bool used = false;
        for (auto& a : asks)
            if ((used = a->hasRows({code})))
                break;
        benchmark::DoNotOptimize(used);
    }
}

// ------------------------------------------------------------------ finders

void FinderOpen(benchmark::State& st, Shop* shop)
{
    for (auto _ : st) {
        DrugFinder f(shop->db);
        f.setText(QString());
        benchmark::DoNotOptimize(f.rows().rowCount());
    }
    st.counters["drugs"] = double(shop->drugs.size());
}

// The finder's own query, every value of every row read.
void BareQuery(benchmark::State& st, Shop* shop, const QString& text)
{
    for (auto _ : st) {
        QSqlQuery q(shop->db);
        q.setForwardOnly(true);
        q.exec(text);
        int n = 0;
        while (q.next()) {
            const QSqlRecord r = q.record();
            for (int c = 0; c < r.count(); ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}

void PickerOpen(benchmark::State& st, Shop* shop)
{
    for (auto _ : st) {
        PdtFinderModel m;
        m.load(shop->db);
        benchmark::DoNotOptimize(m.rowCount());
    }
}

// ------------------------------------------------------------------ start-up

void RunProgram(benchmark::State& st, Shop* shop, const QStringList& args)
{
    for (auto _ : st) {
        QProcess p;
        p.start(QStringLiteral(MEDICTL_PATH), QStringList{QStringLiteral("--data"), shop->dir.path()} + args);
        p.waitForFinished(60000);
        if (p.exitCode() != 0)
            st.SkipWithError("medictl failed");
    }
}

// The back office from its start to the login window on screen (offscreen platform), the whole
// process; it is stopped there, so its exit (which compacts the files) is not measured.
void LedgerToLogin(benchmark::State& st, Shop* shop)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MEDI_REPORT_LOGIN_SHOWN"), QStringLiteral("1"));
    for (auto _ : st) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        p.start(QStringLiteral(MEDILEDGER_PATH), QStringList{QStringLiteral("--data"), shop->dir.path()});
        QByteArray out;
        while (!out.contains("login shown") && p.waitForReadyRead(60000))
            out += p.readAllStandardOutput();
        st.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        p.kill();
        p.waitForFinished(10000);
        if (!out.contains("login shown"))
            st.SkipWithError("the login window did not show");
    }
}

// ------------------------------------------------------------------ reports

void RunReport(benchmark::State& st, Shop* shop, const char* caption, QDate from, QDate to, QString drug)
{
    const report::Declaration* d = report::find(QString::fromUtf8(caption));
    report::Params p;
    p.from = from;
    p.to = to;
    p.today = QDate(2026, 6, 30);
    if (!drug.isEmpty()) {
        report::addFilter(*d, p.conditions, QStringLiteral("药品编号 等于 ") + drug);
    }
    int rows = 0;
    for (auto _ : st) {
        const report::Result r = report::run(shop->db, *d, p);
        rows = int(r.rows.size());
        benchmark::DoNotOptimize(rows);
    }
    st.counters["rows"] = rows;
}

// The current stock and every approved movement line since a date (the tables the movement views
// read), quantity and bare amount summed per drug straight from the tables: what the stock summary
// and the ledger's balances have to read at least. The stock is read where the reports read it:
// the drugs' own totals for the whole shop, the stock rows of one drug for the ledger.
QString movementFloor(bool oneDrug)
{
    const QString drug = oneDrug ? QStringLiteral(" AND B.PdtNo = ?") : QString();
    QString u = oneDrug ? QStringLiteral("SELECT B.PdtNo AS PdtNo, B.Quantity AS Q, B.Quantity*P.Cost AS Amt FROM TF_PdtStockItem B"
                                         " JOIN TF_Pdt P ON P.PdtNo = B.PdtNo WHERE 1=1%1").arg(drug)
                        : QStringLiteral("SELECT B.PdtNo AS PdtNo, B.Quantity AS Q, B.Quantity*B.Cost AS Amt FROM TF_Pdt B");
    const struct {
        const char* bill;
        const char* amount;
    } srcs[] = {{"T_Buy_Pick", "B.Price"},   {"T_Buy_Back", "B.Price"},   {"T_Sale_Pick", "B.Cost"},  {"T_Sale_Back", "B.Cost"},
                {"T_Sale_Pos", "B.Cost"},    {"T_Sale_His", "B.Cost"},    {"T_Store_In", "B.Price"},  {"T_Store_Out", "B.Price"},
                {"T_Store_Check", "B.Price"}, {"T_Store_Shift", "B.Price"}};
    for (const auto& t : srcs)
        u += QStringLiteral(" UNION ALL SELECT B.PdtNo, B.Quantity, B.Quantity*%2 FROM %1 A JOIN %1Item B ON B.BillNo = A.BillNo"
                            " WHERE A.BillDate >= ? AND A.IsAudit <> 0%3")
                 .arg(QString::fromLatin1(t.bill), QString::fromLatin1(t.amount), drug);
    return QStringLiteral("SELECT M.PdtNo, SUM(M.Q), SUM(M.Amt) FROM (%1) M GROUP BY M.PdtNo ORDER BY M.PdtNo").arg(u);
}

void BoundQuery(benchmark::State& st, Shop* shop, const QString& text, const QVariantList& binds)
{
    for (auto _ : st) {
        QSqlQuery q(shop->db);
        q.setForwardOnly(true);
        q.prepare(text);
        for (const QVariant& b : binds)
            q.addBindValue(b);
        q.exec();
        int n = 0;
        while (q.next()) {
            const QSqlRecord r = q.record();
            for (int c = 0; c < r.count(); ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}

void registerReports(Shop* shop, const std::string& e)
{
    auto reg = [&](const std::string& name, auto fn, int iterations) {
        benchmark::RegisterBenchmark((name + e).c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    const Dialect d = Dialect::of(shop->db);
    const QDate end(2026, 6, 30), month(2026, 6, 1), year(2025, 7, 1), three(2023, 7, 1);
    const QString drug = sql::scalar(shop->db, QStringLiteral("SELECT PdtNo FROM T_Sale_PosItem GROUP BY PdtNo ORDER BY COUNT(*) DESC, PdtNo LIMIT 1")).toString();
    auto since = [d, drug](const QDate& from, bool oneDrug) {
        QVariantList b;
        if (oneDrug)
            b << drug;
        for (int i = 0; i < 10; ++i) {
            b << d.dateValue(QDateTime(from, QTime(0, 0)));
            if (oneDrug)
                b << drug;
        }
        return b;
    };
    reg("report_stock_sum_month", [=](benchmark::State& st) { RunReport(st, shop, "库存汇总表", month, end, QString()); }, 5);
    reg("report_stock_sum_month_floor", [=](benchmark::State& st) { BoundQuery(st, shop, movementFloor(false), since(month, false)); }, 5);
    reg("report_stock_sum_year", [=](benchmark::State& st) { RunReport(st, shop, "库存汇总表", year, end, QString()); }, 3);
    reg("report_stock_sum_year_floor", [=](benchmark::State& st) { BoundQuery(st, shop, movementFloor(false), since(year, false)); }, 3);
    reg("report_ledger_3y", [=](benchmark::State& st) { RunReport(st, shop, "库存明细表", three, end, drug); }, 5);
    reg("report_ledger_3y_floor", [=](benchmark::State& st) { BoundQuery(st, shop, movementFloor(true), since(three, true)); }, 5);
    reg("report_expired", [=](benchmark::State& st) { RunReport(st, shop, "过期药品清单", end, end, QString()); }, 5);
    reg("report_expired_floor",
        [=](benchmark::State& st) {
            BoundQuery(st, shop,
                       QStringLiteral("SELECT A.StoreNo, A.PdtNo, A.BatchNo, A.Quantity, A.AbateDate, B.PdtName FROM TF_PdtStockItem A"
                                      " JOIN TF_Pdt B ON B.PdtNo = A.PdtNo WHERE A.Quantity > 0 AND A.AbateDate <> '' AND A.AbateDate < ?"
                                      " ORDER BY A.PdtNo"),
                       {QStringLiteral("20260630")});
        },
        5);
    reg("report_shortage", [=](benchmark::State& st) { RunReport(st, shop, "缺货药品清单", end, end, QString()); }, 5);
    reg("report_shortage_floor",
        [=](benchmark::State& st) {
            BoundQuery(st, shop,
                       QStringLiteral("SELECT PdtNo, PdtName, Quantity, LowerLimit FROM TF_Pdt WHERE Quantity < LowerLimit AND LowerLimit > 0 ORDER BY PdtNo"),
                       {});
        },
        5);
}

// Sales lines (deliveries, returns negative, counter sales) in [?, ?), summed per customer or per
// drug straight from the bill tables: what the sales statistics read at least. Per drug (the gross
// profit) the sums are per drug and unit with the quantity too: a base quantity needs each line's
// unit, so that is the least the report can read.
QString salesFloor(const char* key, bool withCost)
{
    QStringList branches;
    const struct {
        const char* header;
        const char* items;
        const char* sign;
    } src[] = {{"T_Sale_Pick", "T_Sale_PickItem", ""}, {"T_Sale_Back", "T_Sale_BackItem", "-"}, {"T_Sale_Pos", "T_Sale_PosItem", ""}};
    const bool drug = QString::fromLatin1(key) == QLatin1String("PdtNo");
    for (const auto& x : src)
        branches << QStringLiteral("SELECT %1 AS K, B.UnitName AS U, %2B.Quantity AS Q, %2B.Quantity*B.Price*B.Agio/100 AS Amt,"
                                   " %2B.Quantity*B.Cost AS CostAmt FROM %3 A JOIN %4 B ON B.BillNo = A.BillNo"
                                   " WHERE A.IsAudit <> 0 AND A.BillDate >= ? AND A.BillDate < ?")
                        .arg(drug ? QStringLiteral("B.PdtNo") : QStringLiteral("A.ClientNo"), QString::fromLatin1(x.sign),
                             QString::fromLatin1(x.header), QString::fromLatin1(x.items));
    return QStringLiteral("SELECT K%1, SUM(Amt)%2 FROM (%3) V GROUP BY K%1 ORDER BY K%1")
        .arg(drug ? QStringLiteral(", U") : QString(), withCost ? QStringLiteral(", SUM(Q), SUM(CostAmt)") : QString(),
             branches.join(QStringLiteral(" UNION ALL ")));
}

void registerStatistics(Shop* shop, const std::string& e)
{
    auto reg = [&](const std::string& name, auto fn, int iterations) {
        benchmark::RegisterBenchmark((name + e).c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    const Dialect d = Dialect::of(shop->db);
    const QDate end(2026, 6, 30), month(2026, 6, 1), three(2023, 7, 1);
    auto period = [d](const QDate& from, const QDate& to) {
        QVariantList b;
        for (int i = 0; i < 3; ++i)
            b << d.dateValue(QDateTime(from, QTime(0, 0))) << d.dateValue(QDateTime(to.addDays(1), QTime(0, 0)));
        return b;
    };
    for (const auto& [name, from] : {std::pair{std::string("month"), month}, std::pair{std::string("3y"), three}}) {
        reg("stats_client_total_" + name, [=](benchmark::State& st) { RunReport(st, shop, "客户销售汇总表", from, end, QString()); }, 3);
        reg("stats_client_total_" + name + "_floor",
            [=](benchmark::State& st) { BoundQuery(st, shop, salesFloor("ClientNo", false), period(from, end)); }, 3);
        reg("stats_profit_" + name, [=](benchmark::State& st) { RunReport(st, shop, "销售毛利汇总表", from, end, QString()); }, 3);
        reg("stats_profit_" + name + "_floor",
            [=](benchmark::State& st) { BoundQuery(st, shop, salesFloor("PdtNo", true), period(from, end)); }, 3);
    }
    reg("stats_sale_year",
        [=](benchmark::State& st) {
            const report::Declaration* decl = report::find(QStringLiteral("销售年度报表"));
            report::Params p;
            p.year = 2025;
            for (auto _ : st)
                benchmark::DoNotOptimize(report::run(shop->db, *decl, p).rows.size());
        },
        3);
    reg("stats_sale_year_floor",
        [=](benchmark::State& st) { BoundQuery(st, shop, salesFloor("ClientNo", false), period(QDate(2025, 1, 1), QDate(2025, 12, 31))); }, 3);
    reg("stats_receivables", [=](benchmark::State& st) { RunReport(st, shop, "应收款汇总表", month, end, QString()); }, 3);
    reg("stats_receivables_floor",
        [=](benchmark::State& st) { BoundQuery(st, shop, salesFloor("ClientNo", false), period(QDate(2000, 1, 1), end)); }, 3);
}

void registerShop(Shop* shop)
{
    const std::string e = "/" + shop->name.toStdString();
    auto reg = [&](const std::string& name, auto fn, int iterations) {
        benchmark::RegisterBenchmark((name + e).c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    for (const int rows : {10, 100, 1000}) {
        const int it = rows == 1000 ? 3 : rows == 100 ? 10 : 30;
        reg("receipt_approve/" + std::to_string(rows), [shop, rows](benchmark::State& st) { ReceiptApprove(st, shop, rows); }, it);
        reg("receipt_floor/" + std::to_string(rows), [shop, rows](benchmark::State& st) { ReceiptFloor(st, shop, rows); }, it);
    }
    reg("receipt_approve_nolog/10", [shop](benchmark::State& st) { ReceiptApproveWithoutLog(st, shop, 10); }, 30);
    reg("delivery_approve/10", [shop](benchmark::State& st) { DeliveryApprove(st, shop); }, 30);
    reg("delivery_floor/10", [shop](benchmark::State& st) { DeliveryFloor(st, shop); }, 30);
    reg("counter_settle/5", [shop](benchmark::State& st) { CounterSettle(st, shop); }, 50);
    reg("counter_floor/5", [shop](benchmark::State& st) { CounterFloor(st, shop); }, 50);
    reg("counter_settle_nolog/5", [shop](benchmark::State& st) { CounterSettleWithoutLog(st, shop); }, 50);
    reg("scan_barcode", [shop](benchmark::State& st) { ScanBarcode(st, shop); }, 2000);
    reg("scan_floor", [shop](benchmark::State& st) { ScanFloor(st, shop); }, 2000);
    {
        const QStringList codes = storedHelpCodes(*shop);
        if (!codes.isEmpty()) {
            reg("help_code", [shop, codes](benchmark::State& st) { HelpCodeEntry(st, shop, codes); }, 200);
            reg("help_code_floor", [shop, codes](benchmark::State& st) { HelpCodeFloor(st, shop, codes); }, 200);
        }
    }
    {
        const QString used = sql::scalar(shop->db, QStringLiteral("SELECT PdtNo FROM T_Sale_PosItem GROUP BY PdtNo ORDER BY COUNT(*) DESC, PdtNo LIMIT 1")).toString();
        const QString unused = QStringLiteral("ZZ-NOT-USED");
        reg("drug_used", [shop, used](benchmark::State& st) { DrugUsed(st, shop, used); }, 200);
        reg("drug_used_floor", [shop, used](benchmark::State& st) { DrugUsedFloor(st, shop, used); }, 200);
        reg("drug_unused", [shop, unused](benchmark::State& st) { DrugUsed(st, shop, unused); }, 200);
        reg("drug_unused_floor", [shop, unused](benchmark::State& st) { DrugUsedFloor(st, shop, unused); }, 200);
    }
    reg("drug_finder", [shop](benchmark::State& st) { FinderOpen(st, shop); }, 5);
    reg("drug_finder_floor", [shop](benchmark::State& st) { BareQuery(st, shop, DrugFinder::catalogue().baseQuery); }, 5);
    reg("counter_picker", [shop](benchmark::State& st) { PickerOpen(st, shop); }, 5);
    reg("counter_picker_floor",
        [shop](benchmark::State& st) {
            BareQuery(st, shop,
                      QStringLiteral("SELECT P.PdtNo, P.Quantity, P.PdtName, P.PdtSpec, P.UnitName, P.PdtNm2, P.PdtClsNo,"
                                     " P.Manufacturer, C.PdtClsName, P.BarCode, P.HelpCode"
                                     " FROM TF_Pdt P LEFT JOIN TDT_PdtCls C ON C.PdtClsNo = P.PdtClsNo"));
        },
        5);
    reg("startup_init", [shop](benchmark::State& st) { RunProgram(st, shop, {QStringLiteral("init")}); }, 5);
    reg("startup_floor", [shop](benchmark::State& st) { RunProgram(st, shop, {QStringLiteral("help")}); }, 5);
    benchmark::RegisterBenchmark(("ledger_login" + e).c_str(), [shop](benchmark::State& st) { LedgerToLogin(st, shop); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    registerReports(shop, e);
    registerStatistics(shop, e);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NullSink sink;
    setMessageSink(&sink);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("version.qt", qVersion());
    const QString source = qEnvironmentVariable("MEDI_BENCH_DATA");
    if (source.isEmpty() || !QFile::exists(source + QStringLiteral("/dat.db"))) {
        std::fprintf(stderr, "MEDI_BENCH_DATA must name a folder made by medictl demo\n");
        return 2;
    }
    // MEDI_BENCH_NO_STATEMENT_CACHE=1: every statement prepared anew, as before the cache.
    if (qEnvironmentVariable("MEDI_BENCH_NO_STATEMENT_CACHE") == QLatin1String("1"))
        sql::setStatementCacheEnabled(false);
    CurrentOperAcc = kAdminAcc;
    CurrentRights = QString(250, QLatin1Char('1'));
    CurrentStoreNo = QStringLiteral("01");

    std::vector<std::unique_ptr<Shop>> shops;
    std::vector<schema::Engine> engines{schema::Engine::SQLite};
    if (!medi::test::pgConnectInfo().isEmpty())
        engines.push_back(schema::Engine::PostgreSQL);
    for (schema::Engine e : engines) {
        std::unique_ptr<Shop> shop = openShop(e, source);
        if (!shop) {
            std::fprintf(stderr, "could not prepare the %s database\n", e == schema::Engine::SQLite ? "SQLite" : "PostgreSQL");
            return 2;
        }
        const auto count = [&](const char* t) {
            return sql::scalar(shop->db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))).toLongLong();
        };
        benchmark::AddCustomContext("data." + shop->name.toStdString(),
                                    QStringLiteral("drugs %1, units %2, stock rows %3, receipts %4 (%5 rows), deliveries %6 (%7 rows), "
                                                   "counter sales %8 (%9 rows)")
                                        .arg(count("TF_Pdt"))
                                        .arg(count("TF_PdtUnit"))
                                        .arg(count("TF_PdtStockItem"))
                                        .arg(count("T_Buy_Pick"))
                                        .arg(count("T_Buy_PickItem"))
                                        .arg(count("T_Sale_Pick"))
                                        .arg(count("T_Sale_PickItem"))
                                        .arg(count("T_Sale_Pos"))
                                        .arg(count("T_Sale_PosItem"))
                                        .toStdString());
        benchmark::AddCustomContext("version." + shop->name.toStdString(),
                                    sql::scalar(shop->db, e == schema::Engine::SQLite ? QStringLiteral("SELECT sqlite_version()")
                                                                                      : QStringLiteral("SHOW server_version"))
                                        .toString()
                                        .toStdString());
        registerShop(shop.get());
        shops.push_back(std::move(shop));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
