#include "stock/uPublic_Stock.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "schema/LineAmount.h"
#include "schema/SchemaDef.h"

#include <QDate>

namespace stock {

namespace {

thread_local quint64 t_statements = 0;

// A bound value in a statement being written.
struct Bind {
    QVariant value;
};

// A statement being written together with its bound values, in the order of their "?".
struct Stmt {
    QString text;
    QVariantList binds;
    Stmt& operator<<(const QString& s)
    {
        text += s;
        return *this;
    }
    Stmt& operator<<(const Bind& b)
    {
        text += QLatin1Char('?');
        binds << b.value;
        return *this;
    }
    Stmt& operator<<(const Stmt& inner)
    {
        text += inner.text;
        binds += inner.binds;
        return *this;
    }
};

sql::Statement run(const QSqlDatabase& db, const Stmt& s)
{
    ++t_statements;
    return sql::Statement(db, s.text, s.binds);
}

[[noreturn]] void badSource(const QString& detail)
{
    throw DbError(QStringLiteral("SQL 错误"), QStringLiteral("stock row source: ") + detail);
}

void requireTransaction(const QSqlDatabase& db)
{
    if (!WriteTransaction::active(db))
        throw DbError(QStringLiteral("库存过账必须在写事务中进行"),
                      QStringLiteral("stock posting outside a WriteTransaction on ") + db.connectionName());
}

// The schema's spelling of a table's column; the source is refused when the column is unknown,
// so no name reaches a statement that the schema does not define.
QString column(const QString& table, const char* name)
{
    const QString c = schema::canonicalColumn(table, QString::fromLatin1(name));
    if (c.isEmpty())
        badSource(QStringLiteral("%1 has no column %2").arg(table, QString::fromLatin1(name)));
    return c;
}

QString tableName(const QString& name)
{
    const schema::Table* t = schema::findTable(name);
    if (!t || t->store != schema::Store::Dat)
        badSource(QStringLiteral("unknown table ") + name);
    return t->name;
}

// What a routine needs of the rows.
enum Need : unsigned {
    NeedStore = 1,
    NeedUnit = 2,
    NeedQty = 4,
    NeedAmount = 8,
    NeedBarcode = 16,
    NeedDates = 32,
};

// Rounding pieces. Money to four decimals, quantities to six, the same on both engines.
struct Round {
    Dialect d;
    QString money(const QString& e) const { return d.round(e, 4); }
    QString qty(const QString& e) const { return d.round(e, 6); }
};

// The bill's rows as a derived table with the column names the routines use:
// StoreNo, PdtNo, UnitName, BatchNo, Qty (row unit), Amt (money, rounded per row), Barcode,
// ManuDate, AbateDate. Only the needed columns are selected, so a table without a barcode can
// still post stock.
Stmt rowsTable(const RowSource& src, unsigned need, const Round& r)
{
    if (src.billNo.isEmpty())
        badSource(QStringLiteral("no bill number"));
    const QString item = tableName(src.itemTable);
    const QString pdt = column(item, "PdtNo");
    const QString billNo = column(item, "BillNo");

    QString header;
    QString storeCol;
    if (need & NeedStore) {
        if (!src.storeColumn.isEmpty()) {
            header = tableName(src.headerTable);
            storeCol = column(header, src.storeColumn.toLatin1().constData());
            column(header, "BillNo");
        } else if (src.storeNo.trimmed().isEmpty()) {
            badSource(QStringLiteral("neither a store column nor a store"));
        }
    }

    Stmt s;
    s << QStringLiteral("(SELECT A.%1 AS PdtNo").arg(pdt);
    s << QStringLiteral(", COALESCE(A.%1, '') AS BatchNo").arg(column(item, "BatchNo"));
    if (need & NeedStore) {
        if (!storeCol.isEmpty())
            s << QStringLiteral(", H.%1 AS StoreNo").arg(storeCol);
        else
            s << QStringLiteral(", CAST(") << Bind{src.storeNo} << QStringLiteral(" AS VARCHAR(3)) AS StoreNo");
    }
    if (need & NeedUnit)
        s << QStringLiteral(", A.%1 AS UnitName").arg(column(item, "UnitName"));
    QString qtyExpr;
    if (need & (NeedQty | NeedAmount)) {
        qtyExpr = QStringLiteral("A.%1").arg(column(item, "Quantity"));
        if (src.qty == QtyKind::CountDifference)
            qtyExpr = QStringLiteral("(%1 - A.%2)").arg(qtyExpr, column(item, "StockQty"));
    }
    if (need & NeedQty)
        s << QStringLiteral(", %1 AS Qty").arg(qtyExpr);
    if (need & NeedAmount) {
        // The line's value exactly as the movement views record it (schema/LineAmount.h): the
        // drug's Amount then stays the sum of its movement lines, to the ten-thousandth. A bill
        // without a discount is valued as the views value it, with a discount of 100.
        const schema::Engine e = r.d.engine();
        const QString price = QStringLiteral("A.") + column(item, "Price");
        QString amt;
        switch (src.amount) {
        case AmountKind::DiscountedPrice:
            amt = schema::lineAmountSql(e, qtyExpr, price, QStringLiteral("A.") + column(item, "Agio"));
            break;
        case AmountKind::Price:
            amt = schema::lineAmountSql(e, qtyExpr, price, QStringLiteral("100"));
            break;
        case AmountKind::Cost:
            amt = schema::costAmountSql(e, qtyExpr, QStringLiteral("A.") + column(item, "Cost"));
            break;
        }
        s << QStringLiteral(", %1 AS Amt").arg(amt);
    }
    if (need & NeedBarcode)
        s << QStringLiteral(", COALESCE(A.%1, '') AS Barcode").arg(column(item, "Barcode"));
    if (need & NeedDates)
        s << QStringLiteral(", COALESCE(A.%1, '') AS ManuDate, COALESCE(A.%2, '') AS AbateDate")
                 .arg(column(item, "ManuDate"), column(item, "AbateDate"));
    s << QStringLiteral(" FROM %1 A").arg(item);
    if (!storeCol.isEmpty())
        s << QStringLiteral(" INNER JOIN %1 H ON H.BillNo = A.%2").arg(header, billNo);
    s << QStringLiteral(" WHERE A.%1 = ").arg(billNo) << Bind{src.billNo};
    if (src.filter == RowFilter::NotFromDelivery)
        s << QStringLiteral(" AND COALESCE(A.%1, '') = ''").arg(column(item, "PickBillNo"));
    s << QStringLiteral(")");
    return s;
}

// How many of a row's unit make one base unit, for a row R (PdtNo, UnitName) joined to its drug
// P (TF_Pdt): 1 for the drug's own unit, else the Rate of that further unit; NULL when the unit
// is not one of the drug's. These are exactly the units v_Pdt_Unit lists (the own unit wins over
// a further unit of the same name, whatever the letter case), but looked up row by row through
// the indexes on PdtNo: joining the bill to the view made the engines read the whole catalogue.
QString rateOf(const QString& r, const QString& p)
{
    return QStringLiteral("(CASE WHEN UPPER(TRIM(%1.UnitName)) = UPPER(TRIM(COALESCE(%2.UnitName, ''))) THEN 1"
                          " ELSE (SELECT MAX(U.Rate) FROM TF_PdtUnit U WHERE U.PdtNo = %2.PdtNo"
                          " AND UPPER(TRIM(U.UnitName)) = UPPER(TRIM(%1.UnitName))) END)")
        .arg(r, p);
}

// The bill's movement per store, drug and batch, in base units, before the sign: Q rounded to
// six decimals, A the sum of the rows' rounded amounts. Rows of unknown units are left out (the
// posting has refused them already).
Stmt lots(const RowSource& src, const Round& r)
{
    Stmt s;
    s << QStringLiteral("(SELECT X.StoreNo AS StoreNo, X.PdtNo AS PdtNo, X.BatchNo AS BatchNo, ")
      << r.qty(QStringLiteral("SUM(X.Qty / NULLIF(X.Rate, 0))")) << QStringLiteral(" AS Q, ")
      << r.money(QStringLiteral("SUM(X.Amt)")) << QStringLiteral(" AS A FROM (SELECT R.*, ") << rateOf(QStringLiteral("R"), QStringLiteral("P"))
      << QStringLiteral(" AS Rate FROM ") << rowsTable(src, NeedStore | NeedUnit | NeedQty | NeedAmount, r)
      << QStringLiteral(" R INNER JOIN TF_Pdt P ON P.PdtNo = R.PdtNo) X WHERE X.Rate IS NOT NULL"
                        " GROUP BY X.StoreNo, X.PdtNo, X.BatchNo)");
    return s;
}

QString signed_(Sign sign, const QString& e)
{
    return sign == Sign::Plus ? e : QStringLiteral("(0 - %1)").arg(e);
}

// The drugs of the source, for the checks: an IN subquery over the item table alone.
Stmt drugsOf(const RowSource& src)
{
    const QString item = tableName(src.itemTable);
    if (src.billNo.isEmpty())
        badSource(QStringLiteral("no bill number"));
    Stmt s;
    s << QStringLiteral("(SELECT L.%1 FROM %2 L WHERE L.%3 = ")
             .arg(column(item, "PdtNo"), item, column(item, "BillNo")) << Bind{src.billNo};
    if (src.filter == RowFilter::NotFromDelivery)
        s << QStringLiteral(" AND COALESCE(L.%1, '') = ''").arg(column(item, "PickBillNo"));
    s << QStringLiteral(")");
    return s;
}

QString finish(const QString& lines, const QString& warning)
{
    return lines.isEmpty() ? QString() : lines + warning;
}

} // namespace

QString UnitRateSql(const QString& row, const QString& pdt) { return rateOf(row, pdt); }

RowSource RowSource::bill(const QString& itemTable, const QString& headerTable, const QString& billNo,
                          AmountKind amount, const QString& storeColumn)
{
    RowSource s;
    s.itemTable = itemTable;
    s.headerTable = headerTable;
    s.storeColumn = storeColumn;
    s.amount = amount;
    s.billNo = billNo;
    return s;
}

void UpdateBarcode(const QSqlDatabase& db, const RowSource& src)
{
    requireTransaction(db);
    const Dialect d = Dialect::of(db);
    const Round r{d};
    const QVariant today = d.dateValue(QDate::currentDate());
    // One row per pair, with the batch the bill brings (if any row of the pair has one).
    auto pairs = [&] {
        Stmt s;
        s << QStringLiteral("(SELECT R.PdtNo AS PdtNo, R.Barcode AS Barcode,"
                            " MAX(CASE WHEN R.BatchNo <> '' THEN R.BatchNo END) AS BatchNo FROM ")
          << rowsTable(src, NeedBarcode, r)
          << QStringLiteral(" R WHERE R.PdtNo <> '' AND R.Barcode <> '' GROUP BY R.PdtNo, R.Barcode)");
        return s;
    };
    // Known pairs: seen today, and now of the bill's batch.
    {
        Stmt s;
        s << QStringLiteral("UPDATE TF_PdtBarcode AS B SET Date = ") << Bind{today}
          << QStringLiteral(", BatchNo = COALESCE(P.BatchNo, B.BatchNo) FROM ") << pairs()
          << QStringLiteral(" P WHERE B.PdtNo = P.PdtNo AND B.Barcode = P.Barcode");
        run(db, s);
    }
    // New pairs: one row each, however often the bill carries them.
    {
        Stmt s;
        s << QStringLiteral("INSERT INTO TF_PdtBarcode (PdtNo, Barcode, BatchNo, Date)"
                            " SELECT P.PdtNo, P.Barcode, COALESCE(P.BatchNo, ''), ");
        if (d.isPg())
            s << QStringLiteral("CAST(") << Bind{today} << QStringLiteral(" AS TIMESTAMP(0))");
        else
            s << Bind{today};
        s << QStringLiteral(" FROM ") << pairs()
          << QStringLiteral(" P WHERE NOT EXISTS (SELECT 1 FROM TF_PdtBarcode B"
                            " WHERE B.PdtNo = P.PdtNo AND B.Barcode = P.Barcode)");
        run(db, s);
    }
}

void RefuseUnknownUnits(const QSqlDatabase& db, const RowSource& src)
{
    const Round r{Dialect::of(db)};
    Stmt s;
    s << QStringLiteral("SELECT R.PdtNo, R.UnitName, P.PdtName FROM ")
      << rowsTable(src, NeedUnit, r)
      << QStringLiteral(" R LEFT JOIN TF_Pdt P ON P.PdtNo = R.PdtNo WHERE P.PdtNo IS NULL OR ")
      << rateOf(QStringLiteral("R"), QStringLiteral("P")) << QStringLiteral(" IS NULL ORDER BY R.PdtNo, R.UnitName");
    sql::Statement q = run(db, s);
    QString lines;
    while (q.next())
        lines += QStringLiteral("%1(%2)单位“%3”\r\n").arg(text(q, 0), text(q, 2), text(q, 1));
    if (!lines.isEmpty())
        throw BusinessError(lines + kUnknownUnitMsg, kUnknownUnitCaption);
}

void UpdateStock(const QSqlDatabase& db, const RowSource& src, Sign sign, Units units)
{
    requireTransaction(db);
    const Round r{Dialect::of(db)};

    // 1. Rows whose unit cannot be converted would silently move nothing: refuse the bill.
    if (units == Units::Check)
        RefuseUnknownUnits(db, src);

    // 2. Stock per store, drug and batch: missing rows are created with the bill's quantity,
    //    existing rows take it on.
    {
        Stmt s;
        s << QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, Quantity)"
                            " SELECT G.StoreNo, G.PdtNo, G.BatchNo, ")
          << signed_(sign, QStringLiteral("G.Q")) << QStringLiteral(" FROM ") << lots(src, r)
          << QStringLiteral(" G WHERE 1 = 1"
                            " ON CONFLICT (StoreNo, PdtNo, BatchNo) DO UPDATE SET Quantity = ")
          << r.qty(QStringLiteral("TF_PdtStockItem.Quantity + excluded.Quantity"));
        run(db, s);
    }

    // 3. Drug totals and the average cost, for the bill's drugs only: no other drug's cost can
    //    change. The drug quantity moves by the sum of the rounded lot quantities, so it stays
    //    the sum of its stock rows.
    {
        const QString q = r.qty(QStringLiteral("P.Quantity + D.Q"));
        const QString a = r.money(QStringLiteral("P.Amount + D.A"));
        Stmt s;
        s << QStringLiteral("UPDATE TF_Pdt AS P SET Quantity = ") << q << QStringLiteral(", Amount = ") << a
          << QStringLiteral(", Cost = CASE WHEN ABS(%1) < 0.000000001 THEN 0 ELSE %2 END")
                 .arg(q, r.money(QStringLiteral("%1 / NULLIF(%2, 0)").arg(a, q)))
          << QStringLiteral(" FROM (SELECT G.PdtNo AS PdtNo, ") << signed_(sign, QStringLiteral("SUM(G.Q)"))
          << QStringLiteral(" AS Q, ") << signed_(sign, QStringLiteral("SUM(G.A)"))
          << QStringLiteral(" AS A FROM ") << lots(src, r)
          << QStringLiteral(" G GROUP BY G.PdtNo) D WHERE P.PdtNo = D.PdtNo");
        run(db, s);
    }
}

void UpdateBatchDate(const QSqlDatabase& db, const RowSource& src)
{
    requireTransaction(db);
    const Round r{Dialect::of(db)};
    Stmt s;
    s << QStringLiteral("INSERT INTO TF_PdtStockItem (StoreNo, PdtNo, BatchNo, ManuDate, AbateDate)"
                        " SELECT R.StoreNo, R.PdtNo, R.BatchNo, MAX(R.ManuDate), MAX(R.AbateDate) FROM ")
      << rowsTable(src, NeedStore | NeedDates, r)
      << QStringLiteral(" R WHERE R.BatchNo <> '' AND EXISTS (SELECT 1 FROM TF_Pdt P WHERE P.PdtNo = R.PdtNo)"
                        " GROUP BY R.StoreNo, R.PdtNo, R.BatchNo"
                        " ON CONFLICT (StoreNo, PdtNo, BatchNo) DO UPDATE"
                        " SET ManuDate = excluded.ManuDate, AbateDate = excluded.AbateDate");
    run(db, s);
}

void CarryBatchDates(const QSqlDatabase& db, const RowSource& src, const QString& fromStoreColumn)
{
    requireTransaction(db);
    const Round r{Dialect::of(db)};
    if (src.storeColumn.isEmpty())
        badSource(QStringLiteral("no store column to carry dates into"));
    const QString header = tableName(src.headerTable);
    const QString from = column(header, fromStoreColumn.toLatin1().constData());
    auto missing = [](const QString& a, const char* c) { return QStringLiteral("COALESCE(%1.%2, '') = ''").arg(a, QLatin1String(c)); };
    Stmt s;
    s << QStringLiteral("UPDATE TF_PdtStockItem AS T SET"
                        " ManuDate = CASE WHEN %1 THEN F.ManuDate ELSE T.ManuDate END,"
                        " AbateDate = CASE WHEN %2 THEN F.AbateDate ELSE T.AbateDate END"
                        " FROM (SELECT DISTINCT R.StoreNo AS StoreNo, R.PdtNo AS PdtNo, R.BatchNo AS BatchNo FROM ")
                 .arg(missing(QStringLiteral("T"), "ManuDate"), missing(QStringLiteral("T"), "AbateDate"))
      << rowsTable(src, NeedStore, r)
      << QStringLiteral(" R WHERE R.BatchNo <> '') D, TF_PdtStockItem F"
                        " WHERE T.StoreNo = D.StoreNo AND T.PdtNo = D.PdtNo AND T.BatchNo = D.BatchNo"
                        " AND F.PdtNo = D.PdtNo AND F.BatchNo = D.BatchNo AND F.StoreNo <> T.StoreNo"
                        " AND F.StoreNo = (SELECT H.%1 FROM %2 H WHERE H.BillNo = ")
                 .arg(from, header)
      << Bind{src.billNo}
      << QStringLiteral(") AND (%1 OR %2) AND (%3 OR %4)")
             .arg(missing(QStringLiteral("T"), "ManuDate"), missing(QStringLiteral("T"), "AbateDate"))
             .arg(QStringLiteral("COALESCE(F.ManuDate, '') <> ''"), QStringLiteral("COALESCE(F.AbateDate, '') <> ''"));
    run(db, s);
}

void UpdateCost(const QSqlDatabase& db, const RowSource& src)
{
    requireTransaction(db);
    const Round r{Dialect::of(db)};
    const QString item = tableName(src.itemTable);
    if (src.billNo.isEmpty())
        badSource(QStringLiteral("no bill number"));
    column(item, "UnitName");   // read by the rate below
    const QString pdt = column(item, "PdtNo");
    Stmt s;
    // The item table's own columns are the row: A.PdtNo and A.UnitName.
    const QString rate = rateOf(QStringLiteral("A"), QStringLiteral("P"));
    s << QStringLiteral("UPDATE %1 AS A SET %2 = COALESCE(%3, 0)")
             .arg(item, column(item, "Cost"), r.money(QStringLiteral("P.Cost / NULLIF(%1, 0)").arg(rate)))
      << QStringLiteral(" FROM TF_Pdt P WHERE A.%1 = ").arg(column(item, "BillNo")) << Bind{src.billNo};
    if (src.filter == RowFilter::NotFromDelivery)
        s << QStringLiteral(" AND COALESCE(A.%1, '') = ''").arg(column(item, "PickBillNo"));
    s << QStringLiteral(" AND P.PdtNo = A.%1 AND %2 IS NOT NULL").arg(pdt, rate);
    run(db, s);
}

namespace {
QString checkShort(const QSqlDatabase& db, const RowSource& src, const Stmt& store)
{
    // "A.Quantity < -0.000000001" is the condition of the partial index ix_tf_pdtstockitem_short
    // (below-zero batches only), written the same way so both engines read that index.
    Stmt s;
    s << QStringLiteral("SELECT A.PdtNo, B.PdtName, B.PdtSpec, A.BatchNo FROM TF_PdtStockItem A"
                        " INNER JOIN TF_Pdt B ON A.PdtNo = B.PdtNo WHERE A.StoreNo = ") << store
      << QStringLiteral(" AND A.Quantity < -0.000000001 AND A.PdtNo IN ") << drugsOf(src)
      << QStringLiteral(" ORDER BY A.PdtNo, A.BatchNo");
    sql::Statement q = run(db, s);
    QString lines;
    while (q.next())
        lines += QStringLiteral("%1(%2.%3批号%4)\r\n").arg(text(q, 0), text(q, 1), text(q, 2), text(q, 3));
    return finish(lines, kStockShortMsg);
}
} // namespace

QString CheckStockShort(const QSqlDatabase& db, const RowSource& src, const QString& storeNo)
{
    Stmt store;
    store << Bind{storeNo};
    return checkShort(db, src, store);
}

QString CheckStockShort(const QSqlDatabase& db, const RowSource& src)
{
    Stmt store;
    if (src.storeColumn.isEmpty()) {
        store << Bind{src.storeNo};
    } else {
        const QString header = tableName(src.headerTable);
        store << QStringLiteral("(SELECT H.%1 FROM %2 H WHERE H.%3 = ")
                     .arg(column(header, src.storeColumn.toLatin1().constData()), header, column(header, "BillNo"))
              << Bind{src.billNo} << QStringLiteral(")");
    }
    return checkShort(db, src, store);
}

namespace {
QString checkLimit(const QSqlDatabase& db, const RowSource& src, const QString& condition, const QString& warning)
{
    Stmt s;
    s << QStringLiteral("SELECT A.PdtNo, A.PdtName, A.PdtSpec FROM TF_Pdt A WHERE ") << condition
      << QStringLiteral(" AND A.PdtNo IN ") << drugsOf(src) << QStringLiteral(" ORDER BY A.PdtNo");
    sql::Statement q = run(db, s);
    QString lines;
    while (q.next())
        lines += QStringLiteral("%1(%2.%3)\r\n").arg(text(q, 0), text(q, 1), text(q, 2));
    return finish(lines, warning);
}
} // namespace

QString CheckStockLower(const QSqlDatabase& db, const RowSource& src)
{
    // A limit of 0 means no limit.
    return checkLimit(db, src, QStringLiteral("A.Quantity < A.LowerLimit AND A.LowerLimit > 0"), kStockLowerMsg);
}

QString CheckStockUpper(const QSqlDatabase& db, const RowSource& src)
{
    return checkLimit(db, src, QStringLiteral("A.Quantity > A.UpperLimit AND A.UpperLimit > 0"), kStockUpperMsg);
}

void ShowStockWarning(const QString& text)
{
    if (!text.isEmpty())
        ShowMsg(text, kStockWarningCaption, MsgIcon::Warning);
}

quint64 statementCount() { return t_statements; }

} // namespace stock
