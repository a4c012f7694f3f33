#pragma once
// A bill kind as data: its tables, key, number rule, fields, defaults, checks, postings and
// search catalogue. A bill window declares one of these and overrides a few hooks; BillSession
// wires it to row sets, the editing buffer and the approval frame, so the command line and the
// tests run the same bill without a window.

#include "framework/BillAudit.h"
#include "framework/FieldDef.h"
#include "framework/Lookups.h"
#include "framework/MDataSet.h"
#include "framework/RowSet.h"
#include "framework/SearchCatalogue.h"

#include <QSqlDatabase>
#include <functional>
#include <memory>

struct HeaderField {
    enum class Editor { Text, Date, Lookup, Check, Number };
    QString column;
    QString label;
    Editor editor = Editor::Text;
    MasterKind lookup = MasterKind::Store;   // for Editor::Lookup
    bool readOnly = false;
};

struct BillDef {
    QString billKind;        // the bill-number rule's name, e.g. "入库单"
    QString title;           // shown on the bill
    QString headerTable;     // e.g. "T_Store_In"
    QString itemTable;       // e.g. "T_Store_InItem"
    QString keyColumn = QStringLiteral("BillNo");
    int classNo = 0;         // layout and print class
    QString defaultLayout;   // the item grid's columns when none are stored
    QString duplicateMessage = QStringLiteral("单号不能重复!");
    // A bill without item rows is refused with this message when it is saved (and approved);
    // empty: a bill of the kind may have no rows. The bills of drugs set "没有药品明细!".
    QString noItemsMessage;

    // Bills of the kind among the header table's rows (a table two kinds share); empty: all.
    SqlCondition headerCondition;
    // Item rows are added by the program only (rows picked from a list), never typed in.
    bool programRowsOnly = false;

    // The item column the total under the grid sums ("合计"); no total when the items lack it.
    QString sumColumn = QStringLiteral("Amt");

    QList<HeaderField> headerFields;
    QList<FieldDef> itemFields;        // labels, widths and formats of stored item columns
    QList<FieldDef> calculatedFields;  // calculated item columns (names, amounts, margins)

    std::function<void(RowSet& head)> newHeader;   // defaults beyond number, date, operator, store
    std::function<void(RowSet& items)> newItem;
    // Follow-up rules of an item row (drug changed -> unit, unit changed -> price).
    std::function<void(RowSet& items, int row, const QString& column)> itemChanged;
    // Checks: add each failing rule's message.
    std::function<void(ValidationMessages&, const RowSet& head, const QSqlDatabase& db)> validateHeader;
    std::function<void(ValidationMessages&, const RowSet& items, const QSqlDatabase& db)> validateItem;

    QList<BillAudit::Step> posting;       // inside the approval's transaction
    QList<BillAudit::Step> sidePosting;   // inside it too, each undone alone when it fails
    QList<BillAudit::Step> afterCommit;   // after it
    // The kinds of bills whose approved bills, naming a bill of this kind, hold back its withdrawal.
    QList<BillReference> referencedBy;
    std::function<SearchCatalogue()> findCatalogue;

    // The drug list the calculated item fields read (names, specs); the window re-reads it
    // with its other lookup lists.
    std::shared_ptr<QueryRows> pdtList;
};

class BillSession {
public:
    BillSession(BillDef def, const QSqlDatabase& db);

    const BillDef& def() const { return m_def; }
    QSqlDatabase db() const { return m_db; }
    RowSet& head() { return m_head; }
    RowSet& items() { return m_items; }
    TMDataSet& ds() { return m_ds; }
    const BillAudit& audit() const { return m_audit; }

    // Opens every bill of the kind and starts a new one (the window opens on a blank bill).
    void open(bool startNew = true);
    bool isAudited() const;
    BillAudit::Result approve() { return m_audit.run(m_ds, m_db); }

private:
    BillDef m_def;
    QSqlDatabase m_db;
    RowSet m_head;
    RowSet m_items;
    TMDataSet m_ds;
    BillAudit m_audit;
    QString m_shownNumber;   // the number a new bill shows until it is saved
};
