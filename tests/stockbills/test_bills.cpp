// The stock bills through their sessions, as the windows and medictl run them: the worked
// examples of each bill on both engines, the rules of rows and headers, and the faults mended
// (a drug and batch counted twice, a transferred batch without its dates).

#include "stock/bills/uPublic_FuncStore.h"
#include "tests/stockbills/StoreFixture.h"

using namespace medi::test;
using R = BillAudit::Result;

// Gives TEST_P a suite name; the MEDI_INSTANTIATE_DB_TEST line at the end instantiates it.
class StoreBills : public StoreBillTest {};

TEST_P(StoreBills, StockInOfTenAtThreePostsAndWithdrawsKeepingBarcodeAndDates)
{
    Bill b = newBill(StoreBill::In);
    b.add(QStringLiteral("a01"), 10, QStringLiteral("L1"), 3);
    // These set fields on the row add just posted, which stays current, and the post below commits
    // them. The two dates are typed in different spellings, and lotDates later shows both stored
    // as eight digits.
    ASSERT_TRUE(b.items().setValue(QStringLiteral("ManuDate"), QStringLiteral("2025-01-02")));
    ASSERT_TRUE(b.items().setValue(QStringLiteral("AbateDate"), QStringLiteral("20271231")));
    ASSERT_TRUE(b.items().setValue(QStringLiteral("Barcode"), QStringLiteral("6901234")));
    b.items().post();
    // The drug typed in another case is stored as the catalogue spells it, with its unit.
    EXPECT_EQ(b.items().value(QStringLiteral("PdtNo")).toString(), QStringLiteral("A01"));
    EXPECT_EQ(b.items().value(QStringLiteral("UnitName")).toString(), QStringLiteral("盒"));
    // Amt is quantity times price: 10 × 3 = 30.
    EXPECT_DOUBLE_EQ(b.items().value(QStringLiteral("Amt")).toDouble(), 30);
    ASSERT_TRUE(b.save());
    EXPECT_TRUE(b.billNo().startsWith(QStringLiteral("RK")));
    EXPECT_EQ(lot("01", "A01", "L1"), 0);   // saving moves nothing

    ASSERT_EQ(b.audit(), R::Done);
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 10);
    // Cost is amount over quantity: 30 / 10 = 3.
    EXPECT_EQ(totals("A01"), QStringLiteral("10 30.0000 3.0000"));
    EXPECT_EQ(lotDates("01", "A01", "L1"), QStringLiteral("20250102/20271231"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT BatchNo FROM TF_PdtBarcode WHERE Barcode='6901234'")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(sink.texts(), QStringList());   // 10 is under the upper limit of 100

    ASSERT_EQ(b.audit(), R::Done);   // withdrawn
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 0);
    // Withdrawing takes the quantity and the value back to zero, but the lot's dates and the
    // barcode row stay in place.
    EXPECT_EQ(totals("A01"), QStringLiteral("0 0.0000 0.0000"));
    EXPECT_EQ(lotDates("01", "A01", "L1"), QStringLiteral("20250102/20271231"));
    EXPECT_TRUE(scalar(db(), QStringLiteral("SELECT ID FROM TF_PdtBarcode WHERE Barcode='6901234'")).isValid());
    EXPECT_EQ(problems(), QStringList());
}

TEST_P(StoreBills, PriceIsTheCostOfTheRowsUnitAndBatchTakesItsDatesFromTheStore)
{
    // The cost of 12.5 is per box, the drug's own unit. The L7 row is the only stock row, so L8
    // has none.
    execOk(db(), QStringLiteral("UPDATE TF_Pdt SET Cost=12.5, Quantity=0 WHERE PdtNo='A01'"));
    execOk(db(), QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, ManuDate, AbateDate) VALUES ('01','A01','L7','20240101','20260101')"));
    // The price and date lookups behave the same way in a stock-in, a stock-out and a transfer.
    for (StoreBill kind : {StoreBill::In, StoreBill::Out, StoreBill::Shift}) {
        Bill b = newBill(kind);
        b.add(QStringLiteral("A01"), 1);
        EXPECT_EQ(m(b.items().value(QStringLiteral("Price")).toString().toLatin1()), m("12.5"));
        ASSERT_TRUE(b.items().setValue(QStringLiteral("UnitName"), QStringLiteral("片")));
        // With Rate 10, a tablet costs 12.5 / 10 = 1.25.
        EXPECT_EQ(m(b.items().value(QStringLiteral("Price")).toString().toLatin1()), m("1.25"));
        ASSERT_TRUE(b.items().setValue(QStringLiteral("BatchNo"), QStringLiteral("L7")));
        EXPECT_EQ(b.items().value(QStringLiteral("AbateDate")).toString(), QStringLiteral("20260101"));
        // A batch without a stock row in the store clears the dates.
        ASSERT_TRUE(b.items().setValue(QStringLiteral("BatchNo"), QStringLiteral("L8")));
        EXPECT_EQ(b.items().value(QStringLiteral("ManuDate")).toString(), QString());
        b.add(QStringLiteral("B02"), 1);   // no cost
        // B02 has no Cost, which the price shows as 0.
        EXPECT_DOUBLE_EQ(b.items().value(QStringLiteral("Price")).toDouble(), 0);
    }
}

TEST_P(StoreBills, HeaderAndRowRulesSayEveryFailingRule)
{
    struct Case {
        StoreBill kind;
        std::function<void(Bill&)> fill;
        QStringList messages;
    };
    // Every failing rule is reported, not just the first one. The first case breaks the employee
    // and store rules and gets three lines, with the employee first. An unknown drug number such
    // as ZZ is reported by the name rule.
    const QList<Case> cases = {
        {StoreBill::In, [](Bill& b) { b.head().setValue(QStringLiteral("StoreNo"), QString()); b.head().setValue(QStringLiteral("EmpNo"), QString()); },
         {QStringLiteral("经办人不能为空!"), QStringLiteral("仓库不能为空!"), QStringLiteral("仓库不存在!")}},
        {StoreBill::Out, [](Bill& b) { b.head().setValue(QStringLiteral("BillDate"), QVariant()); },
         {QStringLiteral("出库日期不能为空!")}},
        {StoreBill::Shift, [](Bill& b) { b.head().setValue(QStringLiteral("StoreNo_In"), QString()); },
         {QStringLiteral("调入仓库不能为空!"), QStringLiteral("仓库不存在!")}},
        {StoreBill::In, [](Bill& b) { b.add(QStringLiteral("A01"), 0); }, {QStringLiteral("数量必须大于零!")}},
        {StoreBill::Out, [](Bill& b) { b.add(QStringLiteral("ZZ"), 1); }, {QStringLiteral("药品名称不能为空!")}},
        {StoreBill::Check, [](Bill& b) { b.add(QStringLiteral("A01"), -1); }, {QStringLiteral("数量不能少于零!")}},
    };
    for (const Case& c : cases) {
        Bill b = newBill(c.kind);
        c.fill(b);
        // Clearing after fill keeps any message raised while filling out of the comparison. The
        // save's rule texts come as the last message, one rule per line.
        sink.clear();
        EXPECT_FALSE(b.save());
        ASSERT_FALSE(sink.texts().isEmpty());
        EXPECT_EQ(sink.texts().last().split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.messages);
    }
    // Price 0 saves; a count of 0 saves; a bill without rows saves.
    Bill in = newBill(StoreBill::In);
    in.add(QStringLiteral("B02"), 1, QString(), 0);
    EXPECT_TRUE(in.save());
    Bill check = newBill(StoreBill::Check);
    // Unlike the cases above, a quantity of 0 is refused in a stock-in but accepted in a count;
    // only a negative count is refused.
    check.add(QStringLiteral("A01"), 0);
    EXPECT_TRUE(check.save());
    EXPECT_TRUE(newBill(StoreBill::Out).save());
}

TEST_P(StoreBills, StockOutOverStockWarnsOfShortageThenOfTheLowerLimit)
{
    // 3 in at 6, then 5 out of batch L1, leaves L1 at 3 - 5 = -2, and the out is still approved.
    approved(StoreBill::In, [](Bill& b) { b.add(QStringLiteral("A01"), 3, QStringLiteral("L1"), 6); });
    sink.clear();
    approved(StoreBill::Out, [](Bill& b) { b.add(QStringLiteral("A01"), 5, QStringLiteral("L1")); });
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), -2);
    // There are two warnings: the batch's shortage first, then the drug's, because -2 is under its
    // lower limit of 5.
    ASSERT_EQ(sink.texts().size(), 2) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(sink.texts()[0], QStringLiteral("A01(阿莫西林胶囊.0.25g*24批号L1)\r\n库存不足！"));
    EXPECT_EQ(sink.texts()[1], QStringLiteral("A01(阿莫西林胶囊.0.25g*24)\r\n库存已低于库存下限！"));
    // Negative stock alone raises no data check problem.
    EXPECT_EQ(problems(), QStringList());
}

TEST_P(StoreBills, StockOutAtAnotherPriceThanCostMovesTheAverageCost)
{
    approved(StoreBill::In, [](Bill& b) { b.add(QStringLiteral("B02"), 10, QString(), 6); });
    const QString out = approved(StoreBill::Out, [](Bill& b) { b.add(QStringLiteral("B02"), 5, QString(), 8); });
    // 10 in at 6 gives an amount of 60. The out is valued at its own price of 8, so the amount
    // becomes 60 - 5 × 8 = 20 over the 5 left, and the cost becomes 20 / 5 = 4.
    EXPECT_EQ(totals("B02"), QStringLiteral("5 20.0000 4.0000"));
    Bill o = open(StoreBill::Out, out);
    // Auditing an approved bill withdraws it, restoring 10, 60 and a cost of 6.
    ASSERT_EQ(o.audit(), R::Done);
    EXPECT_EQ(totals("B02"), QStringLiteral("10 60.0000 6.0000"));
}

TEST_P(StoreBills, CountPostsItsStoredDifferenceAgainstAStaleBookQuantity)
{
    approved(StoreBill::In, [](Bill& b) { b.add(QStringLiteral("B02"), 10, QString(), 2); });
    Bill c = newBill(StoreBill::Check);
    c.add(QStringLiteral("B02"), 8);
    // Adding the row reads the book quantity (10) and the cost (2) at that moment. CheckQty is
    // counted minus book, 8 - 10 = -2, and Amt is -2 × 2 = -4.
    EXPECT_DOUBLE_EQ(c.items().value(QStringLiteral("StockQty")).toDouble(), 10);
    EXPECT_EQ(m(c.items().value(QStringLiteral("Price")).toString().toLatin1()), m("2"));
    EXPECT_DOUBLE_EQ(c.items().value(QStringLiteral("CheckQty")).toDouble(), -2);
    EXPECT_DOUBLE_EQ(c.items().value(QStringLiteral("Amt")).toDouble(), -4);
    ASSERT_TRUE(c.save());
    // A stock-out after the book quantity was taken is not this bill's.
    approved(StoreBill::Out, [](Bill& b) { b.add(QStringLiteral("B02"), 1); });
    // The approval posts the stored -2 against the 9 left after the out. That gives 7 rather than
    // the counted 8, and an amount of 20 - 2 - 4 = 14 at a cost of 2.
    ASSERT_EQ(c.audit(), R::Done);
    EXPECT_DOUBLE_EQ(lot("01", "B02"), 7);
    EXPECT_EQ(totals("B02"), QStringLiteral("7 14.0000 2.0000"));
    EXPECT_EQ(sink.texts(), QStringList());   // the count warns of nothing
    // Withdrawing reverses the same -2, so 7 goes back to 9.
    ASSERT_EQ(c.audit(), R::Done);
    EXPECT_DOUBLE_EQ(lot("01", "B02"), 9);
    EXPECT_EQ(problems(), QStringList());
}

TEST_P(StoreBills, TheSameDrugAndBatchCountedOnTwoRowsIsRefused)
{
    approved(StoreBill::In, [](Bill& b) { b.add(QStringLiteral("A01"), 10, QStringLiteral("L1"), 1); });
    Bill c = newBill(StoreBill::Check);
    c.add(QStringLiteral("A01"), 5, QStringLiteral("L1"));
    c.add(QStringLiteral("B02"), 0);
    // a01 is the same drug as A01, so rows one and three clash even with the B02 row between them.
    c.add(QStringLiteral("a01"), 3, QStringLiteral("L1"));
    sink.clear();
    EXPECT_FALSE(c.save());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("药品A01批号L1在盘点单中有多行,同一药品同一批号只能盘点一行!")});
    // Another batch of the drug is another stock row.
    ASSERT_TRUE(c.items().setValue(QStringLiteral("BatchNo"), QStringLiteral("L2")));
    EXPECT_TRUE(c.save());

    // Rows written by any other path are refused by the approval, which posts nothing.
    execOk(db(), QStringLiteral("UPDATE T_Store_CheckItem SET BatchNo='L1' WHERE BillNo=?"), {c.billNo()});
    Bill again = open(StoreBill::Check, c.billNo());
    sink.clear();
    EXPECT_EQ(again.audit(), R::Conflict);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("药品A01批号L1在盘点单中有多行,同一药品同一批号只能盘点一行!")});
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 10);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT IsAudit FROM T_Store_Check WHERE BillNo=?"), {c.billNo()}).toInt(), 0);
}

TEST_P(StoreBills, AutomaticCountListsTheStoresNonZeroStockAndReplacesTheRows)
{
    approved(StoreBill::In, [](Bill& b) {
        b.add(QStringLiteral("A01"), 10, QStringLiteral("L1"), 2);
        b.add(QStringLiteral("B02"), 4, QString(), 1);
    });
    approved(StoreBill::Out, [](Bill& b) {
        // L2 was never stocked, so this leaves A01/L2 at -3, and B02 goes to 4 - 4 = 0.
        b.add(QStringLiteral("A01"), 3, QStringLiteral("L2"));   // -3: listed
        b.add(QStringLiteral("B02"), 4);                         // 0: left out
    });
    // Moves one box of L1 to store 02, leaving 9 in store 01. Store 02's stock is not part of a
    // count of store 01.
    approved(StoreBill::Shift, [](Bill& b) { b.add(QStringLiteral("A01"), 1, QStringLiteral("L1")); });   // other store
    Bill c = newBill(StoreBill::Check);
    // The automatic count replaces this typed row rather than keeping it alongside.
    c.add(QStringLiteral("B02"), 1);
    ASSERT_EQ(c.dm->autoCount(*c.s), TdmStore::AutoCount::Done);
    // Each row is given as drug/batch, book quantity, counted quantity and unit.
    auto rows = [&] {
        QStringList out;
        for (int r = 0; r < c.items().count(); ++r)
            out << QStringLiteral("%1/%2 %3 %4 %5").arg(c.items().value(r, QStringLiteral("PdtNo")).toString(),
                                                       c.items().value(r, QStringLiteral("BatchNo")).toString(),
                                                       QString::number(c.items().value(r, QStringLiteral("StockQty")).toDouble()),
                                                       QString::number(c.items().value(r, QStringLiteral("Quantity")).toDouble()),
                                                       c.items().value(r, QStringLiteral("UnitName")).toString());
        return out;
    };
    // Only the non-zero stock of store 01 is listed. Each count starts at the book quantity, in
    // the drug's own unit, box.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("A01/L1 9 9 盒"), QStringLiteral("A01/L2 -3 -3 盒")}));
    // autoCount saves the bill itself: nothing is pending and two rows are stored.
    EXPECT_FALSE(c.s->ds().hasPendingChanges());
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Store_CheckItem WHERE BillNo=?"), {c.billNo()}).toInt(), 2);

    // Typed counts are discarded by running it again, for one drug. (Negative stock is listed as
    // it stands, but a count is never below 0: the bill saves once it is counted.)
    ASSERT_TRUE(c.items().setValue(QStringLiteral("Quantity"), 8));
    c.items().post();
    ASSERT_TRUE(c.items().moveTo(1));
    ASSERT_TRUE(c.items().setValue(QStringLiteral("Quantity"), 0));
    c.items().post();
    // With a drug given, the A01 rows are rebuilt from stock, dropping the typed 8 and 0.
    ASSERT_EQ(c.dm->autoCount(*c.s, QStringLiteral("A01")), TdmStore::AutoCount::Done) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("A01/L1 9 9 盒"), QStringLiteral("A01/L2 -3 -3 盒")}));
    ASSERT_EQ(c.dm->autoCount(*c.s, QStringLiteral("B02")), TdmStore::AutoCount::Done);
    // B02 has no non-zero stock, so counting B02 alone leaves the bill without rows, and the A01
    // rows are gone too.
    EXPECT_EQ(rows(), QStringList());

    // An approved bill is never refilled.
    ASSERT_EQ(c.dm->autoCount(*c.s), TdmStore::AutoCount::Done);
    ASSERT_EQ(c.audit(), R::Done);
    EXPECT_EQ(c.dm->autoCount(*c.s), TdmStore::AutoCount::NotEditable);
    EXPECT_EQ(problems(), QStringList());
}

TEST_P(StoreBills, AutomaticCountRefusesWithoutStoreUnsavableOrMeanwhileApprovedBills)
{
    approved(StoreBill::In, [](Bill& b) { b.add(QStringLiteral("B02"), 4, QString(), 1); });
    Bill noStore = newBill(StoreBill::Check);
    noStore.head().setValue(QStringLiteral("StoreNo"), QString());
    sink.clear();
    EXPECT_EQ(noStore.dm->autoCount(*noStore.s), TdmStore::AutoCount::NoStore);
    EXPECT_EQ(sink.entries.size(), 1);
    EXPECT_EQ(sink.entries.value(0).text, QStringLiteral("您没有选择仓库，不能做此操作！"));
    EXPECT_EQ(sink.entries.value(0).caption, QStringLiteral("提示"));

    Bill noEmp = newBill(StoreBill::Check);
    noEmp.head().setValue(QStringLiteral("EmpNo"), QString());
    sink.clear();
    // autoCount saves the bill first. With the employee cleared that save fails, the rule's
    // message is given, and no count rows are written.
    EXPECT_EQ(noEmp.dm->autoCount(*noEmp.s), TdmStore::AutoCount::SaveFailed);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("经办人不能为空!")});
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Store_CheckItem")).toInt(), 0);

    // Shown unapproved here, approved meanwhile by another workstation: its rows stay.
    Bill c = newBill(StoreBill::Check);
    c.add(QStringLiteral("B02"), 3);
    ASSERT_TRUE(c.save());
    // A second TdmStore on the same database stands for the other workstation.
    Bill other = open(StoreBill::Check, c.billNo());
    ASSERT_EQ(other.audit(), R::Done);
    sink.clear();
    // c's session still shows the bill unapproved, but autoCount finds it approved in the
    // database, refuses with Failed and keeps the stored quantity of 3.
    EXPECT_EQ(c.dm->autoCount(*c.s), TdmStore::AutoCount::Failed);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("盘点时其它用户正在使用数据！")});
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Quantity FROM T_Store_CheckItem WHERE BillNo=?"), {c.billNo()}).toDouble(), 3);
    EXPECT_TRUE(c.s->isAudited());   // shows the bill as it is stored now
}

TEST_P(StoreBills, ATypedCountNumberWithQuotesTouchesOnlyItsOwnRows)
{
    approved(StoreBill::In, [](Bill& b) { b.add(QStringLiteral("B02"), 4, QString(), 1); });
    // These bill numbers contain single quotes, one of them shaped like an SQL condition, and each
    // is stored as typed.
    const QStringList numbers{QStringLiteral("PD'1"), QStringLiteral("X' OR '1'='1"), QStringLiteral("PD2")};
    for (const QString& no : numbers) {
        Bill c = newBill(StoreBill::Check);
        ASSERT_TRUE(c.head().setValue(QStringLiteral("BillNo"), no));
        c.add(QStringLiteral("A01"), 1);
        ASSERT_TRUE(c.save()) << no.toStdString();
        EXPECT_EQ(c.billNo(), no);
    }
    // Only B02 has stock in store 01, so each of the first two bills gets exactly one B02 row. PD2
    // keeps its A01 row, and the three bills hold three rows in all.
    for (const QString& no : numbers.mid(0, 2)) {
        Bill c = open(StoreBill::Check, no);
        ASSERT_EQ(c.dm->autoCount(*c.s), TdmStore::AutoCount::Done) << no.toStdString();
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PdtNo FROM T_Store_CheckItem WHERE BillNo=?"), {no}).toString(), QStringLiteral("B02"));
    }
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT PdtNo FROM T_Store_CheckItem WHERE BillNo='PD2'")).toString(), QStringLiteral("A01"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T_Store_CheckItem")).toInt(), 3);
}

TEST_P(StoreBills, TransferMovesABatchBetweenStoresWithItsDatesAndTotalsUnchanged)
{
    approved(StoreBill::In, [](Bill& b) {
        // 10 boxes at 20 give an amount of 200 and a cost of 20.
        b.add(QStringLiteral("A01"), 10, QStringLiteral("L1"), 20);
        b.items().setValue(QStringLiteral("ManuDate"), QStringLiteral("20250301"));
        b.items().setValue(QStringLiteral("AbateDate"), QStringLiteral("20270228"));
        b.items().post();
    });
    const QString before = totals("A01");
    EXPECT_EQ(before, QStringLiteral("10 200.0000 20.0000"));
    Bill t = newBill(StoreBill::Shift);
    // The issuing store comes from the operator's store, 01.
    EXPECT_EQ(t.head().value(QStringLiteral("StoreNo_Out")).toString(), QStringLiteral("01"));
    // 5 tablets at Rate 10 make 0.5 box, and the row's price is the cost per tablet, 20 / 10 = 2.
    t.add(QStringLiteral("A01"), 5, QStringLiteral("L1"), QVariant(), QStringLiteral("片"));   // half a box
    EXPECT_EQ(t.items().value(QStringLiteral("AbateDate")).toString(), QStringLiteral("20270228"));
    EXPECT_EQ(m(t.items().value(QStringLiteral("Price")).toString().toLatin1()), m("2"));
    ASSERT_TRUE(t.save());
    ASSERT_EQ(t.audit(), R::Done);
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 9.5);
    EXPECT_DOUBLE_EQ(lot("02", "A01", "L1"), 0.5);
    // A transfer only moves stock between stores, so the drug's quantity, amount and cost stay as
    // they were.
    EXPECT_EQ(totals("A01"), before);
    // The batch arrives with its dates, so the expiry lists and the first-expiring choice see it.
    EXPECT_EQ(lotDates("02", "A01", "L1"), QStringLiteral("20250301/20270228"));
    EXPECT_EQ(sink.texts(), QStringList());
    ASSERT_EQ(t.audit(), R::Done);
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 10);
    EXPECT_DOUBLE_EQ(lot("02", "A01", "L1"), 0);
    EXPECT_EQ(totals("A01"), before);
    EXPECT_EQ(problems(), QStringList());

    // Dates the receiving row has are its own; a transfer into the same store changes nothing.
    execOk(db(), QStringLiteral("UPDATE TF_PdtStockItem SET ManuDate='20240101', AbateDate='20260101' WHERE StoreNo='02'"));
    // Store 02 already holds L1 with its own dates, which the arriving box does not overwrite.
    Bill t2 = newBill(StoreBill::Shift);
    t2.add(QStringLiteral("A01"), 1, QStringLiteral("L1"));
    ASSERT_TRUE(t2.save());
    ASSERT_EQ(t2.audit(), R::Done);
    EXPECT_EQ(lotDates("02", "A01", "L1"), QStringLiteral("20240101/20260101"));
    Bill same = newBill(StoreBill::Shift);
    same.head().setValue(QStringLiteral("StoreNo_In"), QStringLiteral("01"));
    // This moves out of and into store 01, so the lot stays at 10 - 1 = 9.
    same.add(QStringLiteral("A01"), 20, QStringLiteral("L1"));
    ASSERT_TRUE(same.save());
    ASSERT_EQ(same.audit(), R::Done);
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), 9);
    // More than the issuing store holds goes negative without a warning.
    Bill over = newBill(StoreBill::Shift);
    over.add(QStringLiteral("A01"), 50, QStringLiteral("L1"));
    ASSERT_TRUE(over.save());
    ASSERT_EQ(over.audit(), R::Done);
    // 9 - 50 = -41, with no shortage warning, unlike a stock-out.
    EXPECT_DOUBLE_EQ(lot("01", "A01", "L1"), -41);
    EXPECT_EQ(sink.texts(), QStringList());
    EXPECT_EQ(totals("A01"), before);
    EXPECT_EQ(problems(), QStringList());
}

TEST_P(StoreBills, FindersListABillOnceAndFindItByItsDrugOrIssuingStoreName)
{
    approved(StoreBill::Shift, [](Bill& b) {
        b.add(QStringLiteral("A01"), 1);
        b.add(QStringLiteral("B02"), 1);
    });
    // One text matches the bill's issuing store and the other a drug on one of its two rows.
    // Either way the bill is listed once, not once per row.
    for (const QString& text : {QStringLiteral("一号库"), QStringLiteral("板蓝根")}) {
        SearchSession s(SearchSession::Mode::Advanced, FindStoreShift(), db());
        s.open(QString());
        s.setText(text);
        ASSERT_TRUE(s.search()) << text.toStdString();
        EXPECT_EQ(s.rows().rowCount(), 1);
    }
}

MEDI_INSTANTIATE_DB_TEST(StoreBills);
