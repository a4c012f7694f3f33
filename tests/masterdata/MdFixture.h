#pragma once
// A business database with the schema, an operator holding every right, and a recorder for
// what the system says.

#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "masterdata/udmDict.h"
#include "masterdata/udmFiles.h"
#include "tests/support/DbTest.h"

#include <QVariantMap>
#include <ostream>

// Readable failures: texts print as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << "[" << l.join(QStringLiteral(" | ")).toStdString() << "]"; }

namespace mdtest {

class MdTest : public medi::test::DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        m_rights = CurrentRights;
        CurrentRights = QString(200, QLatin1Char('1'));
    }
    void TearDown() override
    {
        CurrentRights = m_rights;
        DbEngineTest::TearDown();
    }

    int count(const QString& table, const QString& where = QString(), const QVariantList& binds = {})
    {
        return medi::test::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table
                                            + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                                  binds)
            .toInt();
    }
    void exec(const QString& text, const QVariantList& binds = {}) { medi::test::execOk(db(), text, binds); }

    // The last message shown (not a question); empty when none.
    QString lastMsg() const
    {
        for (int i = sink.entries.size() - 1; i >= 0; --i)
            if (!sink.entries[i].question)
                return sink.entries[i].text;
        return {};
    }
    int questions() const
    {
        int n = 0;
        for (const auto& e : sink.entries)
            n += e.question ? 1 : 0;
        return n;
    }

    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
    QString m_rights;
};

// One kind's record set wired to its own editing buffer, as a list window and its dialog are.
struct Editor {
    MasterData data;
    TMDataSet mds;
    Editor(md::Kind kind, const QSqlDatabase& db) : data(kind, db)
    {
        data.wire(mds);
        data.open();
    }
    RowSet& rec() { return data.master(); }
    RowSet& units() { return *data.units(); }
    QSqlDatabase db() const { return data.database(); }

    // Starts a new record with these values (the defaults of a new record stay for the rest).
    void start(const QVariantMap& values)
    {
        ASSERT_TRUE(rec().append());
        for (auto it = values.begin(); it != values.end(); ++it)
            ASSERT_TRUE(rec().setValue(it.key(), it.value())) << it.key().toStdString();
    }
    void addUnit(const QString& name, double rate)
    {
        ASSERT_TRUE(units().append());
        ASSERT_TRUE(units().setValue(QStringLiteral("UnitName"), name));
        ASSERT_TRUE(units().setValue(QStringLiteral("Rate"), rate));
        units().post();
    }
    bool save() { return mds.Save(db()); }
    bool goTo(const QString& code) { return rec().locate(data.info().key, code); }
};

} // namespace mdtest
