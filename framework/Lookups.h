#pragma once
// How codes are entered: a typed drug number, help code or barcode turned into a drug, the
// units and batches a row may take, the finders over the master data, and what a lookup box
// does with typed text. No window here; the lookup and grid widgets call these.

#include "framework/QueryRows.h"
#include "framework/SearchCatalogue.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class RowSet;

// ---- item grid ----

// The typed text as a barcode: a lot's barcode (TF_PdtBarcode) gives drug and batch, a drug's
// own barcode the drug and an empty batch. When found and the item set has a row, the current
// row gets them (batchColumn may be empty: then only the drug). True when the text is a
// known barcode.
bool ResolveBarcode(const QSqlDatabase& db, RowSet& items, const QString& pdtColumn, const QString& batchColumn,
                    const QString& text);

enum class PdtCodeResult {
    DrugNo,       // the text is a drug number (the row holds it as stored)
    HelpCode,     // the text was one drug's help code, replaced by its number
    OpenFinder    // nothing, or several drugs share the help code: the finder opens with the text
};
// Appends a row when the set is empty, then resolves the text in the current row's drug column.
PdtCodeResult ResolvePdtCode(const QSqlDatabase& db, RowSet& items, const QString& pdtColumn, const QString& text);

// Whether the store holds the batch of the drug (an empty batch matches the batchless row);
// with inStockOnly only a row with a positive quantity counts. False means: open the batch list.
bool CheckBatch(const QSqlDatabase& db, const QString& store, const QString& pdtNo, const QString& batchNo,
                bool inStockOnly);

// The drug's units (base unit and extra units), ordered by name.
QStringList UnitList(const QSqlDatabase& db, const QString& pdtNo);
// The same list as a query for the pickers: one column UnitName, the drug's number bound.
QString UnitListSql();
// The batch list of a drug in a store, oldest manufacture first; key BatchNo.
SearchCatalogue BatchCatalogue(const QString& store, const QString& pdtNo, bool inStockOnly);

// ---- drug finder ----

// The list behind the drug finder: a query runs only when the text is started, shortened or
// changed other than by appending; typing more only narrows the rows already read.
class DrugFinder {
public:
    explicit DrugFinder(QSqlDatabase db);
    static SearchCatalogue catalogue();   // base list and its ten search columns
    static constexpr int kLayoutClass = 991;

    QueryRows& rows() { return m_rows; }
    void setText(const QString& text);    // throws DbError
    void reset();                         // closes the list (a new call starts afresh)
    bool canConfirm() const { return m_rows.rowCount() > 0; }
    QString pdtNoOf(int row) const { return m_rows.value(row, QStringLiteral("PdtNo")).toString(); }

private:
    QSqlDatabase m_db;
    QueryRows m_rows;
    QString m_lastQuery;   // upper case
};

// ---- master-data finders and lists ----

enum class MasterKind { Emp, Client, Provider, Pdt, Store, PayMode, Dept, Area, PdtCls };

SearchCatalogue FindEmpCatalogue(const QDate& today = QDate::currentDate());
SearchCatalogue FindClientCatalogue();
SearchCatalogue FindProviderCatalogue();
SearchCatalogue FindPdtCatalogue();
SearchCatalogue FindStoreCatalogue();
// "部门资料", "药品类别", "地区资料", "结算方式"; nothing for any other caption.
std::optional<SearchCatalogue> FindDictCatalogue(const QString& caption);

// The list a lookup box of that kind reads (code, name and what the finders show).
QString masterListQuery(MasterKind kind);
QString masterKeyField(MasterKind kind);
QString masterListField(MasterKind kind);

// The right a new record of that kind needs (0: none). Without it the operator is told and
// false returned.
int newRecordRight(MasterKind kind);
bool CheckNewRecordRight(MasterKind kind);

// ---- lookup box ----

struct LookupResolution {
    enum class Outcome { Cleared, Found, NotFound } outcome;
    QVariant key;
};
// The trimmed text against the list: empty clears the code; else the row whose searchField
// (when given) or else listField equals the text, letter case ignored.
LookupResolution resolveLookup(const QueryRows& list, const QString& typed, const QString& keyField,
                               const QString& listField, const QString& searchField);
// The listField of the row whose keyField equals the code (letter case ignored); empty if none.
QString lookupDisplay(const QueryRows& list, const QVariant& code, const QString& keyField, const QString& listField);
