// The counter against a catalogue of 20,000 drugs and 100,000 stock rows: from Enter on a scanned
// barcode to the line as the grid shows it, and from F12 to a committed sale of five lines.
// SQLite always; PostgreSQL when MEDI_TEST_PG names a server (as for the tests).

#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "pos/PosItemModel.h"
#include "pos/udmPos.h"
#include "tests/support/DbTest.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kDrugs = 20000;
constexpr int kBatches = 5;   // per drug: 100,000 stock rows

// Inserts rows in statements of many rows each.
void bulk(const QSqlDatabase& db, const QString& head, int columns, int rows, const std::function<QVariantList(int)>& row)
{
    const int per = 400;
    for (int start = 0; start < rows; start += per) {
        const int n = std::min(per, rows - start);
        QString text = head + QStringLiteral(" VALUES ");
        QVariantList binds;
        for (int i = 0; i < n; ++i) {
            text += (i ? QStringLiteral(",(") : QStringLiteral("(")) + sql::placeholders(columns) + QLatin1Char(')');
            binds += row(start + i);
        }
        sql::exec(db, text, binds);
    }
}

struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<medi::test::ScratchDatabase> scratch;
    QSqlDatabase db;
    QSqlDatabase temp;
    std::unique_ptr<TdmPos> till;
    std::unique_ptr<PosItemModel> model;
    int next = 0;

    explicit Shop(schema::Engine engine)
    {
        scratch = std::make_unique<medi::test::ScratchDatabase>(engine, dir.path());
        db = scratch->open(QStringLiteral("bench_%1").arg(int(engine)));
        schemasetup::ensure(db, schema::Store::Dat);
        temp = openSqlite(QStringLiteral("bench_tmp_%1").arg(int(engine)), dir.path() + QStringLiteral("/tmp.db"));
        schemasetup::ensure(temp, schema::Store::Temp);
        WriteTransaction tx(db);
        sql::exec(db, QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01', '门店')"));
        bulk(db, QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, PdtSpec, UnitName, PdtClsNo, SalePrice1, Quantity, Amount, Cost, HelpCode, BarCode)"),
             11, kDrugs, [](int i) {
                 return QVariantList{QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("药品%1").arg(i),
                                     QStringLiteral("10mg"), QStringLiteral("盒"), QStringLiteral("01"), 12.5,
                                     double(kBatches * 1000), kBatches * 1000 * 5.0, 5.0, QStringLiteral("YP%1").arg(i),
                                     QStringLiteral("69%1").arg(i, 8, 10, QLatin1Char('0'))};
             });
        bulk(db, QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo)"), 3, kDrugs, [](int i) {
            return QVariantList{QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')),
                                QStringLiteral("68%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("B2")};
        });
        bulk(db, QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, AbateDate)"), 5,
             kDrugs * kBatches, [](int i) {
                 const int drug = i / kBatches, b = i % kBatches;
                 return QVariantList{QStringLiteral("01"), QStringLiteral("P%1").arg(drug, 6, 10, QLatin1Char('0')),
                                     QStringLiteral("B%1").arg(b), 1000.0, QStringLiteral("2027%1").arg(b + 1, 2, 10, QLatin1Char('0')) + QStringLiteral("01")};
             });
        // Stop-sale notices on one drug in twenty, each for a batch the store does not hold, so
        // that the counter's check finds notices to weigh without refusing a scanned drug.
        bulk(db, QStringLiteral("INSERT INTO T_GSP_SaleStop (BillNo, PdtNo, BatchNo)"), 3, kDrugs / 20, [](int i) {
            return QVariantList{QStringLiteral("TZ%1").arg(i, 6, 10, QLatin1Char('0')),
                                QStringLiteral("P%1").arg(i * 20, 6, 10, QLatin1Char('0')), QStringLiteral("B9")};
        });
        tx.commit();
        if (engine == schema::Engine::PostgreSQL)
            sql::exec(db, QStringLiteral("ANALYZE"));
        CurrentStoreNo = QStringLiteral("01");
        CurrentOperAcc = QStringLiteral("收银员");
        till = std::make_unique<TdmPos>(db, temp);
        till->prepare();
        model = std::make_unique<PosItemModel>(till.get());
    }
    QString barcode() { return QStringLiteral("68%1").arg((next++ * 7919) % kDrugs, 8, 10, QLatin1Char('0')); }
};

Shop& shop(schema::Engine e)
{
    static std::unique_ptr<Shop> shops[2];
    auto& s = shops[e == schema::Engine::PostgreSQL ? 1 : 0];
    if (!s)
        s = std::make_unique<Shop>(e);
    return *s;
}

bool engineReady(benchmark::State& state, schema::Engine e)
{
    if (e == schema::Engine::PostgreSQL && medi::test::pgConnectInfo().isEmpty()) {
        state.SkipWithError("MEDI_TEST_PG not set");
        return false;
    }
    return true;
}

// Enter on a scanned package barcode: the drug is found, its stock read, the line stored in the
// scratch database and the grid's row (with class, maker and margin) read back.
void BM_ScanToLine(benchmark::State& state)
{
    const auto e = schema::Engine(state.range(0));
    if (!engineReady(state, e))
        return;
    Shop& s = shop(e);
    for (auto _ : state) {
        if (s.till->lineCount() >= 50) {
            state.PauseTiming();
            s.till->prepare();
            state.ResumeTiming();
        }
        if (s.till->enterCode(s.barcode(), QStringLiteral("1")) != TdmPos::Entry::Added)
            state.SkipWithError("not added");
        const int row = s.till->lineCount() - 1;
        for (int c = 0; c < PosItemModel::ColumnCount; ++c)
            benchmark::DoNotOptimize(s.model->data(s.model->index(row, c)));
    }
}

// F12 to a committed sale of five lines and the slot turned over.
void BM_Settle5(benchmark::State& state)
{
    const auto e = schema::Engine(state.range(0));
    if (!engineReady(state, e))
        return;
    Shop& s = shop(e);
    for (auto _ : state) {
        state.PauseTiming();
        s.till->prepare();
        for (int i = 0; i < 5; ++i)
            s.till->enterCode(s.barcode(), QStringLiteral("2"));
        state.ResumeTiming();
        if (s.till->settle().isEmpty())
            state.SkipWithError("not settled");
        s.till->turnover();
    }
}

} // namespace

BENCHMARK(BM_ScanToLine)->Arg(0)->Arg(1)->ArgName("pg")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settle5)->Arg(0)->Arg(1)->ArgName("pg")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
