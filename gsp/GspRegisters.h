#pragma once
// The three quality registers kept by hand: stop-sale notices (T_GSP_SaleStop), write-off
// approvals of unqualified drugs (T_GSP_BadPdt) and stock maintenance checks (T_GSP_StockCheck).
//
// Each register is data in code (RegisterInfo: table, number rule, captions, messages, dialog
// fields, list columns). RegisterData is one register's record set with its rules, installed into
// whichever editing buffer edits it: the list window and its dialog share one, the command line
// makes its own. A record is numbered like a bill: the number shown on a new record is a preview,
// drawn again under the writer lock when it is saved unless the user typed another.

#include "framework/FieldDef.h"
#include "framework/MDataSet.h"
#include "framework/RowSet.h"
#include "framework/SearchCatalogue.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>

namespace gsp {

enum class Register { SaleStop, BadPdt, StockCheck };

struct RegisterField {
    QString column;
    QString label;
};

struct RegisterColumn {
    QString column;   // stored column or calculated field (PdtName, PdtSpec, Manufacturer, Amt, AbateDate)
    QString title;
    int width;
};

struct RegisterInfo {
    Register reg;
    QString table;          // "T_GSP_SaleStop"
    QString kind;           // the number rule and the command line's kind: "药品停售通知单"
    QString command;        // the menu command that opens the window: "停售通知单"
    QString caption;        // window caption
    QString listClass;      // "TfrmGSPSaleStop"
    QString dialogClass;    // "TfrmGSPSaleStopDlg"
    int layoutClass;        // TS_Custom class of the list's columns
    QString emptyNumberMsg; // "单号不能为空!"
    QString duplicateMsg;   // "单号不能重复!"
    QString printTitle;     // the list print's title
    QString lastField;      // Enter here saves and starts the next record
    QList<RegisterField> fields;        // the dialog's fields in tab order
    QList<RegisterColumn> listColumns;  // the list's built-in columns
};

const RegisterInfo& info(Register r);
const QList<Register>& allRegisters();
// The register whose number rule (command-line kind) or menu command is the name.
std::optional<Register> registerOfKind(const QString& kind);
std::optional<Register> registerOfCommand(const QString& command);

// The list's built-in column layout ("BillNo[90]BillDate[80]...").
QString defaultLayout(Register r);

// The advanced-find catalogue ("单据中含" on the number); the maintenance checks' date range starts
// on the period [from, to] the window shows.
SearchCatalogue findCatalogue(Register r, const QDate& from = QDate(), const QDate& to = QDate(),
                              const QDate& today = QDate::currentDate());

inline const QString kEmptyDrugMsg = QStringLiteral("药品不能为空!");
inline const QString kNoSuchEmp = QStringLiteral("员工不存在: ");

class RegisterData : public QObject {
    Q_OBJECT
public:
    RegisterData(Register r, const QSqlDatabase& db, QObject* parent = nullptr);
    // Over a row set of the register's table that someone else owns (a list window's).
    RegisterData(Register r, const QSqlDatabase& db, RowSet* records, QObject* parent = nullptr);
    ~RegisterData() override;

    Register reg() const { return m_reg; }
    const RegisterInfo& info() const { return gsp::info(m_reg); }
    QSqlDatabase database() const { return m_db; }
    RowSet& records() { return *m_set; }
    const RowSet& records() const { return *m_set; }

    // Every record by number; the maintenance checks of the period only (days included) when given.
    void open(const QDate& from = QDate(), const QDate& to = QDate());
    // Only the record of that number (exactly as stored, else in any letter case); false when none.
    bool openNumber(const QString& billNo);

    // Links the set to the buffer and installs numbering and the checks.
    void wire(TMDataSet& mds);

    // Checks the current record: number and drug filled (both messages at once), then a number
    // no other record of the register has; codes taken in their stored spelling. Throws
    // ValidationError.
    void validate();

    // Forgets the drug names and expiry dates read so far (after the catalogue changed).
    void refreshLookups();

    // The record as JSON {"header": {...}} with its calculated fields.
    QJsonObject toJson() const;

private:
    struct Drug {
        QString name, spec, maker, unit;
        QVariant cost;
        bool found = false;
    };
    void init();
    void newRecord(RowSet& s);
    void fieldChanged(RowSet& s, const QString& column);
    const Drug& drug(const QString& pdtNo) const;
    QString abateDate(const QString& pdtNo, const QString& batchNo) const;

    Register m_reg;
    QSqlDatabase m_db;
    std::unique_ptr<RowSet> m_own;
    RowSet* m_set = nullptr;
    QString m_shownNumber;   // the preview a new record shows until it is saved
    mutable QHash<QString, Drug> m_drugs;       // by upper-cased code
    mutable QHash<QString, QString> m_abate;    // by code + "\x1f" + batch
};

// Saves a record from JSON {"header": {...}} as the dialog would: without "BillNo" a new record,
// with it the stored record of that number is changed (a stop-sale notice is lifted by giving
// its LiftDate). Every refusal goes through ShowMsg; returns the number when saved.
std::optional<QString> saveJson(Register r, const QSqlDatabase& db, const QJsonObject& input);
// The stored record of that number as JSON; nullopt when there is none.
std::optional<QJsonObject> showJson(Register r, const QSqlDatabase& db, const QString& billNo);

// The command line's kinds "药品停售通知单", "不合格药品报损审批表", "养护检查记录" (save and show).
void registerBillKinds();

} // namespace gsp
