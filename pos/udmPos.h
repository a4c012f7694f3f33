#pragma once
// TdmPos: the counter's open bills. Each slot (a bill being keyed in or held) lives in the
// workstation's own scratch database, TMP_Pos (header) and TMP_PosItem (lines), until it is
// settled or discarded; nothing of it is in the shared database before settlement.
//
// Every change goes to the scratch tables at once, so what the screen shows is what is stored.
// The amount of a line is always Quantity x Price x Agio / 100 of the stored values: a change
// that would break that is refused and the line keeps its previous values.
//
// Selling twice is ruled out in two places: the settlement posting is one transaction that either
// writes the whole bill or nothing, and a slot whose posting has committed is remembered as
// settled until its scratch rows are gone, so settling it again returns the same bill number
// without posting anything.

#include "pos/uPublic_Pos.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QSqlDatabase>

class TdmPos : public QObject {
    Q_OBJECT
public:
    // cnn: the business database; temp: the workstation's scratch database (TMP_Pos, TMP_PosItem).
    TdmPos(const QSqlDatabase& cnn, const QSqlDatabase& temp, QObject* parent = nullptr);

    QSqlDatabase cnn() const { return m_cnn; }
    QSqlDatabase temp() const { return m_temp; }

    // The store and operator the sales are made for; taken from the login values when the
    // screen is prepared, settable for tools and tests.
    void setStore(const QString& storeNo) { m_store = storeNo; }
    void setOperator(const QString& operAcc) { m_oper = operAcc; }
    QString storeNo() const { return m_store; }
    QString operAcc() const { return m_oper; }

    // Start-up and shift change: every held bill is discarded, the slot counter starts again at 1
    // and slot "000001" is opened. Takes the store and operator from the login values.
    bool prepare();
    // F4 after a successful login: the same as prepare().
    bool shiftChange() { return prepare(); }

    QStringList slotList() const { return m_slots; }
    QString currentSlot() const { return m_slot; }
    int slotCounter() const { return m_counter; }
    // Opens a slot: its header row is created when missing; the lines follow.
    bool switchTo(const QString& slot);
    // F1: when the bill has lines, a new empty slot is opened and becomes current.
    bool hold();

    // ---- entering drugs ----
    enum class Entry {
        Added,        // a line was added
        Settle,       // Enter on an empty code box: settle the bill (when it has lines)
        Nothing,      // blanks only, or nothing to do
        BadQuantity,  // "数量不正确！" was shown
        NotFound,     // nothing matched: open the drug picker
    };
    // Enter in the code box or the quantity box.
    Entry enterCode(const QString& code, const QString& quantityText);
    // Adds a line for a drug taken from the picker (or resolved), with the typed quantity. A drug
    // or named batch that may not be sold is refused with its message; a line that would take a
    // batch near expiry is added after a warning (pos::checkLine).
    Entry addDrug(const QString& pdtNo, const QString& quantityText, const QString& batchNo = QString());
    bool addLine(const QString& pdtNo, double quantity, const QString& batchNo = QString());
    bool addLine(const QString& pdtNo, double quantity, const QString& batchNo, const QStringList& traceCodes);
    // A scanned package code (twenty digits): a code sold or returned already is refused at once
    // ("追溯码已销售"); otherwise it goes to the last line of its drug still waiting for codes (the
    // drug's barcode scanned first), else a line of one package of its drug is added with it. A
    // code never received needs such a waiting line, or a drug known by its product prefix.
    Entry scanTraceCode(const QString& code);

    // ---- the lines (row = position in the slot, in the order they were added) ----
    const QList<pos::PosLine>& lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    bool setQuantity(int row, double quantity);             // refuses with "数量不正确！"
    bool setQuantityText(int row, const QString& text);
    // Each change is checked against the column rules before it is stored (a discount above 0 up
    // to 100, a batch number as wide as its column, ...); a refusal shows the rule's message and
    // the line keeps its values.
    bool setPrice(int row, Money price);                     // not below 0
    bool setAgio(int row, double agio);                      // above 0 up to 100
    bool setAmount(int row, Money amount);                   // sets the rate; refused when Price x Quantity is 0
    bool setUnit(int row, const QString& unitName);          // price follows the unit
    bool setBatch(int row, const QString& batchNo);         // refuses a stopped or expired batch
    bool deleteLine(int row);
    Money totalAmount() const;
    double totalQuantity() const;

    // Discount: the rate for every line (rows empty) or for the given rows.
    bool applyAgio(double rate, const QList<int>& rows = {});

    // ---- the header ----
    const pos::PosHeader& header() const { return m_header; }
    bool setClient(const QString& clientNo);
    bool setEmp(const QString& empNo);
    // Stores the registration fields of h (patient, prescription) on the slot.
    bool setRegistration(const pos::PosHeader& h);

    // The buyer of ephedrine compounds: a name and a valid resident ID number, else refused with
    // "购药人姓名不能为空!", "身份证号不能为空!" or "身份证号不正确，请核对: <ID>" and nothing stored.
    bool setBuyer(const QString& name, const QString& idNo);

    // ---- settling ----
    bool needsPrescription() const;
    bool needsBuyer() const;   // an ephedrine compound among the lines
    // Why the lines' ephedrine compounds may not be sold to the registered buyer, as the
    // settlement would refuse them now (pos::ephedrineFindings); empty when they may.
    QStringList buyerFindings() const;
    // Drugs that need trace codes and have fewer than their packages, one text each; the window
    // reminds (or the settlement refuses, as TS_Setup.TraceForce says).
    QStringList missingTraceCodes() const;
    enum class SettleStep { Nothing, Register, Buyer, Pay };
    // What F12 opens next: nothing for an empty bill, the registration window when a
    // prescription drug lacks its registration, the buyer's registration when an ephedrine
    // compound lacks a buyer with a valid ID number, else the payment window.
    SettleStep settleStep() const;
    // Posts the slot. Returns the new bill number, or empty after showing why it failed (the slot
    // is then unchanged). A slot already posted returns its bill number again, posting nothing.
    QString settle();
    // The item rows the last settlement wrote.
    const QList<pos::ItemRow>& lastItems() const { return m_lastItems; }
    bool isSettled(const QString& slot) const { return m_settled.contains(slot); }
    // After a committed settlement: the slot's scratch rows are deleted, it leaves the list, and
    // a new slot is opened and becomes current.
    bool turnover();

    // ---- calculated fields of a line ----
    pos::DrugInfo drug(const QString& pdtNo) const;
    // The 库存 figure of the line's drug in the store, base units: "12 瓶", or "可售 8 / 共 12 瓶"
    // where expired or stopped batches make what may be sold less than what is on hand. Read
    // with each line entered or batch chosen, and after the drugs were forgotten.
    QString stockInfo(int row) const;
    double saleRate(int row) const;      // margin over cost in percent, 0 without a cost
    // Drug data may have changed (after a settlement, a drug saved in the picker).
    void forgetDrugs();

signals:
    // A line is about to leave the slot (deleteLine); linesChanged follows once it has gone.
    void lineRemoving(int row);
    void linesChanged();
    void headerChanged();
    void slotsChanged();

private:
    bool loadSlot(const QString& slot);
    bool writeLine(pos::PosLine& l, const pos::PosLine& before, int row);
    // The column rules of a line (pos::requireLineColumns): shows the refusal, puts the grid's
    // value back and returns true when the line may not be written.
    bool refusedByRules(const pos::PosLine& l);
    bool scratchFailed(const DbError& e);
    double unitRate(const QString& pdtNo, const QString& unitName) const;
    // Shows a line's refusal (false) or its warnings not yet shown (true).
    bool refuseOrWarn(const pos::LineCheck& c);
    void showWarnings(const QStringList& warnings);

    QSqlDatabase m_cnn;
    QSqlDatabase m_temp;
    QString m_store;
    QString m_oper;
    int m_counter = 0;
    QStringList m_slots;
    QString m_slot;
    pos::PosHeader m_header;
    QList<pos::PosLine> m_lines;
    QHash<QString, QString> m_settled;   // slot -> bill number, until the slot is turned over
    QList<pos::ItemRow> m_lastItems;
    QSet<QString> m_warned;   // near-expiry warnings shown for the bills being keyed
    mutable QHash<QString, pos::DrugInfo> m_drugs;
    mutable QHash<QString, double> m_rates;
    struct StockFigure {
        double onHand = 0;
        double sellable = 0;
    };
    mutable QHash<QString, StockFigure> m_stock;   // by drug, in the store
};
