/*
 * Keeps the till's open bills in the scratch database and mirrors the current slot in memory. Each
 * edit first writes its rows inside a WriteTransaction on m_temp; only after the commit are
 * m_lines or m_header replaced and a change signal emitted, so a failed write leaves the screen's
 * data as it was. Drug, unit-rate and stock figures read from the business database are cached in
 * mutable hashes until forgetDrugs. prepare must run before the other calls, since it sets the
 * counter, the slot list and the current slot. A bill is finished by settle, which records the
 * posted bill number per slot, and then turnover, which deletes the slot's rows and opens the next
 * one.
 */
#include "pos/udmPos.h"

#include "core/CodeLookup.h"
#include "core/Dialect.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/NumberFormat.h"
#include "core/Sql.h"
#include "core/SqlStatement.h"
#include "core/Text.h"
#include "core/Transaction.h"
#include "core/uPublic_Var.h"
#include "stock/EphedrineRule.h"
#include "trace/TraceCodes.h"

#include <cmath>

using namespace pos;

// The store and operator start from the login globals; prepare reads them again.
TdmPos::TdmPos(const QSqlDatabase& cnn, const QSqlDatabase& temp, QObject* parent)
    : QObject(parent), m_cnn(cnn), m_temp(temp), m_store(CurrentStoreNo), m_oper(CurrentOperAcc)
{
}

bool TdmPos::scratchFailed(const DbError& e)
{
    // Callers write `return scratchFailed(e)`, so a scratch-database error is shown with an error
    // icon and the method reports false.
    ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
    return false;
}

bool TdmPos::prepare()
{
    m_store = CurrentStoreNo;
    m_oper = CurrentOperAcc;
    try {
        // Both deletes share one transaction: either every held bill is gone or none is.
        WriteTransaction tx(m_temp);
        sql::run(m_temp, QStringLiteral("DELETE FROM TMP_PosItem"));
        sql::run(m_temp, QStringLiteral("DELETE FROM TMP_Pos"));
        tx.commit();
    } catch (const DbError& e) {
        return scratchFailed(e);
    }
    // Held bills are gone, and with them any memory of slots settled but not yet turned over.
    m_settled.clear();
    m_warned.clear();
    m_counter = 1;
    // The slot list restarts with the single slot for counter 1.
    m_slots = QStringList{slotNumber(m_counter)};
    forgetDrugs();
    emit slotsChanged();
    // TMP_Pos was just emptied, so switchTo goes through loadSlot's insert branch and creates the
    // header row of the new slot.
    return switchTo(m_slots.first());
}

bool TdmPos::loadSlot(const QString& slot)
{
    // A slot without a header row keeps the PosHeader defaults, with only its slot set.
    PosHeader h;
    h.slot = slot;
    sql::Statement q(m_temp,
                            QStringLiteral("SELECT ClientNo, EmpNo, IllName, Sex, Old, Phone, ChckDate, History, Doctor, Content,"
                                           " BuyerName, BuyerIdNo FROM TMP_Pos WHERE BillNo = ? ORDER BY ID"),
                            {slot});
    // Only the first row is read; ORDER BY ID makes that the earliest header row of the slot.
    if (q.next()) {
        h.clientNo = text(q, 0);
        h.empNo = text(q, 1);
        h.illName = text(q, 2);
        h.sex = text(q, 3);
        h.old = q.value(4).toInt();
        h.phone = text(q, 5);
        h.chckDate = Dialect::readDate(q.value(6));
        h.history = text(q, 7);
        h.doctor = text(q, 8);
        h.content = text(q, 9);
        h.buyerName = text(q, 10);
        h.buyerIdNo = text(q, 11);
    } else {
        // The open SELECT is finished before the write transaction on the same database starts.
        q.finish();
        WriteTransaction tx(m_temp);
        // The header row is created here so that setRegistration's UPDATE ... WHERE BillNo finds a
        // row to change.
        sql::run(m_temp, QStringLiteral("INSERT INTO TMP_Pos (BillNo, Old) VALUES (?, 0)"), {slot});
        tx.commit();
    }
    QList<PosLine> lines;
    // Lines come back in ID order, which is insertion order, so the row index used by the set*
    // methods matches the order lines were added.
    sql::Statement l(m_temp,
                            QStringLiteral("SELECT ID, PdtNo, PdtName, PdtSpec, UnitName, Quantity, Price, Agio, Amt, StockQty,"
                                           " BatchNo, TraceCodes FROM TMP_PosItem WHERE BillNo = ? ORDER BY ID"),
                            {slot});
    while (l.next()) {
        PosLine p;
        p.id = l.value(0).toLongLong();
        p.slot = slot;
        p.pdtNo = text(l, 1);
        p.pdtName = text(l, 2);
        p.pdtSpec = text(l, 3);
        p.unitName = text(l, 4);
        p.quantity = l.value(5).toDouble();
        p.price = Money::fromVariant(l.value(6));
        p.agio = l.value(7).toDouble();
        p.amt = Money::fromVariant(l.value(8));
        p.stockQty = l.value(9).toDouble();
        p.batchNo = text(l, 10);
        // The trace codes of a line are stored as one joined text column and split back into a
        // list here.
        p.traceCodes = trace::splitCodes(text(l, 11));
        lines << p;
    }
    // The members are replaced only after both reads succeed. A DbError thrown above reaches
    // switchTo with the previous slot still loaded.
    m_slot = slot;
    m_header = h;
    m_lines = lines;
    return true;
}

bool TdmPos::switchTo(const QString& slot)
{
    try {
        // loadSlot always returns true; its failures arrive only as DbError.
        loadSlot(slot);
    } catch (const DbError& e) {
        return scratchFailed(e);
    }
    // A slot opened by name that is not yet listed is appended to the slot list.
    if (!m_slots.contains(slot)) {
        m_slots << slot;
        emit slotsChanged();
    }
    emit headerChanged();
    emit linesChanged();
    return true;
}

bool TdmPos::hold()
{
    // An empty bill is not held. No slot is opened and the current one stays current.
    if (m_lines.isEmpty())
        return false;
    // The held slot keeps its rows in the scratch tables and stays in m_slots. The counter only
    // grows until the next prepare, so the new slot gets the next number.
    ++m_counter;
    const QString s = slotNumber(m_counter);
    m_slots << s;
    emit slotsChanged();
    return switchTo(s);
}

// ---- entering drugs ----

TdmPos::Entry TdmPos::enterCode(const QString& code, const QString& quantityText)
{
    // The untrimmed check separates a truly empty box (Enter means settle when lines exist) from
    // blanks only, which return Nothing.
    if (code.isEmpty())
        return m_lines.isEmpty() ? Entry::Nothing : Entry::Settle;
    if (code.trimmed().isEmpty())
        return Entry::Nothing;
    // A package's trace code: twenty digits, which no drug code or barcode of the catalogue is.
    if (trace::isCode(code.trimmed()))
        return scanTraceCode(code.trimmed());
    // The quantity box matters only for drug codes. A trace code always adds or fills one package
    // and ignores quantityText.
    double q = 0;
    if (!parseQuantity(quantityText, &q) || !validQuantity(q)) {
        ShowMsg(kBadQtyMsg, kBadQtyCaption);
        return Entry::BadQuantity;
    }
    Resolved r;
    try {
        r = resolveCode(m_cnn, code);
    } catch (const DbError& e) {
        scratchFailed(e);
        return Entry::Nothing;
    }
    // An empty pdtNo from resolveCode means no match; NotFound lets the window open the picker.
    if (r.pdtNo.isEmpty())
        return Entry::NotFound;
    return addLine(r.pdtNo, q, QString()) ? Entry::Added : Entry::Nothing;
}

TdmPos::Entry TdmPos::addDrug(const QString& pdtNo, const QString& quantityText, const QString& batchNo)
{
    double q = 0;
    if (!parseQuantity(quantityText, &q) || !validQuantity(q)) {
        ShowMsg(kBadQtyMsg, kBadQtyCaption);
        return Entry::BadQuantity;
    }
    return addLine(pdtNo, q, batchNo) ? Entry::Added : Entry::Nothing;
}

TdmPos::Entry TdmPos::scanTraceCode(const QString& code)
{
    // The check is repeated because this method is also called directly, not only through
    // enterCode.
    if (!trace::isCode(code)) {
        ShowMsg(trace::kNotCodeMsg + code, trace::kCaption);
        return Entry::Nothing;
    }
    try {
        // One package is scanned once, on any held bill of this till.
        if (sql::hasRows(m_temp, QStringLiteral("SELECT ID FROM TMP_PosItem WHERE TraceCodes LIKE ?"),
                         {QLatin1Char('%') + code + QLatin1Char('%')})) {
            ShowMsg(kTraceScannedMsg + code, trace::kCaption);
            return Entry::Nothing;
        }
        const trace::CodeInfo c = trace::lookup(m_cnn, code);
        // A code absent from the business database passes this check; only a known code in the
        // sold or returned state is refused.
        if (c.found && c.state != trace::InStock) {
            ShowMsg((c.state == trace::Sold ? trace::kSoldMsg : trace::kReturnedMsg) + code, trace::kCaption, MsgIcon::Warning);
            return Entry::Nothing;
        }
        // The package belongs to the drug it was received as; a code never received to the drug of
        // a line still waiting for codes (its barcode scanned first), else to the drug other codes
        // of its product prefix were received as.
        QString pdtNo = c.pdtNo;
        int waiting = -1;
        // The scan runs from the last line backwards and stops at the first line that meets every
        // test. The line's drug must match, or the code has no drug. Its batch must be empty or
        // equal to the code's batch. The drug must need codes, and the line must hold fewer codes
        // than packages. Packages are ceil(quantity / unit rate − 1e-6): quantity 20 at rate 10 is
        // 2 packages, so a line with one code is waiting. The 1e-6 keeps 2.0000001 from counting
        // as 3.
        for (int i = int(m_lines.size()) - 1; i >= 0 && waiting < 0; --i) {
            const PosLine& l = m_lines[i];
            if ((pdtNo.isEmpty() || l.pdtNo == pdtNo) && (c.batchNo.isEmpty() || l.batchNo.isEmpty() || l.batchNo == c.batchNo)
                && trace::needsCodes(m_cnn, l.pdtNo)
                && l.traceCodes.size() < std::ceil(l.quantity / unitRate(l.pdtNo, l.unitName) - 1e-6))
                waiting = i;
        }
        if (waiting >= 0) {
            PosLine l = m_lines[waiting];
            l.traceCodes << code;
            // The code's batch is copied only onto a line of at most one package; a longer line
            // keeps an empty batch.
            if (l.batchNo.isEmpty() && !c.batchNo.isEmpty() && l.quantity / unitRate(l.pdtNo, l.unitName) <= 1 + 1e-9)
                l.batchNo = c.batchNo;
            // writeLine recomputes the amount, applies the column rules and updates the stored
            // row; on refusal the code is not kept.
            return writeLine(l, m_lines[waiting], waiting) ? Entry::Added : Entry::Nothing;
        }
        // The product-prefix lookup is used only when the code has no received drug and no line
        // was waiting for it.
        if (pdtNo.isEmpty())
            pdtNo = trace::drugOfPrefix(m_cnn, code);
        if (pdtNo.isEmpty()) {
            ShowMsg(kTraceUnknownMsg + code, trace::kCaption);
            return Entry::Nothing;
        }
        // The new line has quantity 1 and the code's batch, and the code is already attached.
        return addLine(pdtNo, 1, c.batchNo, {code}) ? Entry::Added : Entry::Nothing;
    } catch (const DbError& e) {
        scratchFailed(e);
        return Entry::Nothing;
    }
}

bool TdmPos::addLine(const QString& pdtNo, double quantity, const QString& batchNo)
{
    return addLine(pdtNo, quantity, batchNo, {});
}

bool TdmPos::addLine(const QString& pdtNo, double quantity, const QString& batchNo, const QStringList& traceCodes)
{
    if (!validQuantity(quantity)) {
        ShowMsg(kBadQtyMsg, kBadQtyCaption);
        return false;
    }
    PosLine l;
    l.slot = m_slot;
    l.pdtNo = pdtNo;
    // The quantity is rounded to six decimals before it is checked against stock and stored.
    l.quantity = qty::round6(quantity);
    l.batchNo = batchNo;
    l.traceCodes = traceCodes;
    try {
        // completeLine and requireLineColumns may throw BusinessError; its message is shown with
        // its caption and no line is added.
        completeLine(m_cnn, l, false);
        requireLineColumns(l);
        const LineCheck c = checkLine(m_cnn, m_store, drug(l.pdtNo),
                                      AllocLine{l.pdtNo, l.unitName, l.quantity, l.price, l.agio, l.batchNo, 1.0});
        // The stock figures are cached even when the line is then refused, so stockInfo has them
        // without another read.
        m_stock.insert(l.pdtNo, StockFigure{c.onHand, c.sellable});
        if (!refuseOrWarn(c))
            return false;
        // onHand is stored with the line so stockInfo can fall back on it when the business
        // database cannot be read.
        l.stockQty = c.onHand;
        WriteTransaction tx(m_temp);
        // RETURNING ID gives the row key that writeLine, applyAgio and deleteLine use to address
        // this line.
        l.id = sql::insertReturningId(
            m_temp,
            QStringLiteral("INSERT INTO TMP_PosItem (BillNo, PdtNo, PdtName, PdtSpec, UnitName, Quantity, Price, Agio, Amt,"
                           " StockQty, BatchNo, TraceCodes) VALUES (?,?,?,?,?,?,?,?,?,?,?,?) RETURNING ID"),
            {l.slot, l.pdtNo, bindText(l.pdtName), bindText(l.pdtSpec), bindText(l.unitName), l.quantity, l.price.toVariant(),
             l.agio, l.amt.toVariant(), l.stockQty, bindText(l.batchNo), trace::joinCodes(l.traceCodes)});
        tx.commit();
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), e.caption());
        return false;
    } catch (const DbError& e) {
        return scratchFailed(e);
    }
    // The line is appended only after the commit, keeping m_lines in step with the ID order
    // loadSlot reads.
    m_lines << l;
    emit linesChanged();
    return true;
}

// ---- the lines ----

bool TdmPos::refusedByRules(const PosLine& l)
{
    try {
        requireLineColumns(l);
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), e.caption());
        // The grid shows the stored line again.
        emit linesChanged();
        return true;
    }
    return false;
}

bool TdmPos::writeLine(PosLine& l, const PosLine& before, int row)
{
    // The amount is always recomputed from the other three values before the rules are checked.
    // For example, quantity 2, price 10.00 and agio 90 give 2 × 10.00 × 90 / 100 = 18.00.
    l.amt = lineAmount(l.quantity, l.price, l.agio);
    if (refusedByRules(l))
        return false;
    try {
        WriteTransaction tx(m_temp);
        sql::run(m_temp,
                 QStringLiteral("UPDATE TMP_PosItem SET UnitName = ?, Quantity = ?, Price = ?, Agio = ?, Amt = ?, BatchNo = ?,"
                                " TraceCodes = ? WHERE ID = ?"),
                 {bindText(l.unitName), l.quantity, l.price.toVariant(), l.agio, l.amt.toVariant(), bindText(l.batchNo),
                  trace::joinCodes(l.traceCodes), l.id});
        tx.commit();
    } catch (const DbError& e) {
        // On a failed write the row keeps its previous values, and the grid is redrawn from them.
        m_lines[row] = before;
        emit linesChanged();
        return scratchFailed(e);
    }
    m_lines[row] = l;
    emit linesChanged();
    return true;
}

bool TdmPos::setQuantity(int row, double quantity)
{
    // An out-of-range row returns false without a signal, unlike the invalid-quantity branch
    // below.
    if (row < 0 || row >= m_lines.size())
        return false;
    if (!validQuantity(quantity)) {
        ShowMsg(kBadQtyMsg, kBadQtyCaption);
        emit linesChanged();
        return false;
    }
    PosLine l = m_lines[row];
    l.quantity = qty::round6(quantity);
    return writeLine(l, m_lines[row], row);
}

bool TdmPos::setQuantityText(int row, const QString& text)
{
    double q = 0;
    // Only unparsable text is refused here; setQuantity then checks the value's range.
    if (!parseQuantity(text, &q)) {
        ShowMsg(kBadQtyMsg, kBadQtyCaption);
        emit linesChanged();
        return false;
    }
    return setQuantity(row, q);
}

bool TdmPos::setPrice(int row, Money price)
{
    // A zero price is accepted; only a negative one is refused.
    if (row < 0 || row >= m_lines.size() || price.raw() < 0) {
        emit linesChanged();
        return false;
    }
    PosLine l = m_lines[row];
    l.price = price;
    return writeLine(l, m_lines[row], row);
}

bool TdmPos::setAgio(int row, double agio)
{
    if (row < 0 || row >= m_lines.size()) {
        emit linesChanged();
        return false;
    }
    PosLine l = m_lines[row];
    l.agio = agio;
    return writeLine(l, m_lines[row], row);
}

bool TdmPos::setAmount(int row, Money amount)
{
    if (row < 0 || row >= m_lines.size()) {
        emit linesChanged();
        return false;
    }
    PosLine l = m_lines[row];
    // The typed amount is turned into a rate: price 10.00, quantity 2 and amount 18.00 give base
    // 20 and agio 90. writeLine then recomputes the amount from that rate.
    const double base = l.price.toDouble() * l.quantity;
    // Without a price or quantity no rate gives the amount: the typed amount is put back.
    if (base == 0.0 || amount.raw() < 0) {
        emit linesChanged();
        return false;
    }
    const double agio = amount.toDouble() * 100.0 / base;
    // This catches an infinite or NaN rate that the zero check on base does not rule out.
    if (!std::isfinite(agio)) {
        emit linesChanged();
        return false;
    }
    l.agio = agio;
    return writeLine(l, m_lines[row], row);
}

bool TdmPos::setUnit(int row, const QString& unitName)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    PosLine l = m_lines[row];
    try {
        l.unitName = unitName;
        // The price is replaced by the new unit's price. The quantity keeps its number and now
        // counts in the new unit.
        l.price = unitPrice(m_cnn, l.pdtNo, unitName);
    } catch (const DbError& e) {
        return scratchFailed(e);
    }
    return writeLine(l, m_lines[row], row);
}

bool TdmPos::setBatch(int row, const QString& batchNo)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    PosLine l = m_lines[row];
    l.batchNo = batchNo.trimmed();
    // A batch number the line cannot hold is refused before it is looked for.
    if (refusedByRules(l))
        return false;
    try {
        // The batch is checked with the line's own unit rate and quantity against stock before it
        // is stored.
        const LineCheck c = checkLine(m_cnn, m_store, drug(l.pdtNo),
                                      AllocLine{l.pdtNo, l.unitName, l.quantity, l.price, l.agio, l.batchNo,
                                                unitRate(l.pdtNo, l.unitName)});
        m_stock.insert(l.pdtNo, StockFigure{c.onHand, c.sellable});
        // A refused batch puts the grid's old batch back.
        if (!refuseOrWarn(c)) {
            emit linesChanged();
            return false;
        }
    } catch (const DbError& e) {
        return scratchFailed(e);
    }
    return writeLine(l, m_lines[row], row);
}

bool TdmPos::refuseOrWarn(const LineCheck& c)
{
    // A refusal takes precedence: the warnings of a refused check are never shown.
    if (!c.refusal.isEmpty()) {
        ShowMsg(c.refusal, salerule::kCounterCaption, MsgIcon::Warning);
        return false;
    }
    showWarnings(c.warnings);
    return true;
}

void TdmPos::showWarnings(const QStringList& warnings)
{
    // Each warning text is shown at most once until m_warned is cleared by prepare or settle. All
    // new texts go into one message box, joined by CRLF.
    QStringList fresh;
    for (const QString& w : warnings)
        if (!m_warned.contains(w))
            fresh << w;
    if (fresh.isEmpty())
        return;
    for (const QString& w : fresh)
        m_warned.insert(w);
    ShowMsg(fresh.join(QStringLiteral("\r\n")), salerule::kCounterCaption, MsgIcon::Warning);
}

bool TdmPos::deleteLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    try {
        WriteTransaction tx(m_temp);
        sql::run(m_temp, QStringLiteral("DELETE FROM TMP_PosItem WHERE ID = ?"), {m_lines[row].id});
        tx.commit();
    } catch (const DbError& e) {
        return scratchFailed(e);
    }
    // lineRemoving is emitted while the row still exists, so receivers can read it before it
    // leaves m_lines.
    emit lineRemoving(row);
    m_lines.removeAt(row);
    emit linesChanged();
    return true;
}

Money TdmPos::totalAmount() const
{
    Money s;
    for (const PosLine& l : m_lines)
        s += l.amt;
    return s;
}

double TdmPos::totalQuantity() const
{
    double s = 0;
    for (const PosLine& l : m_lines)
        s += l.quantity;
    // Summing can carry float error into the total, so it is rounded to six decimals like each
    // line's quantity.
    return qty::round6(s);
}

bool TdmPos::applyAgio(double rate, const QList<int>& rows)
{
    // The work is done on a copy. A rule refusal on any chosen row returns before anything is
    // written, and every line keeps its values. Indexes in rows outside the list are ignored.
    QList<PosLine> changed = m_lines;
    for (int i = 0; i < changed.size(); ++i) {
        if (!rows.isEmpty() && !rows.contains(i))
            continue;
        changed[i].agio = rate;
        changed[i].amt = lineAmount(changed[i].quantity, changed[i].price, rate);
        if (refusedByRules(changed[i]))
            return false;
    }
    try {
        WriteTransaction tx(m_temp);
        // Every line is rewritten in one transaction, including those not chosen, which get their
        // unchanged values.
        for (const PosLine& l : changed)
            sql::run(m_temp, QStringLiteral("UPDATE TMP_PosItem SET Agio = ?, Amt = ? WHERE ID = ?"),
                      {l.agio, l.amt.toVariant(), l.id});
        tx.commit();
    } catch (const DbError& e) {
        return scratchFailed(e);
    }
    m_lines = changed;
    emit linesChanged();
    return true;
}

// ---- the header ----

bool TdmPos::setClient(const QString& clientNo)
{
    PosHeader h = m_header;
    h.clientNo = clientNo;
    return setRegistration(h);
}

bool TdmPos::setEmp(const QString& empNo)
{
    PosHeader h = m_header;
    h.empNo = empNo;
    return setRegistration(h);
}

bool TdmPos::setRegistration(const PosHeader& in)
{
    PosHeader h = in;
    // The slot is forced to the current one, whatever in.slot holds, and the UPDATE addresses that
    // slot's header row.
    h.slot = m_slot;
    try {
        WriteTransaction tx(m_temp);
        sql::run(m_temp,
                  QStringLiteral("UPDATE TMP_Pos SET ClientNo = ?, EmpNo = ?, IllName = ?, Sex = ?, Old = ?, Phone = ?,"
                                 " ChckDate = ?, History = ?, Doctor = ?, Content = ?, BuyerName = ?, BuyerIdNo = ? WHERE BillNo = ?"),
                  {bindText(h.clientNo), bindText(h.empNo), bindText(h.illName), bindText(h.sex), h.old, bindText(h.phone),
                   Dialect::of(m_temp).dateValue(h.chckDate), bindText(h.history), bindText(h.doctor), bindText(h.content),
                   bindText(h.buyerName), bindText(h.buyerIdNo), m_slot});
        tx.commit();
    } catch (const DbError& e) {
        return scratchFailed(e);
    }
    m_header = h;
    emit headerChanged();
    return true;
}

// ---- settling ----

bool TdmPos::needsPrescription() const
{
    QStringList pdts;
    for (const PosLine& l : m_lines)
        pdts << l.pdtNo;
    try {
        // A read failure answers false, so settleStep moves on to the later steps.
        return pos::needsPrescription(m_cnn, pdts);
    } catch (const DbError&) {
        // The posting asks again and reports a failure there.
        return false;
    }
}

bool TdmPos::needsBuyer() const
{
    QStringList pdts;
    for (const PosLine& l : m_lines)
        pdts << l.pdtNo;
    try {
        return pos::needsBuyer(m_cnn, pdts);
    } catch (const DbError&) {
        return false;
    }
}

bool TdmPos::setBuyer(const QString& name, const QString& idNo)
{
    const QString n = name.trimmed();
    // The ID number is normalized before it is checked, and the normalized form is what gets
    // stored.
    const QString id = ephedrine::normalizeIdNumber(idNo);
    if (n.isEmpty()) {
        ShowMsg(QStringLiteral("购药人姓名不能为空!"), ephedrine::kCaption);
        return false;
    }
    if (id.isEmpty()) {
        ShowMsg(QStringLiteral("身份证号不能为空!"), ephedrine::kCaption);
        return false;
    }
    if (!ephedrine::validIdNumber(id)) {
        ShowMsg(QStringLiteral("身份证号不正确，请核对: %1").arg(id), ephedrine::kCaption);
        return false;
    }
    PosHeader h = m_header;
    h.buyerName = n;
    h.buyerIdNo = id;
    return setRegistration(h);
}

QStringList TdmPos::buyerFindings() const
{
    SettleInput in;
    in.storeNo = m_store;
    in.header = m_header;
    in.lines = m_lines;
    QStringList pdts;
    // Each drug number is listed once, so drug() is asked once per drug.
    for (const PosLine& l : m_lines)
        if (!pdts.contains(l.pdtNo))
            pdts << l.pdtNo;
    QHash<QString, DrugInfo> drugs;
    for (const QString& p : pdts)
        drugs.insert(p, drug(p));
    try {
        return pos::ephedrineFindings(m_cnn, in, drugs);
    } catch (const DbError&) {
        // The settlement asks again inside its transaction and reports a failure there.
        return {};
    }
}

QStringList TdmPos::missingTraceCodes() const
{
    QList<trace::LineCodes> counts;
    for (const PosLine& l : m_lines)
        counts << trace::LineCodes{l.pdtNo, l.unitName, l.quantity, int(l.traceCodes.size())};
    try {
        return trace::missing(m_cnn, counts);
    } catch (const DbError&) {
        // The settlement asks again and reports a failure there.
        return {};
    }
}

TdmPos::SettleStep TdmPos::settleStep() const
{
    // The checks run in a fixed order: registration first, then the ephedrine buyer, then payment.
    if (m_lines.isEmpty())
        return SettleStep::Nothing;
    if (needsPrescription() && !m_header.registrationComplete())
        return SettleStep::Register;
    if (needsBuyer() && (m_header.buyerName.trimmed().isEmpty() || !ephedrine::validIdNumber(m_header.buyerIdNo)))
        return SettleStep::Buyer;
    return SettleStep::Pay;
}

QString TdmPos::settle()
{
    // A slot already posted returns its recorded bill number without calling SettlePos again.
    const auto done = m_settled.constFind(m_slot);
    if (done != m_settled.constEnd())
        return done.value();
    if (m_lines.isEmpty())
        return {};
    SettleInput in;
    in.storeNo = m_store;
    in.operAcc = m_oper;
    in.header = m_header;
    in.lines = m_lines;
    SettleResult r;
    try {
        r = SettlePos(m_cnn, in);
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), e.caption());
        return {};
    } catch (const std::exception& e) {
        // Rolled back whole. A damaged, read-only or full file is named (a retry cannot help);
        // anything else is the counter's retry message. The detail goes to the log.
        QString text = failure::describe(e, QStringLiteral("settle"), kSettleFailedMsg);
        // A busy database is reported with the counter's retry message, not the generic busy text.
        if (text == failure::kBusyMsg)
            text = kSettleFailedMsg;
        ShowMsg(text, QString());
        return {};
    }
    // The slot is marked settled right after the commit, so a later settle of it returns this
    // number until turnover removes the mark.
    m_settled.insert(m_slot, r.billNo);
    m_lastItems = r.items;
    // Stock and drug data changed with the posting, so the caches are dropped.
    forgetDrugs();
    // A batch near expiry the cashier was not told of when the line was entered (the stock moved
    // while the bill was held): said now, so that the right box is handed over.
    showWarnings(r.warnings);
    // The warnings were shown just above, filtered by what this bill already showed, before the
    // set is cleared for the next bill.
    m_warned.clear();
    return r.billNo;
}

bool TdmPos::turnover()
{
    const QString old = m_slot;
    try {
        WriteTransaction tx(m_temp);
        // Only the current slot's rows are deleted; the other held slots stay untouched.
        sql::run(m_temp, QStringLiteral("DELETE FROM TMP_PosItem WHERE BillNo = ?"), {old});
        sql::run(m_temp, QStringLiteral("DELETE FROM TMP_Pos WHERE BillNo = ?"), {old});
        tx.commit();
    } catch (const DbError& e) {
        // The slot stays marked as settled: settling it again cannot post a second time.
        return scratchFailed(e);
    }
    // The settled mark is dropped only after its rows are deleted and committed.
    m_settled.remove(old);
    m_slots.removeAll(old);
    ++m_counter;
    const QString s = slotNumber(m_counter);
    m_slots << s;
    emit slotsChanged();
    return switchTo(s);
}

// ---- calculated fields ----

DrugInfo TdmPos::drug(const QString& pdtNo) const
{
    auto it = m_drugs.constFind(pdtNo);
    if (it != m_drugs.constEnd())
        return it.value();
    DrugInfo d;
    try {
        d = drugInfo(m_cnn, pdtNo);
    } catch (const DbError&) {
        // On a read failure a default DrugInfo is returned and not cached, so the next call reads
        // again.
        return d;
    }
    m_drugs.insert(pdtNo, d);
    return d;
}

double TdmPos::unitRate(const QString& pdtNo, const QString& unitName) const
{
    // The key joins the drug number and the trimmed, upper-cased unit name with a 0x1f control
    // character between them, so unit names differing only in case or blanks share one rate.
    const QString key = pdtNo + QChar(0x1f) + unitName.trimmed().toUpper();
    auto it = m_rates.constFind(key);
    if (it != m_rates.constEnd())
        return it.value();
    // The rate stays 1.0 when the unit is unknown, its rate is not positive, or the read fails.
    // That fallback is cached too, until forgetDrugs.
    double r = 1.0;
    try {
        const auto u = lookup::drugUnit(m_cnn, pdtNo, unitName);
        if (u && u->rate > 0)
            r = u->rate;
    } catch (const DbError&) {
    }
    m_rates.insert(key, r);
    return r;
}

QString TdmPos::stockInfo(int row) const
{
    if (row < 0 || row >= m_lines.size())
        return {};
    const PosLine& l = m_lines[row];
    auto it = m_stock.constFind(l.pdtNo);
    if (it == m_stock.constEnd()) {
        // A recalled bill's drug not read since the figures were forgotten: read now (a line of
        // no quantity gets the figures only).
        StockFigure f{l.stockQty, l.stockQty};
        try {
            // The check uses quantity 0 and no batch, so it only reads the stock figures.
            const LineCheck c = checkLine(m_cnn, m_store, drug(l.pdtNo), AllocLine{l.pdtNo, l.unitName, 0, l.price, l.agio, {}, 1.0});
            f = StockFigure{c.onHand, c.sellable};
        } catch (const DbError&) {
            // The stored figure of the line stands in.
        }
        // The figures are cached whether they were read or taken from the line.
        it = m_stock.insert(l.pdtNo, f);
    }
    return stockText(it->sellable, it->onHand, drug(l.pdtNo).unitName);
}

double TdmPos::saleRate(int row) const
{
    if (row < 0 || row >= m_lines.size())
        return 0;
    const PosLine& l = m_lines[row];
    const DrugInfo d = drug(l.pdtNo);
    if (d.cost.isZero())
        return 0;
    // The drug's cost is per base unit; the line may sell another unit.
    const double cost = d.cost.toDouble() / unitRate(l.pdtNo, l.unitName);
    // The margin is taken on the discounted price. For example, cost 5.00 per base unit at rate 10
    // is 0.50 per line unit; price 0.80 at agio 100 then gives (0.80 − 0.50) / 0.50 × 100 = 60.
    const double r = (l.price.toDouble() * l.agio / 100.0 - cost) / cost * 100.0;
    return std::isfinite(r) ? r : 0;
}

void TdmPos::forgetDrugs()
{
    // All three caches are cleared together, so stock figures are read again for every line's
    // drug.
    m_drugs.clear();
    m_rates.clear();
    m_stock.clear();
}
