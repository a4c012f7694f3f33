/*
 * Fills the company globals and the quantity and amount display formats from the first TS_Setup
 * row, and reads the store number through the workstation-settings connection. The constructor
 * loads at once, and reload() repeats the same steps. When asked, it warns if the configured store
 * has no TF_Store row. A missing TS_Setup row is inserted before reading.
 */
#include "core/udmSetup.h"

#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"

// Builds the pattern with one zero per decimal place. For example, 3 gives "#,##0." plus "000",
// which is "#,##0.000".
QString DecimalFormat(int points)
{
    if (points < 0)
        return {};
    if (points == 0)
        return QStringLiteral("#,##0");
    return QStringLiteral("#,##0.") + QString(points, QLatin1Char('0'));
}

TdmSetup::TdmSetup(TdmSys& sys, bool remindMissingStore) : m_sys(sys) { reload(remindMissingStore); }

void TdmSetup::reload(bool remindMissingStore)
{
    QSqlDatabase db = m_sys.cnn();
    if (!sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Setup"))) {
        WriteTransaction tx(db);
        // Checked again inside the write transaction, so two workstations starting together insert
        // only one row. The outer check avoids opening a write transaction when the row already
        // exists.
        if (!sql::hasRows(db, QStringLiteral("SELECT ID FROM TS_Setup")))
            sql::exec(db, QStringLiteral("INSERT INTO TS_Setup (UserName) VALUES ('')"));
        tx.commit();
    }
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT * FROM TS_Setup ORDER BY ID"));
    // Zero places is used when the table has no row, or when a column does not parse as an
    // integer.
    int qtyPoint = 0, amtPoint = 0;
    if (q.next()) {
        const QSqlRecord r = q.record();
        CompanyName = sql::value(r, QStringLiteral("UserName")).toString();
        CompanyTaxPayNo = sql::value(r, QStringLiteral("UserTaxPayNo")).toString();
        CompanyAddr = sql::value(r, QStringLiteral("UserAddr")).toString();
        CompanyPhone = sql::value(r, QStringLiteral("UserPhone")).toString();
        CompanyFax = sql::value(r, QStringLiteral("UserFax")).toString();
        CompanyBank = sql::value(r, QStringLiteral("UserBank")).toString();
        CompanyAcc = sql::value(r, QStringLiteral("UserACC")).toString();
        bool ok = false;
        // Read through text, so a NULL, empty or non-numeric value makes toInt fail and falls back
        // to 0. For example, "abc" becomes 0, which gives "#,##0".
        qtyPoint = sql::value(r, QStringLiteral("QtyPoint")).toString().toInt(&ok);
        if (!ok)
            qtyPoint = 0;
        amtPoint = sql::value(r, QStringLiteral("AmtPoint")).toString().toInt(&ok);
        if (!ok)
            amtPoint = 0;
    }
    // Ends the TS_Setup result before the queries below run.
    q.finish();
    // This is empty when TST_Setup has no row. The store check then looks for a TF_Store row with
    // an empty StoreNo.
    CurrentStoreNo = sql::scalar(m_sys.cnnInfo(), QStringLiteral("SELECT StoreNo FROM TST_Setup ORDER BY ID")).toString();
    QtyFormat = DecimalFormat(qtyPoint);
    AmtFormat = DecimalFormat(amtPoint);
    // Only the constructor asks for the reminder by default, because reload() defaults to false.
    if (remindMissingStore
        && !sql::hasRows(db, QStringLiteral("SELECT ID FROM TF_Store WHERE StoreNo=?"), {CurrentStoreNo}))
        ShowMsg(kMissingStoreMsg, kMissingStoreCaption);
}
