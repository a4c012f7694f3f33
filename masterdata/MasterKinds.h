#pragma once
// What each kind of master record and each dictionary is: its table, key, labels, messages,
// right, list columns and filter catalogue. The windows, the editing rules and the import all
// read these, so a label or a message is written once.
//
// Also the questions the rules ask the database about a code: whether other rows refer to it,
// which units of a drug approved bills use, whether a drug has stock or bill rows.

#include "framework/Conditions.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace md {

// ---------------------------------------------------------------- master records

enum class Kind { Pdt, Emp, Client, Provider, Store };

struct Field {
    QString column;   // canonical column name
    QString label;    // label in the record dialog
};

struct ListColumn {
    QString column;   // column of the set, or a calculated field (PdtClsName, DeptName, AreaName)
    QString title;
    int width;
};

struct KindInfo {
    Kind kind;
    QString table;          // "TF_Emp"
    QString key;            // "EmpNo"
    QString nameColumn;     // "EmpName"
    QString caption;        // caption of the list and the dialog, and the command name
    QString listClass;      // window classes
    QString dialogClass;
    QString emptyKeyMsg;
    QString emptyNameMsg;
    QString duplicateMsg;
    int right;              // rights-string position; 0 = none
    int layoutClass;        // TS_Custom class of the list; 0 = the layout is not stored
    QString printTitle;
    QString lastField;      // Enter here starts the next new record
    QList<Field> fields;    // the dialog's fields in tab order
    QList<ListColumn> listColumns;
    QList<CatalogueEntry> filter;   // the filter catalogue; empty: the list has no find command
};

const KindInfo& info(Kind kind);
const QList<Kind>& allKinds();
// The kind whose table is the given one (case-insensitive); false when none.
bool kindOfTable(const QString& table, Kind* out);

// The dialog label of a column of the kind's table; the column name when there is none.
QString labelOf(Kind kind, const QString& column);
// A yes/no column a dialog shows as a check box (是否处方药, 需扫追溯码, 含麻黄碱, 零售客户).
bool isFlagColumn(const QString& column);

// The width (characters) of a text column, 0 for other columns.
int textWidth(const QString& table, const QString& column);

// The "<label>不能超过<n>个字符!" message.
QString tooLongMsg(const QString& label, int width);

// The message when a code that other rows use is changed.
QString codeInUseMsg(const QString& keyLabel);

// The list's built-in column layout ("PdtNo[80]BarCode[100]..."), used until the user stores one.
QString defaultLayout(Kind kind);

// The choices of the employee dialog.
const QStringList& sexChoices();
const QStringList& eduChoices();

// ---------------------------------------------------------------- dictionaries

// LicenseKind: the licence kinds (证照类别); licences name a kind by its name, so a name in use
// stays as it is and its entry is not deleted.
enum class Dict { PayMode, Dept, Area, PdtCls, LicenseKind };

struct DictInfo {
    Dict dict;
    QString caption;     // "结算方式"
    QString table;       // "TD_PayMode"
    QString stem;        // "PayMode"
    QString codeColumn;  // "PayModeNo"
    QString nameColumn;  // "PayModeName"
    bool tree;
    QString treeView;    // "v_TreeDept"; empty for the flat dictionary
};

const DictInfo& dictInfo(Dict dict);
const QList<Dict>& allDicts();
bool dictOfCaption(const QString& caption, Dict* out);
bool dictOfTable(const QString& table, Dict* out);

// ---------------------------------------------------------------- references

// Whether any row other than the record itself refers to the code: bills, stock, barcodes,
// prices, other master records, and for a graded dictionary its own children. A drug's units
// belong to the drug and do not count. Codes are compared trimmed and regardless of case.
// ownId excludes the entry itself from its own table (a self-parented dictionary entry).
bool codeInUse(const QSqlDatabase& db, const QString& table, const QString& code, const QVariant& ownId = {});
// The tables and columns that codeInUse looks at, for one master table.
QList<QPair<QString, QString>> referencingColumns(const QString& table);

// Units (upper-cased, trimmed) that rows of approved bills (and settled counter sales) use for
// the drug: changing the rate or name of one of them would make a withdrawal reverse another
// quantity than the approval posted.
QSet<QString> unitsInApprovedBills(const QSqlDatabase& db, const QString& pdtNo);
// A stock row with a quantity, or a stock total on the drug.
bool pdtHasStock(const QSqlDatabase& db, const QString& pdtNo);
// Any bill or register row naming the drug (approved or not).
bool pdtHasBillRows(const QSqlDatabase& db, const QString& pdtNo);

// Unit names are compared like this everywhere.
inline QString unitKey(const QString& name) { return name.trimmed().toUpper(); }

} // namespace md
