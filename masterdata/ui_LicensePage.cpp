/*
 * Edits one owner's licences in a table widget and writes them back as a whole. setOwner switches
 * the owner, first offering to save the previous one's edits, and load fills the rows from
 * license::ofOwner. save checks the dates, replaces the owner's whole list through
 * licenses::replace and then reloads. m_loading marks cell writes made by code, which the
 * itemChanged handler ignores; for user edits it sets m_modified and recomputes the row's state
 * cell. m_modified drives the save prompt and button, and with no owner the grid and buttons are
 * disabled.
 */
#include "masterdata/ui_LicensePage.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Settings.h"
#include "masterdata/Licenses.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column indexes of the grid; Count sizes the header, width and cell arrays.
enum ColumnOf { Kind, State, Number, Issuer, From, To, File, Memo, Count };

// The kind column chooses from the dictionary.
class KindDelegate : public QStyledItemDelegate {
public:
    KindDelegate(QStringList kinds, QObject* parent) : QStyledItemDelegate(parent), m_kinds(std::move(kinds)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->addItems(m_kinds);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // A text not found in the list (-1) becomes index 0, the first kind.
        box->setCurrentIndex(qMax(0, box->findText(index.data().toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    QStringList m_kinds;
};

// Invalid or null dates show as empty cells.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

} // namespace

TLicensePage::TLicensePage(const QSqlDatabase& db, const QString& ownerKind, QWidget* parent)
    : QWidget(parent), m_db(db), m_ownerKind(ownerKind)
{
    setObjectName(QStringLiteral("tabLicense"));
    auto* v = new QVBoxLayout(this);
    grdLicense = new QTableWidget(0, Count, this);
    grdLicense->setObjectName(QStringLiteral("grdLicense"));
    grdLicense->setHorizontalHeaderLabels({QStringLiteral("证照类别"), QStringLiteral("状态"), QStringLiteral("证照编号"),
                                           QStringLiteral("发证机关"), QStringLiteral("有效期起"), QStringLiteral("有效期至"),
                                           QStringLiteral("扫描件"), QStringLiteral("备注")});
    const int widths[Count] = {120, 60, 110, 100, 80, 80, 120, 100};
    for (int c = 0; c < Count; ++c)
        grdLicense->setColumnWidth(c, widths[c]);
    grdLicense->horizontalHeader()->setStretchLastSection(true);
    grdLicense->verticalHeader()->setDefaultSectionSize(22);
    grdLicense->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdLicense->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList kinds;
    try {
        // A failed read leaves the kind box with no choices.
        kinds = licenses::kindNames(db);
    } catch (const DbError& e) {
        failure::describe(e, QStringLiteral("licence kinds"));
    }
    grdLicense->setItemDelegateForColumn(Kind, new KindDelegate(kinds, grdLicense));
    v->addWidget(grdLicense, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnAddLicense = button("btnAddLicense", QStringLiteral("添加证照"));
    btnDeleteLicense = button("btnDeleteLicense", QStringLiteral("删除证照"));
    btnFile = button("btnFile", QStringLiteral("扫描件..."));
    btnSaveLicense = button("btnSaveLicense", QStringLiteral("保存证照"));
    buttons->addStretch(1);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblLicenseNote"));
    buttons->addWidget(lblNote);
    v->addLayout(buttons);

    connect(btnAddLicense, &QPushButton::clicked, this, &TLicensePage::addRow);
    connect(btnDeleteLicense, &QPushButton::clicked, this, &TLicensePage::removeRow);
    connect(btnFile, &QPushButton::clicked, this, &TLicensePage::chooseFile);
    connect(btnSaveLicense, &QPushButton::clicked, this, [this] { save(); });
    connect(grdLicense, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_loading)
            return;
        m_modified = true;
        // Editing any cell except the state cell recomputes it; updateState writes that cell under
        // m_loading, so it does not come back here.
        if (item->column() != State)
            updateState(item->row());
        updateButtons();
    });
    connect(grdLicense, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    updateButtons();
}

void TLicensePage::setOwner(const QString& ownerNo)
{
    // The same trimmed, non-empty code reloads nothing; an empty code always goes on and clears
    // the grid.
    if (ownerNo.trimmed() == m_owner && !m_owner.isEmpty())
        return;
    // The offer concerns the previous owner, and the switch happens whatever its result.
    offerSave();
    m_owner = ownerNo.trimmed();
    load();
}

bool TLicensePage::offerSave()
{
    if (!m_modified || m_owner.isEmpty())
        return true;
    // No reloads the stored licences, dropping the edits, and counts as done; Yes gives save's
    // result.
    if (!AskYesNo(QStringLiteral("证照已修改，是否保存？"), QStringLiteral("提醒"), false)) {
        load();
        return true;
    }
    return save();
}

void TLicensePage::load()
{
    m_loading = true;
    // Rows are cleared first, so a read error leaves an empty grid and m_modified is reset all the
    // same.
    grdLicense->setRowCount(0);
    QList<license::Licence> list;
    try {
        if (!m_owner.isEmpty())
            list = license::ofOwner(m_db, m_ownerKind, m_owner);
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("licences")), QStringLiteral("错误"), MsgIcon::Error);
    }
    for (const license::Licence& l : list) {
        const int r = grdLicense->rowCount();
        grdLicense->insertRow(r);
        // The state cell is left out here and made by updateState.
        const QString cells[Count] = {l.kind, QString(), l.number, l.issuer, dateText(l.validFrom), dateText(l.validTo), l.filePath, l.memo};
        for (int c = 0; c < Count; ++c)
            if (c != State)
                grdLicense->setItem(r, c, new QTableWidgetItem(cells[c]));
        updateState(r);
    }
    m_loading = false;
    m_modified = false;
    // Long numbers and issuers shown whole.
    for (int c : {int(Kind), int(Number), int(Issuer)}) {
        const int before = grdLicense->columnWidth(c);
        grdLicense->resizeColumnToContents(c);
        // A column never shrinks below its earlier width: 110 wide with contents needing 150
        // becomes 158.
        grdLicense->setColumnWidth(c, qMax(before, grdLicense->columnWidth(c) + 8));
    }
    grdLicense->scrollToTop();
    grdLicense->horizontalScrollBar()->setValue(0);
    updateButtons();
}

void TLicensePage::updateState(int row)
{
    // The flag is restored rather than cleared, so calls from load and addRow keep theirs.
    const bool wasLoading = m_loading;
    m_loading = true;
    license::Licence l;
    auto cell = [&](int c) { return grdLicense->item(row, c) ? grdLicense->item(row, c)->text() : QString(); };
    l.validFrom = licenses::parseDate(cell(From)).value_or(QDate());
    l.validTo = licenses::parseDate(cell(To)).value_or(QDate());
    // 30 days apply when the settings cannot be read.
    int warnDays = 30;
    try {
        warnDays = settings::controls(m_db).licenseWarnDays;
    } catch (const DbError&) {
    }
    const QString state = licenses::stateOf(l, QDate::currentDate(), warnDays);
    auto* item = new QTableWidgetItem(state);
    // The state cell is computed and cannot be edited.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (state == QStringLiteral("已过期") || state == QStringLiteral("未生效"))
        item->setForeground(Qt::red);
    else if (state == QStringLiteral("即将到期"))
        item->setForeground(QColor(0xC0, 0x60, 0x00));
    grdLicense->setItem(row, State, item);
    m_loading = wasLoading;
}

void TLicensePage::updateButtons()
{
    const bool owner = !m_owner.isEmpty();
    grdLicense->setEnabled(owner);
    btnAddLicense->setEnabled(owner);
    btnDeleteLicense->setEnabled(owner && grdLicense->currentRow() >= 0);
    btnFile->setEnabled(owner && grdLicense->currentRow() >= 0);
    // Saving is offered only with an owner and unsaved changes.
    btnSaveLicense->setEnabled(owner && m_modified);
    lblNote->setText(owner ? QString() : QStringLiteral("资料保存后才能录入证照。"));
}

void TLicensePage::addRow()
{
    if (m_owner.isEmpty())
        return;
    const int r = grdLicense->rowCount();
    // The empty cells are written under m_loading, then the row is marked modified by hand and
    // editing starts on its kind cell.
    m_loading = true;
    grdLicense->insertRow(r);
    for (int c = 0; c < Count; ++c)
        if (c != State)
            grdLicense->setItem(r, c, new QTableWidgetItem(QString()));
    updateState(r);
    m_loading = false;
    m_modified = true;
    grdLicense->setFocus();
    grdLicense->setCurrentCell(r, Kind);
    grdLicense->editItem(grdLicense->item(r, Kind));
    updateButtons();
}

void TLicensePage::removeRow()
{
    const int r = grdLicense->currentRow();
    if (r < 0)
        return;
    // The licence leaves the database only when the list is saved.
    grdLicense->removeRow(r);
    m_modified = true;
    updateButtons();
}

void TLicensePage::chooseFile()
{
    const int r = grdLicense->currentRow();
    if (r < 0)
        return;
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择扫描件"), QString(),
                                                      QStringLiteral("扫描件 (*.pdf *.jpg *.jpeg *.png *.tif *.tiff);;所有文件 (*)"));
    // Every row made by load or addRow has a file item, so the cell is there to set.
    if (!file.isEmpty())
        grdLicense->item(r, File)->setText(file);
}

bool TLicensePage::save()
{
    if (m_owner.isEmpty())
        return false;
    if (QWidget* editor = grdLicense->focusWidget(); editor && editor != grdLicense)
        grdLicense->setFocus();   // ends an open editor: its text goes into the cell
    QList<license::Licence> list;
    QStringList problems;
    auto cell = [&](int r, int c) { return grdLicense->item(r, c) ? grdLicense->item(r, c)->text() : QString(); };
    // Rows empty in every column but the state are skipped, so an added row left blank is not
    // saved.
    for (int r = 0; r < grdLicense->rowCount(); ++r) {
        bool blank = true;
        for (int c = 0; c < Count; ++c)
            blank = blank && (c == State || cell(r, c).trimmed().isEmpty());
        if (blank)
            continue;
        license::Licence l;
        l.kind = cell(r, Kind);
        l.number = cell(r, Number);
        l.issuer = cell(r, Issuer);
        l.filePath = cell(r, File);
        l.memo = cell(r, Memo);
        for (const auto& [c, target] : {std::pair{int(From), &l.validFrom}, std::pair{int(To), &l.validTo}}) {
            // A date parseDate rejects adds a message naming the column and the text typed.
            if (const std::optional<QDate> d = licenses::parseDate(cell(r, c)))
                *target = *d;
            else
                problems << grdLicense->horizontalHeaderItem(c)->text() + QStringLiteral("的值“") + cell(r, c).trimmed()
                        + QStringLiteral("”无效!");
        }
        list << l;
    }
    // Any problem stops the save before the database is touched, with every message shown at once.
    if (!problems.isEmpty()) {
        ShowMsg(problems.join(QLatin1Char('\n')), QStringLiteral("错误"), MsgIcon::Error);
        return false;
    }
    try {
        licenses::replace(m_db, m_ownerKind, m_owner, list);
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
        return false;
    } catch (const std::exception& e) {
        ShowMsg(failure::describe(e, QStringLiteral("licences")), QStringLiteral("错误"), MsgIcon::Error);
        return false;
    }
    // Reloading resets m_modified and shows the rows as stored.
    load();
    return true;
}
