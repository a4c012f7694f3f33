// What the editing buffer's writes leave in the change log, on both engines: only the changed
// fields of a master record with their old and new values, a bill's header and item cache, the
// delete, and nothing at all when the save fails after its rows were written.

#include "core/ChangeLog.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/SchemaSetup.h"
#include "core/Sql.h"
#include "core/uPublic_Var.h"
#include "framework/MDataSet.h"
#include "tests/support/DbTest.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace medi::test;

class ChangeLogRows : public DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        schemasetup::ensure(db(), schema::Store::Dat);
        m_oper = CurrentOperAcc;
        CurrentOperAcc = QStringLiteral("采购员");
    }
    void TearDown() override
    {
        CurrentOperAcc = m_oper;
        DbEngineTest::TearDown();
    }
    struct LogRow {
        QString action, table, key;
        QJsonObject changes;
    };
    QList<LogRow> log()
    {
        QList<LogRow> out;
        for (const QVariantMap& r : sql::rows(db(), QStringLiteral("SELECT Action, TableName, KeyValue, Changes FROM TS_ChangeLog ORDER BY ID")))
            out << LogRow{sql::value(r, QStringLiteral("Action")).toString(), sql::value(r, QStringLiteral("TableName")).toString(),
                          sql::value(r, QStringLiteral("KeyValue")).toString(),
                          QJsonDocument::fromJson(sql::value(r, QStringLiteral("Changes")).toString().toUtf8()).object()};
        return out;
    }
    RecordingSink sink;
    ScopedMessageSink scoped{&sink};
    QString m_oper;
};

// A price change names the drug by its code and holds exactly the changed prices, old and new; a
// save that fails after the rows were written leaves neither the change nor its row.
TEST_P(ChangeLogRows, PriceChangeLogsOnlyTheChangedFieldsAndAFailedSaveLogsNothing)
{
    execOk(db(), QStringLiteral("INSERT INTO TF_Pdt (PdtNo, PdtName, UnitName, SalePrice1, SalePrice2, BuyPrice)"
                                " VALUES ('A01', '阿莫西林胶囊', '盒', 12.5, 11, 8)"));
    RowSet pdt(QStringLiteral("TF_Pdt"), RowSet::Mode::Immediate);
    TMDataSet ds;
    ds.MasterDataSource = &pdt;
    pdt.open(db());
    ASSERT_EQ(pdt.count(), 1);

    bool failCommit = true;
    ds.BeforeCommit = [&](TMDataSet&) {
        if (failCommit)
            throw DbError(QStringLiteral("disk full"));
    };
    ASSERT_TRUE(pdt.setValue(QStringLiteral("SalePrice1"), 13.8));
    ASSERT_TRUE(pdt.setValue(QStringLiteral("SalePrice2"), 11));   // the same value: no change
    EXPECT_FALSE(ds.Save(db()));
    EXPECT_TRUE(log().isEmpty());
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("SELECT SalePrice1 FROM TF_Pdt")).toDouble(), 12.5);

    failCommit = false;
    ASSERT_TRUE(ds.Save(db()));
    QList<LogRow> rows = log();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].action, QStringLiteral("保存"));
    EXPECT_EQ(rows[0].table, QStringLiteral("TF_Pdt"));
    EXPECT_EQ(rows[0].key, QStringLiteral("A01"));
    EXPECT_EQ(rows[0].changes.keys(), QStringList{QStringLiteral("SalePrice1")});
    const QJsonArray price = rows[0].changes.value(QStringLiteral("SalePrice1")).toArray();
    EXPECT_DOUBLE_EQ(price.at(0).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(price.at(1).toDouble(), 13.8);

    // Nothing changed: nothing written, nothing logged.
    ASSERT_TRUE(pdt.setValue(QStringLiteral("SalePrice1"), 13.8));
    ASSERT_TRUE(ds.Save(db()));
    EXPECT_EQ(log().size(), 1);

    ASSERT_TRUE(ds.Delete(db()));
    rows = log();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].action, QStringLiteral("删除"));
    EXPECT_EQ(rows[1].key, QStringLiteral("A01"));
    EXPECT_EQ(rows[1].changes.value(QStringLiteral("PdtName")).toArray(), (QJsonArray{QStringLiteral("阿莫西林胶囊"), QJsonValue::Null}));
    EXPECT_TRUE(changelog::verify(db()).intact());
}

// A bill's save logs its header and its item cache, each by the bill number: new rows whole,
// changed rows by their changed fields and ID, deleted rows with what they held.
TEST_P(ChangeLogRows, BillSaveLogsHeaderAndItemCacheByBillNumber)
{
    RowSet head(QStringLiteral("T_Store_In"), RowSet::Mode::Immediate);
    RowSet items(QStringLiteral("T_Store_InItem"), RowSet::Mode::Batch);
    TMDataSet ds;
    ds.link(&head, QStringLiteral("BillNo"), &items, QStringLiteral("BillNo"));
    head.open(db());
    items.open(db());
    ASSERT_TRUE(head.append());
    head.setValue(QStringLiteral("BillNo"), QStringLiteral("RK0001"));
    head.setValue(QStringLiteral("StoreNo"), QStringLiteral("01"));
    for (const auto& [pdt, qty] : {std::pair{"A", 2}, std::pair{"B", 3}}) {
        ASSERT_TRUE(items.append());
        items.setValue(QStringLiteral("PdtNo"), QString::fromLatin1(pdt));
        items.setValue(QStringLiteral("Quantity"), qty);
        items.post();
    }
    ASSERT_TRUE(ds.Save(db()));
    QList<LogRow> rows = log();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].table, QStringLiteral("T_Store_In"));
    EXPECT_EQ(rows[0].key, QStringLiteral("RK0001"));
    EXPECT_EQ(rows[0].changes.value(QStringLiteral("StoreNo")).toArray(), (QJsonArray{QJsonValue::Null, QStringLiteral("01")}));
    EXPECT_EQ(rows[1].table, QStringLiteral("T_Store_InItem"));
    EXPECT_EQ(rows[1].key, QStringLiteral("RK0001"));
    EXPECT_EQ(rows[1].changes.value(QStringLiteral("added")).toArray().size(), 2);

    // One row changed, the other deleted.
    items.moveTo(0);
    ASSERT_TRUE(items.setValue(QStringLiteral("Quantity"), 5));
    items.post();
    items.moveTo(1);
    ASSERT_TRUE(items.deleteCurrent());
    ASSERT_TRUE(ds.Save(db()));
    rows = log();
    ASSERT_EQ(rows.size(), 3);   // the header did not change
    const QJsonObject c = rows[2].changes;
    EXPECT_EQ(rows[2].action, QStringLiteral("保存"));
    const QJsonObject changed = c.value(QStringLiteral("changed")).toArray().at(0).toObject();
    EXPECT_EQ(changed.value(QStringLiteral("Quantity")).toArray(), (QJsonArray{2, 5}));
    EXPECT_TRUE(changed.contains(QStringLiteral("ID")));
    EXPECT_EQ(changed.size(), 2);
    const QJsonObject deleted = c.value(QStringLiteral("deleted")).toArray().at(0).toObject();
    EXPECT_EQ(deleted.value(QStringLiteral("PdtNo")).toArray(), (QJsonArray{QStringLiteral("B"), QJsonValue::Null}));
    EXPECT_FALSE(c.contains(QStringLiteral("added")));
    EXPECT_TRUE(changelog::verify(db()).intact());
}

MEDI_INSTANTIATE_DB_TEST(ChangeLogRows);
