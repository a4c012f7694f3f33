/*
 * Builds the record dialog of a master kind on the base dialog, over MasterData's master set. The
 * kind's field list decides each column's editor, lookup columns get lists loaded from SQL, and
 * customers and suppliers get a tab with a licence page. updateKeyLock makes the key editor
 * read-only while MasterData reports the code locked, and updateLicenseOwner points the licence
 * page at the stored code. Both run on the set's currentChanged and the data set's operationDone.
 * Plain Enter in the last field runs New, and closing first lets the licence page offer its save.
 */
#include "masterdata/ufrmMasterDlg.h"

#include "core/DbError.h"
#include "framework/ui_DBControls.h"
#include "masterdata/udmDict.h"
#include "masterdata/ui_LicensePage.h"
#include "stock/LicenseRule.h"

#include <QCloseEvent>
#include <QCompleter>
#include <QFormLayout>
#include <QKeyEvent>
#include <QTabWidget>

namespace {

// The list a lookup column is chosen from: its SELECT, key, shown and searched columns.
struct ListOf {
    QString select, key, shown, search;
};

// An empty select means the column has no list, and makeField tests just that to pick a lookup
// box; the tree dictionaries key and search on the column itself and show "Display", while
// SaveStoreNo maps onto the store list's StoreNo.
ListOf listOf(const QString& column)
{
    if (column == QLatin1String("DeptNo"))
        return {md::treeListSql(md::Dict::Dept), column, QStringLiteral("Display"), column};
    if (column == QLatin1String("AreaNo"))
        return {md::treeListSql(md::Dict::Area), column, QStringLiteral("Display"), column};
    if (column == QLatin1String("PdtClsNo"))
        return {md::treeListSql(md::Dict::PdtCls), column, QStringLiteral("Display"), column};
    if (column == QLatin1String("SaveStoreNo"))
        return {md::storeListSql(), QStringLiteral("StoreNo"),
                QStringLiteral("StoreName"), QStringLiteral("StoreNo")};
    return {};
}

} // namespace

TfrmMasterDlg::TfrmMasterDlg(MasterData& data, QWidget* parent) : TfrmBaseDialog(parent), m_data(data)
{
    const md::KindInfo& k = data.info();
    // Drops the first four characters of the class name, so "TfrmEmpDlg" would give "frmEmpDlg".
    setObjectName(QStringLiteral("frm") + k.dialogClass.mid(4));
    setWindowTitle(k.caption);
    HiddenCommands = {Cmd::Modify, Cmd::Audit, Cmd::Cancel, Cmd::Find, Cmd::Custom, Cmd::Excel, Cmd::Preview, Cmd::Print};
    // Stores also lose the first, prior, next and last record commands.
    if (data.kind() == md::Kind::Store)
        HiddenCommands += {Cmd::First, Cmd::Prior, Cmd::Next, Cmd::Last};
    setConnection(data.database());
    setDataSet(&data.master(), k.key);
    data.wire(*MDataSet1);
    connect(&data.master(), &RowSet::currentChanged, this, [this] { updateKeyLock(); });
    connect(MDataSet1, &TMDataSet::operationDone, this, [this] { updateKeyLock(); });

    // Employees, customers, suppliers and stores: one column of labelled fields; customers and
    // suppliers have them on "基本信息" beside "证照".
    if (data.kind() != md::Kind::Pdt) {
        QWidget* fieldsParent = pnlFields;
        QFormLayout* form = fieldsLayout;
        if (data.kind() == md::Kind::Provider || data.kind() == md::Kind::Client) {
            pgcMaster = new QTabWidget(pnlFields);
            pgcMaster->setObjectName(QStringLiteral("pgcMaster"));
            pgcMaster->setMinimumWidth(640);   // the licences' columns
            fieldsLayout->addRow(pgcMaster);
            fieldsParent = new QWidget;
            fieldsParent->setObjectName(QStringLiteral("tabBase"));
            form = new QFormLayout(fieldsParent);
            pgcMaster->addTab(fieldsParent, QStringLiteral("基本信息"));
            // The page is made without a parent; addTab reparents it into the tab widget.
            pgcMaster->addTab(makeLicensePage(nullptr), QStringLiteral("证照"));
        }
        for (const md::Field& f : k.fields) {
            QWidget* w = makeField(f.column, fieldsParent);
            // A check box carries its own caption.
            form->addRow(md::isFlagColumn(f.column) ? QString() : f.label, w);
        }
        // QHash::value gives null when the key column has no editor, leaving FirstControl unset.
        FirstControl = m_fields.value(k.key);
        setLastField(m_fields.value(k.lastField));
        // Run once so the lock fits the row the dialog opens on before any signal arrives.
        updateKeyLock();
        UpdateCommands();
    }
}

TLicensePage* TfrmMasterDlg::makeLicensePage(QWidget* parent)
{
    const md::Kind kind = m_data.kind();
    // Any kind other than supplier or customer files its licences as a drug's.
    const QString owner = kind == md::Kind::Provider ? license::kProvider : kind == md::Kind::Client ? license::kClient : license::kDrug;
    m_licensePage = new TLicensePage(connection(), owner, parent);
    connect(&m_data.master(), &RowSet::currentChanged, this, [this] { updateLicenseOwner(); });
    connect(MDataSet1, &TMDataSet::operationDone, this, [this] { updateLicenseOwner(); });
    updateLicenseOwner();
    return m_licensePage;
}

void TfrmMasterDlg::updateLicenseOwner()
{
    if (!m_licensePage)
        return;
    const RowSet& s = m_data.master();
    QString code;
    // Closed or empty sets and inserted rows give an empty code, which leaves the page without an
    // owner; the original value is used so a key edited but not yet saved still shows the licences
    // filed under the stored code.
    if (s.isActive() && !s.isEmpty() && s.rowStatus(s.current()) != RowSet::RowStatus::Inserted)
        code = s.originalValue(s.current(), s.indexOf(m_data.info().key)).toString();
    m_licensePage->setOwner(code);
}

QWidget* TfrmMasterDlg::makeField(const QString& column, QWidget* parent)
{
    RowSet* set = &m_data.master();
    QWidget* w = nullptr;
    const ListOf list = listOf(column);
    if (!list.select.isEmpty()) {
        auto* box = new TZtDBLookupComboBoxEx(set, column, parent);
        box->setObjectName(QStringLiteral("lcb") + column);
        auto* rows = new QueryRows(box);
        try {
            // A failed load is only warned about, and the box then offers whatever rows were
            // loaded, possibly none.
            rows->load(connection(), list.select);
        } catch (const DbError& e) {
            qWarning("lookup list: %s", e.what());
        }
        box->ListSource = rows;
        box->KeyField = list.key;
        box->ListField = list.shown;
        box->SearchField = list.search;
        box->ShowButton = false;
        box->refresh();
        // Kept by column so MDataSet1RefreshLookUp can reload each list with its SELECT.
        m_lists.insert(column, rows);
        w = box;
    } else if (column == QLatin1String("Birthday") || column == QLatin1String("JoinDate")) {
        auto* d = new TZtDBEditDate(set, column, parent);
        d->setObjectName(QStringLiteral("dte") + column);
        w = d;
    } else if (md::isFlagColumn(column)) {
        auto* c = new TZtDBCheckBox(set, column, md::labelOf(m_data.kind(), column), parent);
        c->setObjectName(QStringLiteral("chk") + column);
        w = c;
    } else {
        auto* e = new TZtDBEdit(set, column, parent);
        e->setObjectName(QStringLiteral("edt") + column);
        // Offered choices; anything else typed is taken as well.
        QStringList choices;
        if (column == QLatin1String("Sex"))
            choices = md::sexChoices();
        else if (column == QLatin1String("EduLevel"))
            choices = md::eduChoices();
        if (!choices.isEmpty()) {
            auto* c = new QCompleter(choices, e);
            // The popup offers the whole list whatever has been typed.
            c->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
            e->setCompleter(c);
        }
        w = e;
    }
    // Every editor is recorded by column, whatever its type, for the key, the last field and the
    // lookup refresh.
    m_fields.insert(column, w);
    return w;
}

void TfrmMasterDlg::setLastField(QWidget* editor)
{
    m_last = editor;
    // A date editor's inner edit gets the filter, so the filter sees the keys typed into it.
    if (auto* d = qobject_cast<TZtDBEditDate*>(editor))
        m_last = d->edit();
    if (m_last)
        m_last->installEventFilter(this);
}

void TfrmMasterDlg::updateKeyLock()
{
    // The fields are stored as QWidget; a missing key editor, or one that is not a BoundControl,
    // leaves nothing to lock.
    auto* key = dynamic_cast<BoundControl*>(m_fields.value(m_data.info().key));
    if (!key)
        return;
    bool locked = false;
    try {
        // A database error leaves the key editable and is only warned about.
        locked = m_data.keyLocked();
    } catch (const DbError& e) {
        qWarning("code in use: %s", e.what());
    }
    key->setForcedReadOnly(locked);
}

void TfrmMasterDlg::MDataSet1RefreshLookUp()
{
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it) {
        try {
            it.value()->load(connection(), listOf(it.key()).select);
        } catch (const DbError& e) {
            qWarning("lookup list: %s", e.what());
        }
        // After its list is reloaded, each bound box is refreshed so its shown text matches the
        // new rows.
        if (auto* b = dynamic_cast<BoundControl*>(m_fields.value(it.key())))
            b->refresh();
    }
}

void TfrmMasterDlg::closeEvent(QCloseEvent* e)
{
    // offerSave gives false only when a chosen save failed; the close is then ignored and the
    // dialog stays open.
    if (m_licensePage && !m_licensePage->offerSave()) {
        e->ignore();
        return;
    }
    TfrmBaseDialog::closeEvent(e);
}

bool TfrmMasterDlg::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_last && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only plain Enter counts, and only while New is enabled; the key is then consumed, and
        // every other event goes on to the base filter.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier
            && commandStates().isEnabled(Cmd::New)) {
            runCommand(Cmd::New);
            return true;
        }
    }
    return TfrmBaseDialog::eventFilter(o, e);
}
