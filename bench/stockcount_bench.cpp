// The automatic count of a store holding 50,000 stock rows (10,000 drugs in 5 batches each), and
// the approval of that count with a difference on every row, each beside its floor: the same rows
// written by the fewest plain statements (one prepared statement per row and table, in one
// transaction). SQLite always; PostgreSQL when MEDI_TEST_PG names a server (as for the tests).

#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "stock/bills/udmStore.h"
#include "tests/support/DbTest.h"
#include "bills/BillFamily.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kDrugs = 10000;
constexpr int kBatches = 5;   // per drug: 50,000 stock rows

// Answers every question with its default, since ask returns true only when defaultNo is false,
// and drops every message, so the count and approval run without prompts.
class NullSink : public MessageSink {
public:
    void show(const QString&, const QString&, MsgIcon) override {}
    bool ask(const QString&, const QString&, bool defaultNo) override { return !defaultNo; }
};

// Inserts rows in statements of many rows each (setting up only).
void bulk(const QSqlDatabase& db, const QString& head, int columns, int rows, const std::function<QVariantList(int)>& row)
{
    // Each statement carries up to 400 rows, so 400 × 6 = 2,400 placeholders; 1,000 rows would go
    // as 400, 400 and 200, and the 50,000 stock rows as 125 full statements.
    const int per = 400;
    for (int start = 0; start < rows; start += per) {
        const int n = std::min(per, rows - start);
        QString text = head + QStringLiteral(" VALUES ");
        QVariantList binds;
        for (int i = 0; i < n; ++i) {
            // The first tuple has no leading comma; each later one is joined with ",(".
            text += (i ? QStringLiteral(",(") : QStringLiteral("(")) + sql::placeholders(columns) + QLatin1Char(')');
            binds += row(start + i);
        }
        sql::exec(db, text, binds);
    }
}

// The code is zero-padded to six digits, so pdt(7) gives P000007 and codes sort in drug order.
QString pdt(int i) { return QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')); }

// Members are destroyed in reverse order, so dm and db go before scratch, and scratch before the
// temporary folder it uses.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<medi::test::ScratchDatabase> scratch;
    QSqlDatabase db;
    std::unique_ptr<TdmStore> dm;
    QString countNo, floorNo;

    explicit Store(schema::Engine engine)
    {
        scratch = std::make_unique<medi::test::ScratchDatabase>(engine, dir.path());
        db = scratch->open(QStringLiteral("countbench_%1").arg(int(engine)));
        schemasetup::ensure(db, schema::Store::Dat);
        {
            WriteTransaction tx(db);
            sql::exec(db, QStringLiteral("INSERT INTO TF_Store (StoreNo, StoreName) VALUES ('01', '门店')"));
            sql::exec(db, QStringLiteral("INSERT INTO TF_Emp (EmpNo, EmpName) VALUES ('E1', '盘点员')"));
            bulk(db, QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, Quantity, Amount, Cost)"), 6, kDrugs, [](int i) {
                // The drug totals agree with its five stock rows of 20: Quantity 100, Amount 100 ×
                // 3.5 = 350, Cost 3.5.
                return QVariantList{pdt(i), QStringLiteral("药品%1").arg(i), QStringLiteral("盒"), 5 * 20, 5 * 20 * 3.5, 3.5};
            });
            bulk(db, QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity, ManuDate, AbateDate)"), 6,
                 kDrugs * kBatches, [](int i) {
                     // Row i belongs to drug i / kBatches and batch i % kBatches; for example i =
                     // 12 gives P000002, B2.
                     return QVariantList{QStringLiteral("01"), pdt(i / kBatches), QStringLiteral("B%1").arg(i % kBatches), 20,
                                         QStringLiteral("20250101"), QStringLiteral("20280101")};
                 });
            // The seed rows are committed before TdmStore is built on the connection.
            tx.commit();
        }
        CurrentOperAcc = QStringLiteral("bench");
        CurrentRights = QString(250, QLatin1Char('1'));
        CurrentStoreNo = QStringLiteral("01");
        dm = std::make_unique<TdmStore>(db);
        // There are two separate count bills, so the floor's deletes and inserts never touch the
        // bill the automatic count and the approval use.
        countNo = newCount();
        floorNo = newCount();
    }
    QString newCount()
    {
        // The storeCheck session is shared, so each call reopens it as a new bill; a failed save
        // stops the program, and the bill number is read back after the save.
        BillSession& s = dm->storeCheck();
        billfamily::openNew(s);
        s.head().setValue(QStringLiteral("EmpNo"), QStringLiteral("E1"));
        if (!s.ds().Save(db))
            qFatal("count bill not saved");
        return s.head().value(QStringLiteral("BillNo")).toString();
    }
};

std::unique_ptr<Store>& store(schema::Engine e)
{
    // There is one store per engine, built on first use and shared by all four benchmarks of that
    // engine, so the 50,000-row set-up runs once.
    static std::unique_ptr<Store> shops[2];
    auto& s = shops[int(e)];
    if (!s)
        s = std::make_unique<Store>(e);
    return s;
}

bool engineReady(benchmark::State& state, schema::Engine e)
{
    // Only PostgreSQL can be skipped; SQLite always runs.
    if (e == schema::Engine::PostgreSQL && qEnvironmentVariableIsEmpty("MEDI_TEST_PG")) {
        state.SkipWithError("MEDI_TEST_PG not set");
        return false;
    }
    return true;
}

void autoCount(benchmark::State& state, schema::Engine e)
{
    if (!engineReady(state, e))
        return;
    Store& s = *store(e);
    BillSession& bill = s.dm->storeCheck();
    // The bill is opened once, and each iteration reruns the count on it; the check expects
    // exactly 50,000 lines after every run, one per stock row.
    billfamily::openBill(bill, s.countNo);
    for (auto _ : state) {
        if (s.dm->autoCount(bill) != TdmStore::AutoCount::Done || bill.items().count() != kDrugs * kBatches)
            state.SkipWithError("automatic count failed");
    }
}

// Floor: the store's rows read, the bill's rows deleted and each row inserted by one prepared
// statement, in one transaction.
void autoCountFloor(benchmark::State& state, schema::Engine e)
{
    if (!engineReady(state, e))
        return;
    Store& s = *store(e);
    for (auto _ : state) {
        WriteTransaction tx(s.db);
        // Clearing the bill first gives every iteration the same empty start, so the inserts never
        // pile up across iterations.
        sql::exec(s.db, QStringLiteral("DELETE FROM T_Store_CheckItem WHERE BillNo=?"), {s.floorNo});
        QSqlQuery read = sql::exec(s.db, QStringLiteral("SELECT A.PdtNo, B.UnitName, A.Quantity, B.Cost, A.BatchNo, A.ManuDate, A.AbateDate"
                                                        " FROM TF_PdtStockItem A INNER JOIN TF_Pdt B ON A.PdtNo=B.PdtNo"
                                                        " WHERE A.StoreNo='01' AND A.Quantity<>0"));
        const QList<QVariantList> rows = billfamily::readAll(read);
        // The insert is prepared once per iteration and only rebound per row.
        QSqlQuery ins(s.db);
        ins.prepare(QStringLiteral("INSERT INTO T_Store_CheckItem (BillNo, PdtNo, UnitName, Quantity, Price, StockQty, BatchNo,"
                                   " ManuDate, AbateDate) VALUES (?,?,?,?,?,?,?,?,?)"));
        for (const QVariantList& r : rows) {
            // Counted and book quantity are both the stock's.
            const QVariantList values{s.floorNo, r[0], r[1], r[2], r[3], r[2], r[4], r[5], r[6]};
            for (int i = 0; i < values.size(); ++i)
                ins.bindValue(i, values[i]);
            ins.exec();
        }
        tx.commit();
    }
}

// The count's rows counted one more than the book, then approved (withdrawn between iterations).
void approveCount(benchmark::State& state, schema::Engine e)
{
    if (!engineReady(state, e))
        return;
    Store& s = *store(e);
    BillSession& bill = s.dm->storeCheck();
    billfamily::openBill(bill, s.countNo);
    // The count is filled here only when the bill lacks its 50,000 lines, for example when the
    // autocount benchmark was filtered out.
    if (bill.items().count() != kDrugs * kBatches)
        s.dm->autoCount(bill);
    // Every line then differs from the book by one; reopening the bill afterwards lets the session
    // see the change made behind it.
    sql::exec(s.db, QStringLiteral("UPDATE T_Store_CheckItem SET Quantity=StockQty+1 WHERE BillNo=?"), {s.countNo});
    billfamily::openBill(bill, s.countNo);
    for (auto _ : state) {
        // Only the approval is timed; the withdrawal runs with the timer paused, so stock returns
        // to its seeded values before the next iteration.
        if (s.dm->audit(bill, true) != BillAudit::Result::Done)
            state.SkipWithError("approval failed");
        state.PauseTiming();
        s.dm->audit(bill, false);
        state.ResumeTiming();
    }
}

// Floor: per row one UPDATE of its stock row, per drug one UPDATE of its totals, and the flag.
void approveCountFloor(benchmark::State& state, schema::Engine e)
{
    if (!engineReady(state, e))
        return;
    Store& s = *store(e);
    // post(1) stands for approving, which sets the flag and adds one to each stock row; post(-1)
    // withdraws both.
    auto post = [&](double sign) {
        WriteTransaction tx(s.db);
        sql::exec(s.db, QStringLiteral("UPDATE T_Store_Check SET IsAudit=? WHERE BillNo=?"), {sign > 0 ? 1 : 0, s.countNo});
        QSqlQuery up(s.db);
        up.prepare(QStringLiteral("UPDATE TF_PdtStockItem SET Quantity=Quantity+? WHERE StoreNo='01' AND PdtNo=? AND BatchNo=?"));
        for (int i = 0; i < kDrugs * kBatches; ++i) {
            up.bindValue(0, sign);
            up.bindValue(1, pdt(i / kBatches));
            up.bindValue(2, QStringLiteral("B%1").arg(i % kBatches));
            up.exec();
        }
        QSqlQuery tot(s.db);
        tot.prepare(QStringLiteral("UPDATE TF_Pdt SET Quantity=Quantity+?, Amount=Amount+?, Cost=(Amount+?)/(Quantity+?) WHERE PdtNo=?"));
        for (int i = 0; i < kDrugs; ++i) {
            // Each drug moves by one per batch, so q = ±5 and a = ±17.5. The right-hand sides read
            // the old values, so for +1 Cost = (350 + 17.5) / (100 + 5) = 3.5.
            const double q = sign * kBatches, a = q * 3.5;
            tot.bindValue(0, q);
            tot.bindValue(1, a);
            tot.bindValue(2, a);
            tot.bindValue(3, q);
            tot.bindValue(4, pdt(i));
            tot.exec();
        }
        tx.commit();
    };
    for (auto _ : state) {
        post(1);
        // As in approveCount, the reversal runs untimed so every timed post starts from the same
        // totals.
        state.PauseTiming();
        post(-1);
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NullSink sink;
    setMessageSink(&sink);
    // Both engines are always registered; the PostgreSQL ones skip at run time through
    // engineReady.
    for (schema::Engine e : {schema::Engine::SQLite, schema::Engine::PostgreSQL}) {
        const char* name = e == schema::Engine::SQLite ? "sqlite" : "postgresql";
        // Each benchmark is fixed at five iterations, since every iteration writes 50,000 rows.
        benchmark::RegisterBenchmark((std::string("autocount_50000/") + name).c_str(), autoCount, e)->Iterations(5)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("autocount_50000_floor/") + name).c_str(), autoCountFloor, e)->Iterations(5)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("approve_count_50000/") + name).c_str(), approveCount, e)->Iterations(5)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("approve_count_50000_floor/") + name).c_str(), approveCountFloor, e)->Iterations(5)->Unit(benchmark::kMillisecond);
    }
    // Flags such as a benchmark filter are parsed here, after registration and before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The shared stores are released explicitly while the QCoreApplication object is still alive.
    store(schema::Engine::SQLite).reset();
    store(schema::Engine::PostgreSQL).reset();
    return 0;
}
