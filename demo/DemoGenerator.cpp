/*
 * Fills an empty database with a made-up pharmacy and its business history. A Generator, seeded
 * from the options, imports master data through the CSV import rules, creates operators with fresh
 * passwords, then plays the period day by day: purchases, counter sales, wholesale deliveries and
 * returns for three stores, each bill saved and approved through the same bill modules and counter
 * settlement a user goes through. Everything runs in one write transaction, with the message sink
 * and operator globals swapped for the run and put back after it. Between bills the generator
 * tracks each store's stock, open orders and range in memory, so it sells and ships only what it
 * holds. generate() guards the run and returns counts from fingerprint().
 */
#include "demo/DemoGenerator.h"
#include "gsp/TempReadings.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Money.h"
#include "core/Operators.h"
#include "core/Rights.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "core/uPublic_Pro.h"
#include "core/uPublic_Var.h"
#include "demo/DemoCatalogue.h"
#include "demo/DemoRandom.h"
#include "masterdata/Import.h"
#include "masterdata/Licenses.h"
#include "masterdata/MasterKinds.h"
#include "pos/uPublic_Pos.h"
#include "stock/EphedrineRule.h"
#include "bills/BillJson.h"
#include "purchase/BuyBillKinds.h"
#include "purchase/BuyOrderBackKinds.h"
#include "purchase/udmBuy.h"
#include "purchase/udmBuyBack.h"
#include "purchase/udmBuyOrder.h"
#include "sales/SaleBillKinds.h"
#include "sales/udmSale.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>
#include <list>

namespace demo {

namespace {

// Store codes by index; index 0 is the main store and warehouse. Only it takes wholesale
// deliveries, buys whole cases and carries every drug. kStoreShare, m_onHand, m_onOrder, m_carried
// and m_carriedShare all have three entries in this same order.
const QStringList kStores = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
// The shares sum to 1. counterSale sends a draw below 0.4 to store 0, below 0.7 to store 1 and the
// rest to store 2.
constexpr double kStoreShare[3] = {0.4, 0.3, 0.3};   // of the counter sales
// Drugs and their extra units are imported together every 500 drugs, so each import call covers a
// bounded number of records.
constexpr int kDrugsPerChunk = 500;                  // master records per import call
// Limit on rows per purchase bill. replenish splits longer lists into several bills; expiryReturns
// leaves a supplier's rows past the limit for the next order day.
constexpr int kRowsPerReceipt = 60;

// Whatever the logic says during the run: kept (the last few) to explain a refusal, never shown.
class DemoSink : public MessageSink {
public:
    // Keeps only the last 20 messages: a 21st drops the oldest. refuse() appends them to its error
    // text.
    void show(const QString& text, const QString& caption, MsgIcon) override
    {
        Q_UNUSED(caption);
        said << text;
        if (said.size() > 20)
            said.removeFirst();
    }
    // Answers every question with its default (yes unless the caller made "no" the default), so no
    // stage waits for a person.
    bool ask(const QString&, const QString&, bool defaultNo) override { return !defaultNo; }
    QStringList said;
};

// The operator globals the logic reads, put back as they were when the run ends.
class GlobalsGuard {
public:
    // Captures the globals before run() starts switching them through actAs(). The destructor
    // writes them back even when a stage throws.
    GlobalsGuard() : m_acc(CurrentOperAcc), m_rights(CurrentRights), m_store(CurrentStoreNo) {}
    ~GlobalsGuard()
    {
        CurrentOperAcc = m_acc;
        CurrentRights = m_rights;
        CurrentStoreNo = m_store;
    }

private:
    QString m_acc, m_rights, m_store;
};

// An account and the rights string that actAs() puts into the operator globals for the logic to
// check.
struct Oper {
    QString account;
    QString rights;
};

struct Emp {
    QString no, name, dept, duty;
    // Index into kStores for the staff of a store; -1 for staff who belong to no store.
    int store = -1;   // a shop assistant's store
};

// The generator's own copy of what it needs about a drug: units, cost and supplier. With it, the
// history can build bills without reading TF_Pdt.
struct Drug {
    QString no;
    int root = 0;          // 1 chemical, 2 patent medicine, 3 slices, 4 devices
    QString base;          // base unit
    QString piece;         // loose unit, rate = pieces
    int pieces = 0;
    QString caseUnit;      // "件", rate = 1 / caseCount
    int caseCount = 0;
    // For slices this is already scaled from the 500g price to the drug's own weight.
    qint64 buyCents = 0;   // purchase price per base unit
    int validity = 24;     // months
    QString barcode;
    // Index into m_suppliers, taken from the drug's maker.
    int supplier = 0;
    bool rx = false;
    bool ephedrine = false;   // an ephedrine compound (ephedrineGenerics())
};

// A saved bill remembered for a later return: its day index and the index of the store it stocked
// or shipped from.
struct RowRef {
    QString billNo;
    int day = 0;
    int store = 0;
};

// Money's raw value here is cents times 100. For example, 1234 cents prints as 12.34.
QString money(qint64 cents) { return Money::fromRaw(cents * 100).toString(2); }
QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }
QString isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// EAN-13 check digit: characters at even positions weigh 1, those at odd positions weigh 3, and
// the check digit brings the sum up to a multiple of 10. Example: "690000000001" gives 6 + 9×3 +
// 1×3 = 36, so the check digit is 4. Expects twelve ASCII digits.
int ean13Check(const QString& twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve.at(i).unicode() - u'0') * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// Rounds cents to a multiple of step (half up; prices are positive).
qint64 roundTo(qint64 cents, qint64 step) { return std::max<qint64>(step, (cents + step / 2) / step * step); }

// Runs one generation over one database. The stages share state in memory: the staff, the
// partners, the drugs and their weights, and the simulated stock.
class Generator {
public:
    // Every random draw comes from m_rng, seeded from o.seed. The comments in licences() and
    // drugs() depend on the draws staying in a fixed order, so adding, removing or reordering a
    // draw changes everything generated after it.
    Generator(const QSqlDatabase& db, const Options& o, const Progress& progress)
        : m_db(db), m_o(o), m_rng(o.seed), m_progress(progress)
    {
        m_until = o.until.isValid() ? o.until : QDate::currentDate();
        // The period is max(days, 1) days ending on m_until. With days 30 it starts 29 days
        // earlier; with days 0 it starts on m_until itself, which firstBusiness and licences still
        // use.
        m_start = m_until.addDays(-(std::max(o.days, 1) - 1));
    }

    Summary run()
    {
        // Messages from the logic go to m_sink for the run. GlobalsGuard is declared after the
        // scope, so the globals are restored before the sink is unhooked.
        ScopedMessageSink scope(&m_sink);
        GlobalsGuard globals;
        // Every setup stage runs as the administrator, and addOperator hands these rights to the
        // operator calls as the granting rights.
        m_admin = {kAdminAcc, sql::scalar(m_db, QStringLiteral("SELECT OperRights FROM TS_Oper WHERE OperAcc=?"), {kAdminAcc}).toString()};
        actAs(m_admin);

        // A single transaction for all stages. If any stage throws, commit() is never reached.
        WriteTransaction tx(m_db);
        // The order matters. dictionaries() fills m_areaLeaves for parties(). parties() fills
        // m_suppliers and m_clients for drugs() and licences(). firstBusiness() runs after drugs()
        // so its UPDATE covers them, but before licences() adds the idle supplier. makeOperators()
        // needs the employees; history() needs both operators and drugs.
        dictionaries();
        stores();
        employees();
        parties();
        drugs();
        firstBusiness();
        licences();
        makeOperators();
        // With days 0 the books get master data and operators but no bills; temperature readings
        // still cover one day.
        if (m_o.days > 0)
            history();
        temperatureReadings();
        tx.commit();

        Summary s;
        s.operators = m_operators;
        // Counted after commit, over the same tables fingerprint() always reports.
        s.counts = fingerprint(m_db).value(QStringLiteral("counts")).toObject();
        return s;
    }

private:
    // ------------------------------------------------------------------ storage
    // Every store's readings of the last five days (of the period), two a day per area, the last
    // day's morning only; that morning the first store's cool room is out of range, with the
    // measures taken.
    void temperatureReadings()
    {
        // Readings are signed by the first store keeper, or left unsigned when there is none.
        const QString recorder = m_keepers.isEmpty() ? QString() : m_emps[m_keepers.first()].name;
        const QList<gsp::temp::Area> areas = gsp::temp::areas(m_db);
        // Example: days 30 gives readings for the last 5 days; days 0 or 1 gives 1.
        const int days = std::min(5, std::max(1, m_o.days));
        for (int back = days - 1; back >= 0; --back) {
            const QDate day = m_until.addDays(-back);
            // Two readings (9 o'clock and 15 o'clock) on each day except the last, which only gets
            // its morning one.
            for (int half = 0; half < (back == 0 ? 1 : 2); ++half)
                for (const gsp::temp::Area& a : areas) {
                    gsp::temp::Reading r;
                    r.storeNo = a.storeNo;
                    r.area = a.name;
                    r.time = QDateTime(day, half == 0 ? QTime(9, m_rng.uniform(0, 20)) : QTime(15, m_rng.uniform(0, 20)));
                    // Normal readings fall in the middle 40% of the area's range. Example: a 2 to
                    // 8 range gives 3.8 to 6.2, and a draw of 50 gives 5.0 after rounding to one
                    // decimal.
                    const double low = a.tempMin + (a.tempMax - a.tempMin) * 0.3, high = a.tempMin + (a.tempMax - a.tempMin) * 0.7;
                    r.temperature = std::round((low + (high - low) * m_rng.uniform(0, 100) / 100.0) * 10) / 10;
                    r.humidity = m_rng.uniform(45, 65);
                    r.recorder = recorder;
                    // Only a cold area of the first store (maximum 20 or lower, minimum below 2),
                    // on the last morning. It reads 2.5 above its maximum: a 0 to 10 area reads
                    // 12.5.
                    if (back == 0 && a.storeNo == kStores.first() && a.tempMax <= 20 && a.tempMin < 2) {
                        r.temperature = a.tempMax + 2.5;
                        r.measures = S("开启空调降温，一小时后复测20℃以下");
                    }
                    gsp::temp::addReading(m_db, r);
                }
        }
    }

    // ------------------------------------------------------------------ helpers

    [[noreturn]] void refuse(const QString& what)
    {
        // Callers clear m_sink.said just before the call that may fail, so the appended text holds
        // only that call's messages.
        QString text = what;
        if (!m_sink.said.isEmpty())
            text += QStringLiteral(": ") + m_sink.said.join(QLatin1Char(' '));
        throw BusinessError(text);
    }

    // Sets only account and rights; CurrentStoreNo stays as the guard found it.
    void actAs(const Oper& o)
    {
        CurrentOperAcc = o.account;
        CurrentRights = o.rights;
    }

    void report(const QString& stage, qint64 done, qint64 total)
    {
        if (m_progress)
            m_progress(stage, done, total);
    }

    QString personName()
    {
        // Surname plus one given character, or two given characters with 60% chance.
        QString n = m_rng.pick(surnames()) + m_rng.pick(givenChars());
        if (m_rng.chance(0.6))
            n += m_rng.pick(givenChars());
        return n;
    }

    QString uniquePersonName()
    {
        // Tries 50 times for a name not yet used. The fallback may repeat a name and is not
        // recorded.
        for (int i = 0; i < 50; ++i) {
            const QString n = personName();
            if (!m_people.contains(n)) {
                m_people.insert(n);
                return n;
            }
        }
        return personName();
    }

    QString phone() { return QStringLiteral("0100-6") + m_rng.digits(6); }
    QString address(const QString& place)
    {
        return place + QStringLiteral("市") + m_rng.pick(streets()) + QString::number(m_rng.uniform(1, 399)) + QStringLiteral("号");
    }

    // One import through the record rules; every record of the file or none.
    void importRows(const QString& table, const QStringList& columns, const QList<QStringList>& rows)
    {
        // Nothing to import means no call, so importCsv never gets a header-only file.
        if (rows.isEmpty())
            return;
        // Header line of column names, then one CRLF-terminated line per row, each field passed
        // through csvField.
        QString csv = columns.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        for (const QStringList& r : rows) {
            QStringList fields;
            for (const QString& f : r)
                fields << mdimport::csvField(f);
            csv += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        }
        const mdimport::Result res = mdimport::importCsv(m_db, table, csv.toUtf8());
        // Only the first five errors go into the message.
        if (!res.ok)
            throw BusinessError(table + QStringLiteral(": ") + res.errors.mid(0, 5).join(QLatin1Char(' ')));
    }

    // ------------------------------------------------------------------ master data

    void dictionaries()
    {
        report(S("基础资料"), 0, 1);
        QList<QStringList> rows;
        for (const Place& a : areas())
            rows << QStringList{a.code, a.name, a.parent};
        importRows(QStringLiteral("TDT_Area"), {S("AreaNo"), S("AreaName"), S("ParentNo")}, rows);
        rows.clear();
        for (const Place& d : depts())
            rows << QStringList{d.code, d.name, d.parent};
        importRows(QStringLiteral("TDT_Dept"), {S("DeptNo"), S("DeptName"), S("ParentNo")}, rows);

        // The four roots come with a new database; put back any that was removed.
        const QStringList roots{S("01"), S("02"), S("03"), S("04")};
        const QStringList rootNames{S("西药"), S("中成药"), S("中药饮片"), S("医疗器械")};
        rows.clear();
        // Only roots missing from the database are added back, so a fresh database adds none of
        // them.
        for (int i = 0; i < roots.size(); ++i)
            if (!sql::hasRows(m_db, QStringLiteral("SELECT ID FROM TDT_PdtCls WHERE PdtClsNo=?"), {roots[i]}))
                rows << QStringList{roots[i], rootNames[i], QString()};
        // The tree's rows follow the roots in the same import.
        for (const ClassNode& c : classTree())
            rows << QStringList{c.code, c.name, c.parent};
        importRows(QStringLiteral("TDT_PdtCls"), {S("PdtClsNo"), S("PdtClsName"), S("ParentNo")}, rows);
        // Only areas with a parent are collected; parties() gives each partner one of these and
        // never a root.
        for (const Place& a : areas())
            if (!a.parent.isEmpty())
                m_areaLeaves << a.code;
    }

    void stores()
    {
        // Names are index-aligned with kStores; only store 0 is noted as the wholesale store and
        // warehouse.
        const QStringList names{S("总店"), S("东街分店"), S("西街分店")};
        QList<QStringList> rows;
        for (int i = 0; i < kStores.size(); ++i) {
            // All three stores are in the first city of places().
            const QString place = places().first();
            rows << QStringList{kStores[i], names[i], address(place),
                                i == 0 ? S("门市、批发与中心仓库") : S("门市")};
        }
        importRows(QStringLiteral("TF_Store"), {S("StoreNo"), S("StoreName"), S("StoreAddr"), S("StoreNote")}, rows);
    }

    void employees()
    {
        // Numbers come from the position in m_emps (E001, E002, …), and the lambda returns that
        // position for the role lists.
        auto add = [&](const QString& dept, const QString& duty, int store = -1) {
            Emp e;
            e.no = QStringLiteral("E%1").arg(m_emps.size() + 1, 3, 10, QLatin1Char('0'));
            e.name = uniquePersonName();
            e.dept = dept;
            e.duty = duty;
            e.store = store;
            m_emps << e;
            return int(m_emps.size()) - 1;
        };
        // The call order fixes the numbers: manager E001, buyers E002 and E003, sellers E004 to
        // E006, keepers E007 and E008, three staff per store from E009, then the quality manager
        // and the accountant.
        m_managerEmp = add(S("1"), S("经理"));
        m_buyers << add(S("2"), S("采购员")) << add(S("2"), S("采购员"));
        m_sellers << add(S("3"), S("业务员")) << add(S("3"), S("业务员")) << add(S("3"), S("业务员"));
        m_keepers << add(S("4"), S("保管员")) << add(S("4"), S("保管员"));
        for (int s = 0; s < kStores.size(); ++s) {
            // Department codes 51, 52 and 53 for stores 0, 1 and 2.
            const QString dept = QStringLiteral("5%1").arg(s + 1);
            // In m_clerks[s], entry 0 is the store manager and entries 1 and 2 are clerks; the
            // cashier operator is m_clerks[0][1].
            m_clerks << QList<int>{add(dept, S("店长"), s), add(dept, S("营业员"), s), add(dept, S("营业员"), s)};
        }
        m_qc = add(S("6"), S("质管员"));
        m_accountant = add(S("7"), S("会计"));

        const QStringList edu{S("硕士"), S("本科"), S("本科"), S("大专"), S("大专"), S("中专")};
        QList<QStringList> rows;
        for (const Emp& e : std::as_const(m_emps)) {
            // Days are drawn only up to 28, so every month gives a valid date.
            const QDate birthday(m_rng.uniform(1965, 2000), m_rng.uniform(1, 12), m_rng.uniform(1, 28));
            const QDate joined(m_rng.uniform(2008, 2022), m_rng.uniform(1, 12), m_rng.uniform(1, 28));
            rows << QStringList{e.no,           e.name,
                                e.dept,         e.duty,
                                m_rng.pick(md::sexChoices()), m_rng.pick(edu),
                                m_rng.pick(places()), isoDate(birthday),
                                isoDate(joined), phone(),
                                address(places().first())};
        }
        importRows(QStringLiteral("TF_Emp"),
                   {S("EmpNo"), S("EmpName"), S("DeptNo"), S("Duty"), S("Sex"), S("EduLevel"), S("NativePlace"), S("Birthday"),
                    S("JoinDate"), S("Phone"), S("Addr")},
                   rows);
    }

    // Returns place + core + suffix and writes the core it used through core. After 200 clashes it
    // inserts a number before the suffix, and that name is not added to m_firms.
    QString uniqueFirm(const QStringList& suffixes, QString* core)
    {
        for (int i = 0; i < 200; ++i) {
            const QString place = m_rng.pick(places());
            *core = m_rng.pick(nameCores());
            const QString name = place + *core + m_rng.pick(suffixes);
            if (!m_firms.contains(name)) {
                m_firms.insert(name);
                return name;
            }
        }
        *core = m_rng.pick(nameCores());
        return m_rng.pick(places()) + *core + QString::number(m_firms.size()) + m_rng.pick(suffixes);
    }

    void parties()
    {
        report(S("基础资料"), 0, 1);
        // Example: 3000 drugs give 20 suppliers and 30 clients; 500 drugs hit the floors of 6 and
        // 8.
        const int suppliers = std::clamp(m_o.drugs / 150, 6, 60);
        const int clients = std::clamp(m_o.drugs / 100, 8, 200);
        QList<QStringList> rows;
        for (int i = 0; i < suppliers; ++i) {
            QString core;
            const QString full = uniqueFirm(supplierSuffixes(), &core);
            const QString no = QStringLiteral("G%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            m_suppliers << no;
            // The short name is the full name's place and core plus the pharmaceutical word. The
            // address uses the first two characters of the full name as its city.
            rows << QStringList{no, full.left(full.indexOf(core)) + core + S("医药"), full, m_rng.pick(m_areaLeaves),
                                uniquePersonName(), phone(), address(full.left(2)), m_rng.digits(6)};
        }
        const QStringList partyColumns{S("ProviderNo"), S("ShortName"), S("FullName"), S("AreaNo"), S("LinkMan"), S("Phone"),
                                       S("Addr"), S("Postalcode")};
        importRows(QStringLiteral("TF_Provider"), partyColumns, rows);

        const QStringList kinds{S("诊所"), S("大药房"), S("社区卫生服务站"), S("医疗门诊部"), S("药店")};
        rows.clear();
        for (int i = 0; i < clients; ++i) {
            const QString kind = m_rng.pick(kinds);
            QString core, full;
            // Tries up to 200 names; after that the last one tried is used.
            for (int t = 0; t < 200; ++t) {
                const QString place = m_rng.pick(places());
                core = m_rng.pick(nameCores());
                full = place + core + kind;
                if (!m_firms.contains(full))
                    break;
            }
            m_firms.insert(full);
            const QString no = QStringLiteral("K%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            m_clients << no;
            // The short name is cut to 20 characters.
            rows << QStringList{no, (core + kind).left(20), full, m_rng.pick(m_areaLeaves), uniquePersonName(), phone(),
                                address(full.left(2)), m_rng.digits(6)};
        }
        QStringList clientColumns = partyColumns;
        // Clients use the supplier columns with the number column renamed.
        clientColumns[0] = S("ClientNo");
        importRows(QStringLiteral("TF_Client"), clientColumns, rows);
    }

    // The pharmacy checks its new suppliers and drugs before buying them: the quality manager
    // approved every one on the first day, and the rule holds for what comes later.
    void firstBusiness()
    {
        // 9 o'clock on the first day of the period, converted to the form this database engine
        // stores dates in.
        const QVariant day = Dialect::of(m_db).dateValue(m_start.startOfDay().addSecs(9 * 3600));
        // No WHERE clause: every supplier and drug already on file is marked approved.
        for (const char* table : {"TF_Provider", "TF_Pdt"})
            sql::exec(m_db, QStringLiteral("UPDATE %1 SET FirstState=1, FirstOper=?, FirstDate=?").arg(QLatin1String(table)),
                      {S("质管员"), day});
        sql::exec(m_db, QStringLiteral("UPDATE TS_Setup SET FirstCheck=1"));
    }

    // The partners' licences, complete for every supplier and customer the books trade with and
    // valid over the whole history; two end within the month after the last day, and a supplier
    // nobody buys from has an expired one. The licence check is on. Numbers follow the codes,
    // so the random sequence of the rest of the books stays as it was.
    void licences()
    {
        report(S("证照"), 0, 1);
        // Every licence issued here starts two years before the period.
        const QDate from = m_start.addYears(-2);
        QList<QStringList> rows;
        auto add = [&](const QString& owner, const QString& no, const char* kind, const QString& number, const char* issuer,
                       const QDate& to) {
            rows << QStringList{owner, no, S(kind), number, S(issuer), isoDate(from), isoDate(to), QString(), QString()};
        };
        for (int i = 0; i < m_suppliers.size(); ++i) {
            const QString& no = m_suppliers[i];
            // Example: supplier 4 gets 2 + 1 = 3 years plus 28 days after the last day. The
            // business licence runs five years longer.
            const QDate to = m_until.addYears(2 + i % 3).addDays(i * 7 % 90);
            add(S("供应商"), no, "药品经营许可证", QStringLiteral("苏AA%1").arg(5100 + i * 37, 7, 10, QLatin1Char('0')), "省药品监督管理局",
                i == 1 ? m_until.addDays(12) : to);
            add(S("供应商"), no, "营业执照", QStringLiteral("91320100MA%1").arg(1000000 + i * 7919), "市场监督管理局", to.addYears(5));
            add(S("供应商"), no, "质量保证协议", QStringLiteral("ZB-%1").arg(no), "本公司", m_until.addYears(1));
        }
        // A supplier on file whose trading licence has expired: nothing is bought from it.
        const QString idle = QStringLiteral("G%1").arg(m_suppliers.size() + 1, 3, 10, QLatin1Char('0'));
        // The idle supplier takes the number after the last supplier and is imported by itself
        // with fewer columns. It is not in m_suppliers, so no maker uses it and no bill names it.
        importRows(QStringLiteral("TF_Provider"), {S("ProviderNo"), S("ShortName"), S("FullName"), S("LinkMan"), S("Phone")},
                   {{idle, S("康泰医药"), S("华中康泰医药有限公司"), S("周明"), S("027-85560012")}});
        // Expired 20 days before the last day of the period.
        add(S("供应商"), idle, "药品经营许可证", S("鄂AA0071203"), "省药品监督管理局", m_until.addDays(-20));
        add(S("供应商"), idle, "营业执照", S("91420100MA4K7Q2X1B"), "市场监督管理局", m_until.addYears(4));
        for (int i = 0; i < m_clients.size(); ++i) {
            const QString& no = m_clients[i];
            // The clamp guarantees at least 8 clients; client 2's licence ends 25 days after the
            // last day.
            add(S("客户"), no, "营业执照", QStringLiteral("92320100MA%1").arg(2000000 + i * 6007), "市场监督管理局",
                i == 2 ? m_until.addDays(25) : m_until.addYears(3 + i % 4));
        }
        // The registration of the first drugs, on their 证照 pages.
        for (int i = 0; i < std::min<qsizetype>(5, m_drugs.size()); ++i)
            add(S("药品"), m_drugs[i].no, "药品注册证/批准文号", QStringLiteral("国药准字H%1").arg(20050000 + i * 131),
                "国家药品监督管理局", m_until.addYears(3).addDays(i * 40));
        // One import for every licence row, so a single bad row fails them all.
        importRows(QStringLiteral("TF_License"), licenses::columns(), rows);
        sql::exec(m_db, QStringLiteral("UPDATE TS_Setup SET LicenseCheck=1"));
    }

    void drugs()
    {
        // Makers, each with a company number for its barcodes, sold through one supplier.
        const int makers = std::clamp(m_o.drugs / 30, 8, 400);
        // Example: 3000 drugs give 100 makers; the clamp keeps the count between 8 and 400.
        QStringList makerNames;
        QList<int> makerPrefix, makerSupplier, makerItems;
        QSet<int> prefixes;
        for (int i = 0; i < makers; ++i) {
            QString core;
            makerNames << uniqueFirm(makerSuffixes(), &core);
            // A five-digit company number per maker, redrawn until no other maker has it, so
            // barcodes never collide across makers.
            int p = m_rng.uniform(10000, 99999);
            while (prefixes.contains(p))
                p = m_rng.uniform(10000, 99999);
            prefixes.insert(p);
            makerPrefix << p;
            // Each maker sells through one supplier, drawn at random, and its drugs inherit that
            // supplier.
            makerSupplier << m_rng.index(int(m_suppliers.size()));
            makerItems << 0;
        }
        // Generics are grouped by the first character of their class code read as a digit; root r
        // draws only from byRoot[r].
        QList<QList<int>> byRoot(5);
        for (int g = 0; g < generics().size(); ++g)
            byRoot[generics()[g].cls.at(0).unicode() - u'0'] << g;
        int seq[5] = {0, 0, 0, 0, 0};
        // One letter per root for drug numbers; index 0 is unused.
        const QString rootPrefix = QStringLiteral(" XZYQ");

        const QStringList drugColumns{S("PdtNo"),      S("PdtClsNo"),   S("PdtName"),     S("PdtSpec"),      S("UnitName"),
                                      S("SaveStoreNo"), S("BarCode"),   S("PdtNm2"),      S("IsDoctor"),     S("Manufacturer"),
                                      S("SalePrice1"), S("SalePrice2"), S("SalePrice3"),  S("SalePrice4"),   S("BuyPrice"),
                                      S("CYC"),        S("LowerLimit"), S("UpperLimit"),  S("GSP_Ratify"),   S("GSP_QC"),
                                      S("GSP_Pack"),   S("GSP_Conclusion"), S("GSP_Validity"), S("PdtType"), S("GSP_JobPrice"),
                                      S("Ephedrine")};
        const QStringList unitColumns{S("PdtNo"),      S("UnitName"),   S("Rate"),    S("SalePrice1"),
                                      S("SalePrice2"), S("SalePrice3"), S("SalePrice4"), S("BuyPrice")};
        QList<QStringList> drugRows, unitRows;
        QSet<QString> seen;
        for (int k = 0; k < m_o.drugs; ++k) {
            const double r = m_rng.real();
            // 50% chemical (root 1), 30% patent (root 2), 10% slices (root 3), 10% devices (root
            // 4).
            const int root = r < 0.5 ? 1 : r < 0.8 ? 2 : r < 0.9 ? 3 : 4;
            Drug d;
            d.root = root;
            const Generic* g = nullptr;
            const Form* f = nullptr;
            QString strength, spec, name;
            int count = 1, maker = 0;
            // Up to 20 draws for a name, spec and maker not yet used. If all 20 clash, the last
            // draw stands.
            for (int attempt = 0; attempt < 20; ++attempt) {
                g = &generics()[m_rng.pick(byRoot[root])];
                f = &form(m_rng.pick(g->forms));
                const QStringList& strengths = f->strengths.isEmpty() ? g->strengths : f->strengths;
                strength = strengths.isEmpty() ? QString() : m_rng.pick(strengths);
                count = m_rng.pick(f->counts);
                maker = m_rng.index(makers);
                name = g->name + f->suffix;
                // Devices and forms without a count use the strength alone. Combination strengths
                // give only the count, as in "24粒". The rest give strength*count, as in
                // "0.25g*24粒".
                if (root == 4) {
                    spec = strength;
                } else if (!f->countInSpec) {
                    spec = strength;
                } else if (strength == S("复方")) {
                    spec = QString::number(count) + f->piece;
                } else {
                    spec = strength + QLatin1Char('*') + QString::number(count) + f->piece;
                }
                const QString key = name + QLatin1Char('|') + spec + QLatin1Char('|') + QString::number(maker);
                if (!seen.contains(key)) {
                    seen.insert(key);
                    break;
                }
            }
            // Now and then an ephedrine compound in the place of a chemical drug, from the same draws
            // (a pharmacy of fewer than 50 drugs has none, and its books stay as they were).
            const bool ephedrine = root == 1 && k % 53 == 50;
            // Fires for root-1 drugs at k = 50, 103, 156, …, cycling through the ephedrine list by
            // k / 53. It overrides the generic, form, count, name and spec, but keeps the maker
            // and every draw already made.
            if (ephedrine) {
                g = &ephedrineGenerics()[(k / 53) % ephedrineGenerics().size()];
                f = &form(g->forms.first());
                count = f->counts.first();
                name = g->name + f->suffix;
                spec = QString::number(count) + f->piece;
            }
            // Numbers run per root: the first chemical drug is X00001, the first slice Y00001.
            d.no = rootPrefix.at(root) + QStringLiteral("%1").arg(++seq[root], 5, 10, QLatin1Char('0'));
            d.base = root == 4 ? g->unit : f->baseUnit;
            if (root == 4) {
                // A loose unit exists only when one base unit holds more than one piece.
                if (!g->piece.isEmpty() && g->count > 1) {
                    d.piece = g->piece;
                    d.pieces = g->count;
                }
            } else if (!f->piece.isEmpty() && count > 1) {
                d.piece = f->piece;
                d.pieces = count;
            }
            // Prescription-only when the generic is, or when the form is an injection.
            d.rx = g->rx || f == &form(FInj);
            d.ephedrine = ephedrine;
            d.supplier = makerSupplier[maker];
            d.validity = root == 4 ? m_rng.pick(QList<int>{36, 60}) : root == 3 ? 24 : m_rng.pick(QList<int>{24, 36, 36, 48});
            // roundTo rounds half up to a multiple of step and never below step. With step 10:
            // 1234 gives 1230, 1235 gives 1240, 3 gives 10.
            d.buyCents = roundTo(m_rng.uniform(g->priceLo * 100, g->priceHi * 100), 10);
            if (root == 3)   // slice prices are for 500g
                d.buyCents = roundTo(d.buyCents * spec.left(spec.size() - 1).toLongLong() / 500, 10);
            // Example: cost 1230 with a 140% draw gives 1722, rounded to 1700. The max keeps every
            // price at least 10 cents above cost.
            const qint64 retail = std::max(d.buyCents + 10, roundTo(d.buyCents * m_rng.uniform(125, 160) / 100, 50));
            const qint64 wholesale = std::max(d.buyCents + 10, roundTo(d.buyCents * m_rng.uniform(108, 118) / 100, 10));
            // Member and special prices are 95% and 90% of retail: retail 1700 gives 1620 and
            // 1530.
            const qint64 member = roundTo(retail * 95 / 100, 10);
            const qint64 special = roundTo(retail * 90 / 100, 10);
            // No cases for base unit 台 or for slices. Drugs above 50 yuan come 10, 20 or 40 to a
            // case; cheaper ones 50, 100 or 200.
            if (d.base != S("台") && root != 3 && m_rng.chance(0.7)) {
                d.caseUnit = S("件");
                d.caseCount = d.buyCents > 5000 ? m_rng.pick(QList<int>{10, 20, 40}) : m_rng.pick(QList<int>{50, 100, 200});
            }
            // "69", the maker's five-digit number and a five-digit item counter make 12 digits;
            // the check digit makes 13.
            const QString twelve = QStringLiteral("69%1%2").arg(makerPrefix[maker]).arg(++makerItems[maker], 5, 10, QLatin1Char('0'));
            d.barcode = root == 3 ? QString() : twelve + QString::number(ean13Check(twelve));

            // Approval numbers are built for roots 1, 2 and 4; slices have none.
            QString ratify;
            const QString year = QString::number(m_rng.uniform(1995, 2022));
            if (root == 1)
                ratify = S("国药准字H") + year + m_rng.digits(4);
            else if (root == 2)
                ratify = S("国药准字Z") + year + m_rng.digits(4);
            else if (root == 4)
                ratify = S("械注准") + year + m_rng.digits(7);
            // Stock limits for 30% of drugs: lower 2 to 10, upper 20 to 50 times lower.
            int lower = 0, upper = 0;
            if (m_rng.chance(0.3)) {
                lower = m_rng.uniform(2, 10);
                upper = lower * m_rng.uniform(20, 50);
            }
            // The order of values must follow drugColumns exactly; importRows matches them by
            // position.
            drugRows << QStringList{d.no,
                                    g->cls,
                                    name,
                                    spec,
                                    d.base,
                                    kStores.first(),
                                    d.barcode,
                                    name,
                                    d.rx ? S("1") : S("0"),
                                    makerNames[maker],
                                    money(retail),
                                    money(wholesale),
                                    money(member),
                                    money(special),
                                    money(d.buyCents),
                                    QString::number(m_rng.chance(0.2) ? 90 : 180),
                                    QString::number(lower),
                                    QString::number(upper),
                                    ratify,
                                    root == 4 ? QString() : S("合格"),
                                    S("完好"),
                                    S("合格"),
                                    QString::number(d.validity),
                                    root == 4 ? S("器械") : f->pdtType,
                                    m_rng.chance(0.5) ? money(retail) : QString(),
                                    d.ephedrine ? S("1") : S("0")};
            // Extra units: rate = how many of the unit make one base unit.
            auto unit = [&](const QString& unitName, const QString& rateText) {
                // Rates are numbers in text form, as in "24", "0.02" or "0.25". Prices per unit
                // divide the base-unit price by the rate.
                const double rate = rateText.toDouble();
                // Example: retail 1700 and rate 24 give 0.7083 per piece. Rate 0.02 (a case of 50)
                // gives 850.0000 per case.
                auto per = [&](qint64 cents) { return Money::fromDouble(double(cents) / 100.0 / rate).toString(4); };
                unitRows << QStringList{d.no, unitName, rateText, per(retail), per(wholesale), per(member), per(special), per(d.buyCents)};
            };
            // Loose unit: rate = pieces per base unit.
            if (!d.piece.isEmpty())
                unit(d.piece, QString::number(d.pieces));
            // Case unit: rate = 1 / caseCount, written with 15 significant digits so the case
            // price comes out whole.
            if (!d.caseUnit.isEmpty())
                unit(d.caseUnit, QString::number(1.0 / d.caseCount, 'g', 15));
            // Slices other than 1000g also get kilograms, with a rate of grams / 1000 (0.25 for
            // 250g).
            if (root == 3 && spec != S("1000g"))
                unit(S("千克"), QString::number(spec.left(spec.size() - 1).toDouble() / 1000.0, 'g', 15));
            m_drugs << d;

            // Each chunk's drugs are imported before their units, and both lists start empty again
            // afterwards. The last drug flushes whatever remains.
            if (drugRows.size() == kDrugsPerChunk || k == m_o.drugs - 1) {
                importRows(QStringLiteral("TF_Pdt"), drugColumns, drugRows);
                importRows(QStringLiteral("TF_PdtUnit"), unitColumns, unitRows);
                drugRows.clear();
                unitRows.clear();
                report(S("药品资料"), k + 1, m_o.drugs);
            }
        }

        // How often each drug sells: a few sell every day, most now and then.
        QList<int> order(m_drugs.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        // Fisher–Yates shuffle with m_rng, so each drug gets a random popularity rank.
        for (int i = int(order.size()) - 1; i > 0; --i)
            std::swap(order[i], order[m_rng.uniform(0, i)]);
        m_weight.assign(m_drugs.size(), 0.0);
        for (int rank = 0; rank < order.size(); ++rank)
            m_weight[size_t(order[rank])] = 1.0 / (rank + 8.0);
        m_cumulative.clear();
        double sum = 0;
        for (double w : m_weight)
            m_cumulative.push_back(sum += w);
        m_totalWeight = sum;
        m_rank.assign(m_drugs.size(), 0);
        for (int rank = 0; rank < order.size(); ++rank)
            m_rank[size_t(order[rank])] = rank;
    }

    // ------------------------------------------------------------------ operators

    QString freshPassword()
    {
        // Leaves out I, O, l, o, 0 and 1. Draws come from the system generator rather than m_rng,
        // so passwords differ every run and the seeded sequence is left alone.
        static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
        QString p;
        for (int i = 0; i < 10; ++i)
            p += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
        return p;
    }

    // Creates the account, sets its password and saves its rights, each as the administrator; any
    // refusal stops the run. Returns the rights as stored, for actAs().
    Oper addOperator(const QString& account, int emp, const QList<int>& granted)
    {
        operators::Operator op;
        op.account = account;
        op.note = m_emps[emp].name + QLatin1Char(' ') + m_emps[emp].duty;
        // Clears earlier messages so a refusal reports only this operator's.
        m_sink.said.clear();
        if (!operators::save(m_db, op, m_admin.rights))
            refuse(S("操作员 ") + account);
        const QString pwd = freshPassword();
        if (operators::setPassword(m_db, account, pwd, pwd, m_admin.rights) != operators::SetPasswordResult::Set)
            refuse(S("操作员 ") + account);
        const QSet<int> set(granted.begin(), granted.end());
        if (!operators::saveRights(m_db, op.id, rights::build(QString(), set), m_admin.rights))
            refuse(S("操作员 ") + account);
        // The plain password is returned in the summary only; it is not written anywhere else.
        m_operators << DemoOperator{account, pwd, op.note, granted};
        return {account, operators::rightsOf(m_db, op.id)};
    }

    void makeOperators()
    {
        report(S("操作员"), 0, 1);
        // Every right position except 1, 2 and 4 goes to the manager.
        QList<int> all;
        for (const rights::Tab& t : rights::tabs())
            for (const rights::Item& i : t.items)
                if (i.position != 1 && i.position != 2 && i.position != 4)
                    all << i.position;
        m_manager = addOperator(S("店长"), m_managerEmp, all);
        m_buyer = addOperator(S("采购员"), m_buyers.first(), {12, 14, 21, 22, 24, 25, 52, 61, 63});
        m_seller = addOperator(S("销售员"), m_sellers.first(), {13, 31, 32, 34, 35, 51, 61, 62});
        // The cashier is the first clerk of store 0 and settles counter sales in every store.
        m_cashier = addOperator(S("收银员"), m_clerks.first().at(1), {61});
        addOperator(S("质管员"), m_qc, {5, 12, 61});
        // Later stages switch to other operators as they need.
        actAs(m_admin);
    }

    // ------------------------------------------------------------------ history

    // Expected base units a store sells of a drug per day, from its weight.
    double dailyDemand(int store, int drug) const
    {
        // Example: 100 sales a day, store 1 (share 0.3), p 0.01 and half the range carried give
        // 100·0.3·2.2·0.01·1.4 / 0.5 ≈ 1.85 a day. Store 0 adds 4 deliveries·6·0.01·11 = 2.64.
        const double p = m_weight[size_t(drug)] / m_totalWeight;
        double d = m_o.salesPerDay * kStoreShare[store] * 2.2 * p * 1.4 / m_carriedShare[store];
        if (store == 0)
            d += deliveriesPerDay() * 6.0 * p * 11.0;
        return d;
    }
    // Example: 100 sales a day give 4 deliveries a day.
    double deliveriesPerDay() const { return m_o.salesPerDay / 25.0; }

    // Stock to order up to, in base units.
    double target(int store, int drug) const
    {
        const double minimum = store == 0 ? 6 : 3;
        // About 40 days of demand, at least 6 at the warehouse and 3 at a branch. 1.85 a day gives
        // 74.
        return std::max(minimum, std::ceil(dailyDemand(store, drug) * 40));
    }
    // Each store orders once a week: enough for the week, the delivery time and a few days more.
    double reorderPoint(int store, int drug) const { return std::max(1.0, dailyDemand(store, drug) * 12); }
    // Store 0 orders on days 6, 13, …; store 1 on days 4, 11, …; store 2 on days 2, 9, …, so the
    // orders are spread over the week.
    bool orderDay(int store) const { return (m_day + 2 * store) % 7 == 6; }

    QString newBillNo(const QString& kind, const QDate& day) { return NewBillNo(m_db, kind, day); }

    // Saves a bill through its session as the clerk would, with a number of its day, and has the
    // manager approve it.
    template <class Module>
    QString saveAndApprove(Module& dm, BillSession& s, const QJsonObject& bill, billjson::Options o, const QString& kind,
                           const QDate& day, const Oper& clerk)
    {
        // The clerk saves and the manager approves, so each bill passes the same rights checks as
        // in use.
        actAs(clerk);
        const QString no = newBillNo(kind, day);
        const auto openNew = o.openNew;
        // Wraps the module's opener so the number drawn for the bill's own day replaces the one a
        // new bill gets. The lambda captures locals by reference and lives only inside this call.
        o.openNew = [&](BillSession& ss) {
            openNew(ss);
            ss.head().setValue(QStringLiteral("BillNo"), no);
        };
        m_sink.said.clear();
        const std::optional<QString> saved = billjson::save(s, bill, o);
        if (!saved)
            refuse(kind);
        actAs(m_manager);
        // Anything other than Done stops the run, naming the bill kind and number.
        if (dm.audit(s, true) != BillAudit::Result::Done)
            refuse(kind + QLatin1Char(' ') + *saved);
        ++m_bills;
        return *saved;
    }

    // One bill row: the quantity in its own unit and the same amount in base units, for the
    // in-memory stock.
    struct Line {
        int drug = 0;
        QString unit;
        double quantity = 0;   // in unit
        double base = 0;       // in base units
    };

    // A purchase line for quantity base units: whole cases at the warehouse when that many are wanted.
    Line purchaseLine(int store, int drug, double want)
    {
        const Drug& d = m_drugs[drug];
        Line l;
        l.drug = drug;
        // Only the warehouse buys in cases, and only when at least one case is wanted. Example:
        // 130 wanted with 50 to a case gives 3 cases, 150 base units; otherwise ceil(130) base
        // units.
        if (store == 0 && d.caseCount > 0 && want >= d.caseCount) {
            l.unit = d.caseUnit;
            l.quantity = std::ceil(want / d.caseCount);
            l.base = l.quantity * d.caseCount;
        } else {
            l.unit = d.base;
            l.quantity = std::ceil(want);
            l.base = l.quantity;
        }
        return l;
    }

    double unitPrice(const Line& l, qint64 cents) const
    {
        const Drug& d = m_drugs[l.drug];
        // Converts a base-unit price in cents to the line's unit: times caseCount for a case line.
        const qint64 c = l.unit == d.caseUnit ? cents * d.caseCount : cents;
        return Money::fromRaw(c * 100).toDouble();
    }

    QJsonObject receiptItem(const Line& l, const QDate& day, const QString& orderNo, double price)
    {
        const Drug& d = m_drugs[l.drug];
        // Made 20 to 200 days before the receipt. It expires the day before the same date validity
        // months later.
        const QDate manu = day.addDays(-m_rng.uniform(20, 200));
        const QDate abate = manu.addMonths(d.validity).addDays(-1);
        QJsonObject item{{S("PdtNo"), d.no},
                         {S("UnitName"), l.unit},
                         {S("BatchNo"), manu.toString(QStringLiteral("yyMMdd")) + m_rng.digits(2)},
                         {S("ManuDate"), ymd(manu)},
                         {S("AbateDate"), ymd(abate)},
                         {S("Eligibility"), S("合格")},
                         {S("Quantity"), l.quantity},
                         {S("Price"), price}};
        if (!d.barcode.isEmpty())
            item.insert(S("Barcode"), d.barcode);
        // Receipts that fill an order name it on each row.
        if (!orderNo.isEmpty())
            item.insert(S("OrderBillNo"), orderNo);
        return item;
    }

    // A purchase order waiting for its goods; due is a day index compared with m_day.
    struct PendingReceipt {
        int due = 0;
        int store = 0;
        int supplier = 0;
        QString orderNo;
        QList<Line> lines;
        QList<double> prices;
    };

    QString receipt(int store, int supplier, const QList<Line>& lines, const QList<double>& prices, const QDate& day,
                    const QString& orderNo, const QString& memo)
    {
        QJsonArray items;
        for (int i = 0; i < lines.size(); ++i)
            items.append(receiptItem(lines[i], day, orderNo, prices[i]));
        QJsonObject header{{S("ProviderNo"), m_suppliers[supplier]},
                           {S("EmpNo"), m_emps[m_rng.pick(m_buyers)].no},
                           {S("EmpNo_Check"), m_emps[m_qc].no},
                           {S("StoreNo"), kStores[store]},
                           {S("BillDate"), isoDate(day)},
                           {S("PayModeNo"), m_rng.chance(0.8) ? S("003") : S("002")},
                           {S("GatheringTerm"), m_rng.pick(QList<int>{0, 15, 30, 60})},
                           {S("IsPaid"), m_rng.chance(0.1) ? 1 : 0}};
        if (!memo.isEmpty())
            header.insert(S("Memo"), memo);
        const QString no = saveAndApprove(m_buy, m_buy.buyPick(), {{S("header"), header}, {S("items"), items}},
                                          m_pickOptions, kBuyPickKind, day, m_buyer);
        // Receipted goods join the store's stock, and the drug may be ordered again.
        for (const Line& l : lines) {
            m_onHand[store][size_t(l.drug)] += l.base;
            m_onOrder[store][size_t(l.drug)] = 0;
        }
        m_recentReceipts.push_back({no, m_day, store});
        // Only the last 40 receipts stay candidates for purchaseReturn.
        if (m_recentReceipts.size() > 40)
            m_recentReceipts.pop_front();
        return no;
    }

    QString purchaseOrder(int store, int supplier, const QList<Line>& lines, const QList<double>& prices, const QDate& day,
                          const QDate& due)
    {
        QJsonArray items;
        for (int i = 0; i < lines.size(); ++i)
            items.append(QJsonObject{{S("PdtNo"), m_drugs[lines[i].drug].no},
                                     {S("UnitName"), lines[i].unit},
                                     {S("Quantity"), lines[i].quantity},
                                     {S("Price"), prices[i]}});
        const QJsonObject header{{S("ProviderNo"), m_suppliers[supplier]},
                                 {S("EmpNo"), m_emps[m_rng.pick(m_buyers)].no},
                                 {S("BillDate"), isoDate(day)},
                                 {S("DeliveryDate"), isoDate(due)},
                                 {S("DeliveryAddr"), m_storeNames.value(store)},
                                 {S("PayModeNo"), S("003")},
                                 {S("GatheringTerm"), 30}};
        return saveAndApprove(m_buyOrder, m_buyOrder.buyOrder(), {{S("header"), header}, {S("items"), items}},
                              m_orderOptions, kBuyOrderKind, day, m_buyer);
    }

    // Buys the lines per supplier, in bills of at most kRowsPerReceipt rows.
    void replenish(int store, const QList<Line>& lines, const QDate& day, bool opening)
    {
        // QMap walks suppliers in ascending index order, so bills follow the same order in every
        // run.
        QMap<int, QList<Line>> bySupplier;
        for (const Line& l : lines)
            bySupplier[m_drugs[l.drug].supplier] << l;
        int done = 0;
        for (auto it = bySupplier.cbegin(); it != bySupplier.cend(); ++it) {
            for (int from = 0; from < it.value().size(); from += kRowsPerReceipt) {
                const QList<Line> part = it.value().mid(from, kRowsPerReceipt);
                QList<double> prices;
                for (const Line& l : part)
                    prices << unitPrice(l, roundTo(m_drugs[l.drug].buyCents * m_rng.uniform(95, 105) / 100, 1));
                for (const Line& l : part)
                    m_onOrder[store][size_t(l.drug)] = 1;
                // Outside the opening, half the bills are orders received 1 to 3 days later
                // through m_pending; the rest are received on the spot.
                if (!opening && m_rng.chance(0.5)) {
                    const int lead = m_rng.uniform(1, 3);
                    const QString order = purchaseOrder(store, it.key(), part, prices, day, day.addDays(lead));
                    m_pending.push_back({m_day + lead, store, it.key(), order, part, prices});
                } else {
                    receipt(store, it.key(), part, prices, day, QString(), opening ? S("期初进货") : QString());
                }
                done += int(part.size());
                if (opening)
                    report(S("期初进货"), m_openingDone += part.size(), m_openingTotal);
            }
        }
    }

    // Stocks every carried drug up to target on day 0, with receipts only.
    void opening(const QDate& day)
    {
        // The warehouse carries everything; the branches the better sellers and some others.
        QList<QList<Line>> perStore(kStores.size());
        for (int s = 0; s < kStores.size(); ++s) {
            int carried = 0;
            for (int i = 0; i < m_drugs.size(); ++i) {
                // The warehouse carries everything. A branch carries the top third by rank, and
                // each other drug with 30% chance; the chance is only drawn when the earlier tests
                // fail.
                const bool carries = s == 0 || m_rank[size_t(i)] < m_drugs.size() / 3 || m_rng.chance(0.3);
                m_carried[s][size_t(i)] = carries ? 1 : 0;
                carried += carries;
            }
            // The carried share raises a branch's demand per drug so that the store's total stays
            // near its share of sales.
            m_carriedShare[s] = double(carried) / std::max<qsizetype>(1, m_drugs.size());
        }
        for (int s = 0; s < kStores.size(); ++s)
            for (int i = 0; i < m_drugs.size(); ++i)
                if (m_carried[s][size_t(i)])
                    perStore[s] << purchaseLine(s, i, target(s, i));
        // The total number of lines, for the opening progress report.
        m_openingTotal = 0;
        for (const auto& l : perStore)
            m_openingTotal += l.size();
        for (int s = 0; s < kStores.size(); ++s)
            replenish(s, perStore[s], day, true);
    }

    void receiveDue(const QDate& day)
    {
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            // Orders whose due day has come are received as receipts that name the order, then
            // dropped from m_pending.
            if (it->due <= m_day) {
                receipt(it->store, it->supplier, it->lines, it->prices, day, it->orderNo, QString());
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
    }

    void reorder(const QDate& day)
    {
        for (int s = 0; s < kStores.size(); ++s) {
            if (!orderDay(s))
                continue;
            QList<Line> lines;
            for (int i = 0; i < m_drugs.size(); ++i) {
                // On an order day, a carried drug is ordered up to target when its stock is below
                // the reorder point and no order for it is open.
                if (!m_carried[s][size_t(i)] || m_onOrder[s][size_t(i)] || m_onHand[s][size_t(i)] >= reorderPoint(s, i))
                    continue;
                lines << purchaseLine(s, i, target(s, i) - m_onHand[s][size_t(i)]);
            }
            if (!lines.isEmpty())
                replenish(s, lines, day, false);
        }
    }

    // Weighted by popularity through m_cumulative.
    int pickDrug() { return m_rng.weighted(m_cumulative); }

    // An ephedrine compound at the counter: one box a line and two a sale (the limit of a new
    // store), the buyer named with a resident ID number. False when the sale has its two already.
    bool ephedrineLine(pos::SettleInput& in, pos::PosLine& l, double* base)
    {
        // Each ephedrine line holds one box, so counting such lines counts boxes.
        int boxes = 0;
        for (const pos::PosLine& other : in.lines)
            for (const Drug& d : m_drugs)
                if (d.no == other.pdtNo && d.ephedrine)
                    ++boxes;
        if (boxes >= 2)
            return false;
        // One base unit: loose pieces are never sold.
        l.unitName.clear();
        l.quantity = 1;
        *base = 1;
        // One buyer per sale. A later ephedrine line keeps the ID from the first.
        if (in.header.buyerIdNo.isEmpty()) {
            in.header.buyerName = personName();
            const QDate born = QDate(1950, 1, 1).addDays(m_rng.uniform(0, 18000));
            // A region code, a birthday and three digits make 17 characters;
            // ephedrine::checkCharacter adds the 18th.
            const QString first17 = m_rng.pick(QStringList{S("110105"), S("310104"), S("440301"), S("320102"), S("510107")})
                + born.toString(QStringLiteral("yyyyMMdd")) + m_rng.digits(3);
            in.header.buyerIdNo = first17 + ephedrine::checkCharacter(first17);
        }
        return true;
    }

    void counterSale(const QDate& day)
    {
        const double r = m_rng.real();
        const int store = r < kStoreShare[0] ? 0 : r < kStoreShare[0] + kStoreShare[1] ? 1 : 2;
        const double x = m_rng.real();
        // Lines per sale: 1 (35%), 2 (30%), 3 (20%), 4 (10%), 5 (5%).
        const int lines = x < 0.35 ? 1 : x < 0.65 ? 2 : x < 0.85 ? 3 : x < 0.95 ? 4 : 5;
        pos::SettleInput in;
        in.storeNo = kStores[store];
        in.operAcc = m_cashier.account;
        in.billDate = day;
        in.header.empNo = m_emps[m_rng.pick(m_clerks[store])].no;
        // 8% of sales go to a customer on file and get a 95% rate on every line.
        const bool member = m_rng.chance(0.08);
        if (member)
            in.header.clientNo = m_rng.pick(m_clients);
        QSet<int> taken;
        QList<QPair<int, double>> taking;
        bool rx = false;
        for (int n = 0; n < lines; ++n) {
            // Up to 10 draws per line. A drug already in the sale, not carried, over the ephedrine
            // limit or short of stock is skipped; after 10 failed draws the sale has fewer lines.
            for (int attempt = 0; attempt < 10; ++attempt) {
                const int i = pickDrug();
                if (taken.contains(i) || !m_carried[store][size_t(i)])
                    continue;
                const Drug& d = m_drugs[i];
                pos::PosLine l;
                l.pdtNo = d.no;
                double base = 0;
                // 12% of lines of drugs with at least 6 pieces sell loose. Example: 6 pieces of a
                // 24-piece box take 0.25 base units.
                if (!d.piece.isEmpty() && d.pieces >= 6 && m_rng.chance(0.12)) {
                    l.unitName = d.piece;
                    l.quantity = m_rng.uniform(1, std::min(d.pieces - 1, 12));
                    base = l.quantity / d.pieces;
                } else {
                    const double q = m_rng.real();
                    // Whole units: 1 (70%), 2 (20%), or 3 to 5.
                    l.quantity = q < 0.7 ? 1 : q < 0.9 ? 2 : m_rng.uniform(3, 5);
                    base = l.quantity;
                }
                if (d.ephedrine && !ephedrineLine(in, l, &base))
                    continue;
                // The 1e-6 margin absorbs rounding left by fractional loose sales.
                if (m_onHand[store][size_t(i)] < base + 1e-6)
                    continue;
                l.agio = member ? 95 : 100;
                pos::completeLine(m_db, l, false);
                in.lines << l;
                taken.insert(i);
                taking << qMakePair(i, base);
                rx = rx || d.rx;
                break;
            }
        }
        // A sale that found no line is not saved.
        if (in.lines.isEmpty())
            return;
        // Sales with a prescription drug carry the patient, doctor and diagnosis.
        if (rx) {
            static const QStringList ills{S("上呼吸道感染"), S("高血压"), S("急性胃肠炎"), S("2型糖尿病"), S("支气管炎"),
                                          S("咽炎"), S("高脂血症"), S("过敏性鼻炎")};
            in.header.illName = personName();
            in.header.sex = m_rng.pick(md::sexChoices());
            in.header.old = m_rng.uniform(18, 85);
            in.header.phone = phone();
            in.header.chckDate = day.startOfDay();
            in.header.history = m_rng.pick(places()) + m_rng.pick(QStringList{S("中心医院"), S("中医院"), S("社区卫生服务中心")});
            in.header.doctor = personName();
            in.header.content = m_rng.pick(ills) + S(",遵医嘱用药");
        }
        actAs(m_cashier);
        m_sink.said.clear();
        pos::SettlePos(m_db, in);
        // The sold base units leave the store's in-memory stock.
        for (const auto& [i, base] : taking)
            m_onHand[store][size_t(i)] -= base;
        ++m_bills;
    }


    // The first-expiring batch of the drug in the store that has stock, with its quantity.
    std::optional<QPair<QString, double>> batchWithStock(int store, const QString& pdtNo)
    {
        // Only the batch expiring first is returned, with that batch's quantity rather than the
        // drug's total.
        QSqlQuery q = sql::exec(m_db,
                                QStringLiteral("SELECT BatchNo, Quantity FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? "
                                               "AND Quantity>0 ORDER BY AbateDate, BatchNo"),
                                {kStores[store], pdtNo});
        if (!q.next())
            return std::nullopt;
        return qMakePair(q.value(0).toString(), q.value(1).toDouble());
    }

    void delivery(const QDate& day)
    {
        // Two to ten draws; repeats and drugs short of stock are skipped, so a delivery may have
        // fewer rows.
        const int rows = m_rng.uniform(2, 10);
        QJsonArray items;
        QSet<int> taken;
        QList<QPair<int, double>> taking;
        for (int n = 0; n < rows; ++n) {
            const int i = pickDrug();
            if (taken.contains(i))
                continue;
            const Drug& d = m_drugs[i];
            const double want = m_rng.uniform(2, 20);
            // Checks the warehouse's in-memory stock first, before querying for a batch.
            if (m_onHand[0][size_t(i)] < want)
                continue;
            const auto batch = batchWithStock(0, d.no);
            if (!batch)
                continue;
            // Capped by the first batch's whole units. Example: want 15 with 9.5 in that batch
            // ships 9; below 1, the row is dropped.
            const double q = std::min(want, std::floor(batch->second));
            if (q < 1)
                continue;
            QJsonObject item{{S("PdtNo"), d.no}, {S("UnitName"), d.base}, {S("BatchNo"), batch->first}, {S("Quantity"), q}};
            if (m_rng.chance(0.2))
                item.insert(S("Agio"), 98);
            items.append(item);
            taken.insert(i);
            taking << qMakePair(i, q);
        }
        if (items.isEmpty())
            return;
        const QJsonObject header{{S("ClientNo"), m_rng.pick(m_clients)},
                                 {S("EmpNo"), m_emps[m_rng.pick(m_sellers)].no},
                                 {S("StoreNo"), kStores[0]},
                                 {S("BillDate"), isoDate(day)},
                                 {S("PayModeNo"), S("003")},
                                 {S("GatheringTerm"), m_rng.pick(QList<int>{0, 30, 60})}};
        const QString no = saveAndApprove(m_sale, m_sale.salePick(), {{S("header"), header}, {S("items"), items}},
                                          m_salePickOptions, kSalePickKind, day, m_seller);
        for (const auto& [i, q] : taking)
            m_onHand[0][size_t(i)] -= q;
        m_recentDeliveries.push_back({no, m_day, 0});
        // Only the last 60 deliveries stay candidates for saleReturn.
        if (m_recentDeliveries.size() > 60)
            m_recentDeliveries.pop_front();
    }

    // A customer sends back part of one row of a recent delivery.
    void saleReturn(const QDate& day)
    {
        if (m_recentDeliveries.empty())
            return;
        const int k = m_rng.index(int(m_recentDeliveries.size()));
        const RowRef ref = m_recentDeliveries[size_t(k)];
        // Removed so the same delivery is never returned twice.
        m_recentDeliveries.erase(m_recentDeliveries.begin() + k);
        const QList<QVariantMap> rows = sql::rows(
            m_db, QStringLiteral("SELECT B.PdtNo, B.UnitName, B.BatchNo, B.Quantity, B.Price, B.Agio, A.ClientNo, A.StoreNo "
                                 "FROM T_Sale_PickItem B INNER JOIN T_Sale_Pick A ON A.BillNo=B.BillNo WHERE B.BillNo=? ORDER BY B.ID"),
            {ref.billNo});
        if (rows.isEmpty())
            return;
        const QVariantMap& row = rows[m_rng.index(int(rows.size()))];
        const double sold = sql::value(row, S("Quantity")).toDouble();
        // A row under one unit has nothing whole to send back.
        if (sold < 1)
            return;
        // Up to a third of the row, at least 1. Example: 10 sold gives 1 to 3.
        const double q = m_rng.uniform(1, std::max(1, int(sold / 3)));
        const QString pdtNo = sql::value(row, S("PdtNo")).toString();
        const QJsonObject item{{S("PdtNo"), pdtNo},
                               {S("UnitName"), sql::value(row, S("UnitName")).toString()},
                               {S("BatchNo"), sql::value(row, S("BatchNo")).toString()},
                               {S("Quantity"), q},
                               {S("Price"), Money::fromVariant(sql::value(row, S("Price"))).toDouble()},
                               {S("Agio"), sql::value(row, S("Agio")).toDouble()},
                               {S("PickBillNo"), ref.billNo}};
        const QJsonObject header{{S("ClientNo"), sql::value(row, S("ClientNo")).toString()},
                                 {S("EmpNo"), m_emps[m_rng.pick(m_sellers)].no},
                                 {S("StoreNo"), sql::value(row, S("StoreNo")).toString()},
                                 {S("BillDate"), isoDate(day)},
                                 {S("RefundMode"), 0},
                                 {S("Memo"), S("包装破损退回")}};
        saveAndApprove(m_sale, m_sale.saleBack(), {{S("header"), header}, {S("items"), QJsonArray{item}}}, m_saleBackOptions,
                       kSaleBackKind, day, m_seller);
        const int i = m_drugIndex.value(pdtNo, -1);
        // Deliveries always come from store 0, so the returned goods go back to the warehouse's
        // stock.
        if (i >= 0)
            m_onHand[ref.store][size_t(i)] += q;
    }

    // Part of a recent receipt's batch goes back to the supplier.
    void purchaseReturn(const QDate& day)
    {
        if (m_recentReceipts.empty())
            return;
        const int k = m_rng.index(int(m_recentReceipts.size()));
        const RowRef ref = m_recentReceipts[size_t(k)];
        // Removed so the same receipt is never returned twice.
        m_recentReceipts.erase(m_recentReceipts.begin() + k);
        // Joins each row to its batch's current stock in the receiving store. Rows whose batch
        // holds less than one unit are left out.
        const QList<QVariantMap> rows = sql::rows(
            m_db, QStringLiteral("SELECT B.PdtNo, B.UnitName, B.BatchNo, B.Price, B.Agio, A.ProviderNo, S.Quantity AS OnHand "
                                 "FROM T_Buy_PickItem B INNER JOIN T_Buy_Pick A ON A.BillNo=B.BillNo "
                                 "INNER JOIN TF_PdtStockItem S ON S.StoreNo=A.StoreNo AND S.PdtNo=B.PdtNo AND S.BatchNo=B.BatchNo "
                                 "WHERE B.BillNo=? AND S.Quantity>=1 ORDER BY B.ID"),
            {ref.billNo});
        if (rows.isEmpty())
            return;
        const QVariantMap& row = rows[m_rng.index(int(rows.size()))];
        const QString pdtNo = sql::value(row, S("PdtNo")).toString();
        const int i = m_drugIndex.value(pdtNo, -1);
        if (i < 0)
            return;
        const Drug& d = m_drugs[i];
        // 1 to 3 base units, never more than the batch holds.
        const double q = m_rng.uniform(1, std::max(1, std::min(3, int(sql::value(row, S("OnHand")).toDouble()))));
        Money price = Money::fromVariant(sql::value(row, S("Price")));
        // Case rows are returned in base units, so their price is divided by the case count.
        // Example: 600 a case with 50 to a case gives 12.
        if (sql::value(row, S("UnitName")).toString() == d.caseUnit && d.caseCount > 0)
            price = Money::fromDouble(price.toDouble() / d.caseCount);
        const QJsonObject item{{S("PdtNo"), pdtNo},
                               {S("UnitName"), d.base},
                               {S("BatchNo"), sql::value(row, S("BatchNo")).toString()},
                               {S("Quantity"), q},
                               {S("Price"), price.toDouble()},
                               {S("Agio"), sql::value(row, S("Agio")).toDouble()},
                               {S("PickBillNo"), ref.billNo}};
        const QJsonObject header{{S("ProviderNo"), sql::value(row, S("ProviderNo")).toString()},
                                 {S("EmpNo"), m_emps[m_rng.pick(m_buyers)].no},
                                 {S("StoreNo"), kStores[ref.store]},
                                 {S("BillDate"), isoDate(day)},
                                 {S("RefundMode"), 0},
                                 {S("Memo"), S("破损退货")}};
        saveAndApprove(m_buyBack, m_buyBack.buyBack(), {{S("header"), header}, {S("items"), QJsonArray{item}}}, m_buyBackOptions,
                       kBuyBackKind, day, m_buyer);
        m_onHand[ref.store][size_t(i)] -= q;
    }

    // Once a week each store sends back to their suppliers the lots that expire within 90 days,
    // at the drug's average cost; the week's order then buys fresh stock where it is needed.
    void expiryReturns(const QDate& day)
    {
        for (int s = 0; s < kStores.size(); ++s) {
            if (!orderDay(s))
                continue;
            // AbateDate is stored as yyyyMMdd, so comparing strings compares dates.
            const QList<QVariantMap> lots = sql::rows(
                m_db, QStringLiteral("SELECT S.PdtNo, S.BatchNo, S.Quantity, P.Cost FROM TF_PdtStockItem S "
                                     "INNER JOIN TF_Pdt P ON P.PdtNo = S.PdtNo WHERE S.StoreNo=? AND S.Quantity>0 "
                                     "AND S.AbateDate<>'' AND S.AbateDate<? ORDER BY S.PdtNo, S.BatchNo"),
                {kStores[s], ymd(day.addDays(90))});
            QMap<int, QJsonArray> bySupplier;
            QMap<int, QList<QPair<int, double>>> taking;
            for (const QVariantMap& lot : lots) {
                const int i = m_drugIndex.value(sql::value(lot, S("PdtNo")).toString(), -1);
                if (i < 0)
                    continue;
                const double q = sql::value(lot, S("Quantity")).toDouble();
                const Money cost = Money::fromVariant(sql::value(lot, S("Cost")));
                const int supplier = m_drugs[i].supplier;
                // At most kRowsPerReceipt rows per supplier per week.
                if (bySupplier[supplier].size() >= kRowsPerReceipt)
                    continue;   // the rest next week
                bySupplier[supplier].append(QJsonObject{{S("PdtNo"), m_drugs[i].no},
                                                        {S("UnitName"), m_drugs[i].base},
                                                        {S("BatchNo"), sql::value(lot, S("BatchNo")).toString()},
                                                        {S("Quantity"), q},
                                                        {S("Price"), cost.isZero() ? 0.01 : cost.toDouble()}});
                taking[supplier] << qMakePair(i, q);
            }
            // One return bill per supplier; the returned quantities then leave the in-memory
            // stock.
            for (auto it = bySupplier.cbegin(); it != bySupplier.cend(); ++it) {
                const QJsonObject header{{S("ProviderNo"), m_suppliers[it.key()]},
                                         {S("EmpNo"), m_emps[m_rng.pick(m_buyers)].no},
                                         {S("StoreNo"), kStores[s]},
                                         {S("BillDate"), isoDate(day)},
                                         {S("RefundMode"), 0},
                                         {S("Memo"), S("近效期退货")}};
                saveAndApprove(m_buyBack, m_buyBack.buyBack(), {{S("header"), header}, {S("items"), it.value()}},
                               m_buyBackOptions, kBuyBackKind, day, m_buyer);
                for (const auto& [i, q] : taking[it.key()])
                    m_onHand[s][size_t(i)] -= q;
            }
        }
    }

    void history()
    {
        for (int s = 0; s < kStores.size(); ++s) {
            // The in-memory tables are sized only here, so every stage that uses them must run
            // after this.
            m_onHand[s].assign(m_drugs.size(), 0.0);
            m_onOrder[s].assign(m_drugs.size(), 0);
            m_carried[s].assign(m_drugs.size(), 0);
            m_storeNames << sql::scalar(m_db, QStringLiteral("SELECT StoreName FROM TF_Store WHERE StoreNo=?"), {kStores[s]}).toString();
        }
        for (int i = 0; i < m_drugs.size(); ++i)
            m_drugIndex.insert(m_drugs[i].no, i);

        m_pickOptions = purchase::buyPickJsonOptions();
        m_orderOptions = purchase::buyOrderJsonOptions();
        m_buyBackOptions = purchase::buyBackJsonOptions();
        m_salePickOptions = sales::salePickJsonOptions();
        m_saleBackOptions = sales::saleBackJsonOptions();

        // Each day runs in this order: opening (day 0 only), due receipts, counter sales,
        // deliveries, the occasional return, expiry returns, reorders. Expiry returns come before
        // reorders so the week's order sees the reduced stock.
        for (m_day = 0; m_day < m_o.days; ++m_day) {
            const QDate day = m_start.addDays(m_day);
            if (m_day == 0)
                opening(day);
            receiveDue(day);
            // ±20% around the daily figure: 100 gives 80 to 120 sales.
            const int sales = std::max(0, m_o.salesPerDay + m_rng.uniform(-m_o.salesPerDay / 5, m_o.salesPerDay / 5));
            for (int n = 0; n < sales; ++n)
                counterSale(day);
            const double dpd = deliveriesPerDay();
            // The whole part plus one more with the fractional part as its chance: 3.6 gives 3, or
            // 4 with 60% chance.
            const int deliveries = int(dpd) + (m_rng.chance(dpd - std::floor(dpd)) ? 1 : 0);
            for (int n = 0; n < deliveries; ++n)
                delivery(day);
            // Example: 4 deliveries a day give a 20% daily chance of a customer return.
            if (m_rng.chance(std::min(1.0, dpd * 0.05)))
                saleReturn(day);
            if (m_rng.chance(0.1))
                purchaseReturn(day);
            expiryReturns(day);
            reorder(day);
            report(S("业务单据"), m_day + 1, m_o.days);
        }
        actAs(m_admin);
    }

    QSqlDatabase m_db;
    Options m_o;
    Rng m_rng;
    Progress m_progress;
    DemoSink m_sink;
    QDate m_start, m_until;

    Oper m_admin, m_manager, m_buyer, m_seller, m_cashier;
    QList<DemoOperator> m_operators;
    QList<Emp> m_emps;
    int m_managerEmp = 0, m_qc = 0, m_accountant = 0;
    QList<int> m_buyers, m_sellers, m_keepers;
    QList<QList<int>> m_clerks;
    QSet<QString> m_people, m_firms;
    QStringList m_areaLeaves, m_suppliers, m_clients, m_storeNames;

    QList<Drug> m_drugs;
    QHash<QString, int> m_drugIndex;
    std::vector<double> m_weight, m_cumulative;
    std::vector<int> m_rank;
    double m_totalWeight = 1;

    // Stock in base units per store, as the generator counts it. Receipts and customer returns add
    // to it; sales, deliveries and returns to suppliers take from it.
    std::vector<double> m_onHand[3];
    // 1 while a store has an unreceived bill for the drug.
    std::vector<char> m_onOrder[3];
    std::vector<char> m_carried[3];
    // Fraction of drugs each store carries. Stays 1 until opening() sets it, which happens before
    // any demand is computed.
    double m_carriedShare[3] = {1, 1, 1};
    // A list, so receiveDue can erase entries in the middle while walking it.
    std::list<PendingReceipt> m_pending;
    std::deque<RowRef> m_recentReceipts, m_recentDeliveries;
    // Day index within the period; orderDay and PendingReceipt::due count from it.
    int m_day = 0;
    qint64 m_bills = 0;
    qint64 m_openingDone = 0, m_openingTotal = 0;

    TdmBuy m_buy{m_db};
    TdmBuyOrder m_buyOrder{m_db};
    TdmBuyBack m_buyBack{m_db};
    TdmSale m_sale{m_db};
    billjson::Options m_pickOptions, m_orderOptions, m_buyBackOptions, m_salePickOptions, m_saleBackOptions;
};

// The tables fingerprint() counts, which become the summary's counts.
const QStringList& businessTables()
{
    static const QStringList v = {
        QStringLiteral("TF_Pdt"),          QStringLiteral("TF_PdtUnit"),        QStringLiteral("TF_PdtBarcode"),
        QStringLiteral("TF_PdtStockItem"), QStringLiteral("TF_PdtPriceProvider"), QStringLiteral("TF_PdtPriceClient"),
        QStringLiteral("TF_Provider"),     QStringLiteral("TF_Client"),         QStringLiteral("TF_Emp"),
        QStringLiteral("TF_Store"),        QStringLiteral("TDT_PdtCls"),        QStringLiteral("TDT_Area"),
        QStringLiteral("TDT_Dept"),        QStringLiteral("TS_Oper"),           QStringLiteral("T_Buy_Order"),
        QStringLiteral("T_Buy_OrderItem"), QStringLiteral("T_Buy_Pick"),        QStringLiteral("T_Buy_PickItem"),
        QStringLiteral("T_Buy_Back"),      QStringLiteral("T_Buy_BackItem"),    QStringLiteral("T_Sale_Order"),
        QStringLiteral("T_Sale_OrderItem"), QStringLiteral("T_Sale_Pick"),      QStringLiteral("T_Sale_PickItem"),
        QStringLiteral("T_Sale_Back"),     QStringLiteral("T_Sale_BackItem"),   QStringLiteral("T_Sale_Pos"),
        QStringLiteral("T_Sale_PosItem"),  QStringLiteral("TF_License"),
    };
    return v;
}

} // namespace

// True only when none of the listed tables has a row, no class has a parent code, and no operator
// besides the administrator exists.
bool isEmptyBooks(const QSqlDatabase& db)
{
    static const QStringList tables = {
        QStringLiteral("TF_Pdt"),      QStringLiteral("TF_PdtStockItem"), QStringLiteral("TF_Provider"),
        QStringLiteral("TF_Client"),   QStringLiteral("TF_Emp"),          QStringLiteral("TF_Store"),
        QStringLiteral("TDT_Area"),    QStringLiteral("TDT_Dept"),        QStringLiteral("T_Buy_Order"),
        QStringLiteral("T_Buy_Pick"),  QStringLiteral("T_Buy_Back"),      QStringLiteral("T_Sale_Order"),
        QStringLiteral("T_Sale_Pick"), QStringLiteral("T_Sale_Back"),     QStringLiteral("T_Sale_Pos"),
        QStringLiteral("T_Store_In"),  QStringLiteral("T_Store_Out"),
    };
    for (const QString& t : tables)
        if (sql::hasRows(db, QStringLiteral("SELECT ID FROM %1").arg(t)))
            return false;
    // Classes below the four the database starts with, and operators besides the administrator.
    return !sql::hasRows(db, QStringLiteral("SELECT ID FROM TDT_PdtCls WHERE ParentNo<>''"))
        && !sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Oper WHERE OperAcc<>?"), {kAdminAcc});
}

Summary generate(const QSqlDatabase& db, const Options& options, const Progress& progress)
{
    QElapsedTimer timer;
    timer.start();
    // The emptiness check comes before the scale check.
    if (!isEmptyBooks(db))
        throw BusinessError(kNotEmptyMsg);
    if (options.drugs < 1 || options.days < 0 || options.salesPerDay < 0)
        throw BusinessError(QStringLiteral("演示数据的规模不正确!"));
    // A run reads its own growing tables over and over inside one transaction: keep them in
    // memory rather than re-reading pages (SQLite's default cache is 2 MB).
    const bool sqlite = Dialect::of(db).engine() == schema::Engine::SQLite;
    // Only SQLite's cache size is saved and changed. For other engines cache stays invalid and
    // nothing is restored.
    QVariant cache;
    if (sqlite) {
        cache = sql::scalar(db, QStringLiteral("PRAGMA cache_size"));
        // A negative cache_size is in KiB: 262144 KiB is 256 MiB.
        sql::exec(db, QStringLiteral("PRAGMA cache_size=-262144"));
    }
    // Puts the saved cache size back when generate() returns or throws.
    struct RestoreCache {
        QSqlDatabase db;
        QVariant size;
        ~RestoreCache()
        {
            if (size.isValid())
                QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size=%1").arg(size.toLongLong()));
        }
    } restore{db, cache};
    Generator g(db, options, progress);
    Summary s = g.run();
    // Runs after the transaction has committed, so the statistics describe the full books.
    sql::optimizeStatistics(db);   // the books went from empty to full: fresh statistics
    s.seconds = double(timer.elapsed()) / 1000.0;
    return s;
}

QJsonObject fingerprint(const QSqlDatabase& db)
{
    QJsonObject counts;
    // One COUNT(*) per table.
    for (const QString& t : businessTables())
        counts.insert(t, sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toLongLong());
    QJsonObject sums;
    auto sum = [&](const QString& name, const QString& text) {
        const double v = sql::scalar(db, text).toDouble();
        // Sums are written as text with four decimals; an empty table's NULL sum becomes 0.0000.
        sums.insert(name, QString::number(v, 'f', 4));
    };
    sum(QStringLiteral("stock.Quantity"), QStringLiteral("SELECT SUM(Quantity) FROM TF_PdtStockItem"));
    sum(QStringLiteral("drugs.Quantity"), QStringLiteral("SELECT SUM(Quantity) FROM TF_Pdt"));
    sum(QStringLiteral("drugs.Amount"), QStringLiteral("SELECT SUM(Amount) FROM TF_Pdt"));
    sum(QStringLiteral("drugs.SalePrice1"), QStringLiteral("SELECT SUM(SalePrice1) FROM TF_Pdt"));
    // Bill amounts as quantity × price × rate / 100, one sum per kind of bill row.
    for (const QString& t : {QStringLiteral("T_Buy_PickItem"), QStringLiteral("T_Buy_BackItem"), QStringLiteral("T_Sale_PickItem"),
                             QStringLiteral("T_Sale_BackItem"), QStringLiteral("T_Sale_PosItem")})
        sum(t + QStringLiteral(".Amount"), QStringLiteral("SELECT SUM(Quantity*Price*Agio/100) FROM %1").arg(t));
    sum(QStringLiteral("T_Sale_PosItem.Cost"), QStringLiteral("SELECT SUM(Quantity*Cost) FROM T_Sale_PosItem"));
    return {{QStringLiteral("counts"), counts}, {QStringLiteral("sums"), sums}};
}

} // namespace demo
