/*
 * Builds a working bill from a BillDef. It styles the header and item row sets from the definition
 * and links them as master and items in the editing buffer. It also installs the defaults for new
 * bills and rows, the number preview with its redraw at save time, and the checks, then hands the
 * definition's steps to the approval frame. The hooks capture this, so they act on this session
 * object; open reads the rows afterwards and may start a blank bill.
 */
#include "framework/BillDef.h"

#include "core/Dialect.h"
#include "core/uPublic_Pro.h"
#include "core/uPublic_Var.h"

#include <QDateTime>

BillSession::BillSession(BillDef def, const QSqlDatabase& db)
    : m_def(std::move(def)), m_db(db), m_head(m_def.headerTable, RowSet::Mode::Immediate),
      m_items(m_def.itemTable, RowSet::Mode::Batch)
{
    // Only display properties are copied onto the item columns; the rest of each column's
    // definition stays as the row set has it.
    for (const FieldDef& f : m_def.itemFields) {
        FieldDef& t = m_items.fieldRef(f.name);
        t.label = f.label;
        t.width = f.width;
        t.readOnly = f.readOnly;
        t.visible = f.visible;
        t.format = f.format;
        t.mask = f.mask;
    }
    for (const FieldDef& f : m_def.calculatedFields)
        m_items.addCalculated(f);
    for (const HeaderField& h : m_def.headerFields) {
        FieldDef& t = m_head.fieldRef(h.column);
        t.label = h.label;
        // A header field's flag can only add read-only, never clear it.
        t.readOnly = t.readOnly || h.readOnly;
    }

    m_head.setFixedCondition(m_def.headerCondition);
    m_items.setProgramRowsOnly(m_def.programRowsOnly);
    m_ds.link(&m_head, m_def.keyColumn, &m_items, m_def.keyColumn);
    m_ds.GuardColumn = QStringLiteral("IsAudit");
    m_ds.DuplicateMessage = m_def.duplicateMessage;
    m_ds.Sum1Field = m_def.sumColumn;
    // The lock test holds for a header row whose IsAudit is nonzero.
    m_head.setRecordLock([](const RowSet& s) { return s.value(QStringLiteral("IsAudit")).toInt() != 0; });

    m_head.onNewRecord = [this](RowSet& h) {
        // The number shown is a preview; the one written is drawn inside the saving transaction.
        try {
            // If no preview can be drawn, the number stays empty; PrepareSave then does not redraw
            // it.
            m_shownNumber = NewBillNo(m_db, m_def.billKind);
        } catch (const std::exception&) {
            m_shownNumber.clear();
        }
        h.setValue(m_def.keyColumn, m_shownNumber);
        h.setValue(QStringLiteral("BillDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        h.setValue(QStringLiteral("OperAcc"), CurrentOperAcc);
        h.setValue(QStringLiteral("IsAudit"), 0);
        // StoreNo is set only when the header table has that column.
        if (h.indexOf(QStringLiteral("StoreNo")) >= 0)
            h.setValue(QStringLiteral("StoreNo"), CurrentStoreNo);
        // newHeader runs after the common defaults, so it can override any of them.
        if (m_def.newHeader)
            m_def.newHeader(h);
    };
    m_items.onNewRecord = [this](RowSet& s) {
        // Quantity 1 and Agio 100 apply only to item tables that have those columns; newItem runs
        // afterwards and may change them.
        if (s.indexOf(QStringLiteral("Quantity")) >= 0)
            s.setValue(QStringLiteral("Quantity"), 1);
        if (s.indexOf(QStringLiteral("Agio")) >= 0)
            s.setValue(QStringLiteral("Agio"), 100);
        if (m_def.newItem)
            m_def.newItem(s);
    };
    if (m_def.itemChanged)
        m_items.onFieldChange = m_def.itemChanged;

    m_ds.PrepareSave = [this](TMDataSet& ds) {
        RowSet& h = *ds.MasterDataSource;
        // Only a bill not yet stored gets a number here; an edited, saved bill keeps its own.
        if (h.rowStatus(h.current()) != RowSet::RowStatus::Inserted)
            return;
        const QString shown = h.value(m_def.keyColumn).toString();
        // A number the user typed is kept (the duplicate check guards it); the shown preview is
        // drawn again here, under the writer lock, so two workstations never share it.
        if (!m_shownNumber.isEmpty() && shown == m_shownNumber)
            h.setValue(m_def.keyColumn, NewBillNo(m_db, m_def.billKind));
    };
    m_ds.Validate = [this](TMDataSet& ds) {
        ValidationMessages m;
        if (m_def.validateHeader)
            m_def.validateHeader(m, *ds.MasterDataSource, m_db);
        m.throwIfAny();
    };
    m_ds.ValidateItem = [this](TMDataSet& ds) {
        ValidationMessages m;
        if (m_def.validateItem)
            m_def.validateItem(m, *ds.Item1DataSource, m_db);
        m.throwIfAny();
    };
    // After the item pass, which drops a row appended but never typed into.
    m_ds.BeforeSave = [this](TMDataSet& ds) {
        if (!m_def.noItemsMessage.isEmpty() && ds.Item1DataSource && ds.Item1DataSource->isEmpty())
            throw ValidationError(m_def.noItemsMessage);
    };
    // The same definition feeds both the save rule and the approval, so approving a bill without
    // rows is refused with the same message.
    m_audit.postingSteps = m_def.posting;
    m_audit.sideSteps = m_def.sidePosting;
    m_audit.noItemsMessage = m_def.noItemsMessage;
    m_audit.afterCommitSteps = m_def.afterCommit;
    m_audit.referencedBy = m_def.referencedBy;
}

void BillSession::open(bool startNew)
{
    m_head.open(m_db);
    m_items.open(m_db);
    if (startNew)
        m_ds.New(m_db);
}

bool BillSession::isAudited() const
{
    // With no bill loaded, this is false.
    return !m_head.isEmpty() && m_head.value(QStringLiteral("IsAudit")).toInt() != 0;
}
