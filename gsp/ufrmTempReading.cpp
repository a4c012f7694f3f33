/*
 * Builds the temperature and humidity register window and the storage-area dialog it opens, with
 * every read, check and write going through gsp::temp. The window keeps the chosen store's areas
 * in m_areas and the period's readings in m_shown. The area combo follows m_areas by index and the
 * grid follows m_shown row for row, so whenever the store changes fillAreas has to run before
 * reload, because reload judges each reading against its area's ranges. Saving a reading, deleting
 * one and closing the area dialog with 保存 all end in reload. The event filter turns Enter into a
 * move to the next field, and on the recorder field into a save.
 */
#include "gsp/ufrmTempReading.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Text.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "core/ufrmShowChild.h"
#include "gsp/GspSheets.h"
#include "printing/urptPrint.h"
#include "stock/StockView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using gsp::temp::Area;
using gsp::temp::Reading;

// Used both as the window title and as the name the window is registered under in
// registerTempWindows.
const QString kTitle = QStringLiteral("温湿度记录");

// An empty optional shows as an empty cell. A value shows with one decimal, so 23.46 shows as
// "23.5".
QString shown(const std::optional<double>& v) { return v ? QString::number(*v, 'f', 1) : QString(); }

// The item is created without an owner; setItem hands it to the table.
QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    return item;
}

// NoFocus keeps the buttons out of the focus chain, so Tab and focusNextChild move only among the
// entry fields.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// An invalid db falls back to dmSys's connection. When dmSys is null as well, m_db stays invalid.
TfrmTempReading::TfrmTempReading(const QSqlDatabase& db, QWidget* parent)
    : QWidget(parent), m_db(db.isValid() ? db : (dmSys ? dmSys->cnn() : QSqlDatabase()))
{
    setObjectName(QStringLiteral("frmTempReading"));
    setWindowTitle(kTitle);
    auto* root = new QVBoxLayout(this);

    // The store, the period and the commands.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("仓库："), this));
    cboStore = new QComboBox(this);
    cboStore->setObjectName(QStringLiteral("cboStore"));
    cboStore->setMinimumWidth(140);
    // Each item's data is the trimmed store number, which storeNo() returns. The text shows the
    // number and then the name.
    for (const stockview::StoreInfo& s : stockview::allStores(m_db))
        cboStore->addItem(s.storeNo.trimmed() + QLatin1Char(' ') + s.storeName, s.storeNo.trimmed());
    // Preselects the operator's own store when it is listed. Otherwise the combo keeps the item it
    // selected when it was filled. The change raises no reload, because no signals are connected
    // yet.
    const int own = cboStore->findData(CurrentStoreNo.trimmed());
    if (own >= 0)
        cboStore->setCurrentIndex(own);
    top->addWidget(cboStore);
    top->addWidget(new QLabel(QStringLiteral("期间："), this));
    dtpFrom = new QDateEdit(this);
    dtpTo = new QDateEdit(this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    const QDate today = QDate::currentDate();
    // The period starts out as the first of the current month through today.
    dtpFrom->setDate(QDate(today.year(), today.month(), 1));
    dtpTo->setDate(today);
    for (QDateEdit* e : {dtpFrom, dtpTo}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    top->addWidget(dtpFrom);
    top->addWidget(new QLabel(QStringLiteral("-"), this));
    top->addWidget(dtpTo);
    top->addStretch(1);
    QPushButton* btnAreas = button(this, "btnAreas", QStringLiteral("存放区域"));
    QPushButton* btnDelete = button(this, "btnDelete", QStringLiteral("删除"));
    QPushButton* btnPreview = button(this, "btnPreview", QStringLiteral("预览"));
    QPushButton* btnPrint = button(this, "btnPrint", QStringLiteral("打印"));
    QPushButton* btnClose = button(this, "btnClose", QStringLiteral("关闭"));
    for (QPushButton* b : {btnAreas, btnDelete, btnPreview, btnPrint, btnClose})
        top->addWidget(b);
    root->addLayout(top);

    // The next reading.
    auto* entry = new QGroupBox(QStringLiteral("新记录"), this);
    auto* g = new QGridLayout(entry);
    cboArea = new QComboBox(entry);
    cboArea->setObjectName(QStringLiteral("cboArea"));
    dtpTime = new QDateTimeEdit(QDateTime::currentDateTime(), entry);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    edtTemp = new QLineEdit(entry);
    edtTemp->setObjectName(QStringLiteral("edtTemp"));
    edtHum = new QLineEdit(entry);
    edtHum->setObjectName(QStringLiteral("edtHum"));
    edtMeasures = new QLineEdit(entry);
    edtMeasures->setObjectName(QStringLiteral("edtMeasures"));
    edtRecorder = new QLineEdit(CurrentOperAcc, entry);
    edtRecorder->setObjectName(QStringLiteral("edtRecorder"));
    lblRange = new QLabel(entry);
    lblRange->setObjectName(QStringLiteral("lblRange"));
    QPushButton* btnSave = button(entry, "btnSave", QStringLiteral("保存"));
    g->addWidget(new QLabel(QStringLiteral("库区："), entry), 0, 0);
    g->addWidget(cboArea, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("记录时间："), entry), 0, 2);
    g->addWidget(dtpTime, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("温度(℃)："), entry), 0, 4);
    g->addWidget(edtTemp, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("湿度(%)："), entry), 0, 6);
    g->addWidget(edtHum, 0, 7);
    g->addWidget(new QLabel(QStringLiteral("采取措施："), entry), 1, 0);
    g->addWidget(edtMeasures, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("记录人："), entry), 1, 4);
    g->addWidget(edtRecorder, 1, 5);
    g->addWidget(lblRange, 1, 6);
    g->addWidget(btnSave, 1, 7);
    for (QLineEdit* e : {edtTemp, edtHum})
        e->setMaximumWidth(90);
    cboArea->setMinimumWidth(110);
    edtRecorder->setMaximumWidth(120);
    // Only the empty column 8 stretches, so the fields keep their set widths at the left.
    g->setColumnStretch(8, 1);
    root->addWidget(entry);

    grdReadings = new QTableWidget(this);
    grdReadings->setObjectName(QStringLiteral("grdReadings"));
    grdReadings->setColumnCount(7);
    grdReadings->setHorizontalHeaderLabels({QStringLiteral("记录时间"), QStringLiteral("库区"), QStringLiteral("温度(℃)"),
                                            QStringLiteral("湿度(%)"), QStringLiteral("情况"), QStringLiteral("采取措施"),
                                            QStringLiteral("记录人")});
    grdReadings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdReadings->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdReadings->setSelectionMode(QAbstractItemView::SingleSelection);
    grdReadings->verticalHeader()->setVisible(false);
    grdReadings->horizontalHeader()->setStretchLastSection(true);
    // Column 0 (time) is 130 wide, column 5 (measures) is 200, and the rest are 90. The last
    // column also stretches to fill the grid.
    for (int c = 0; c < 7; ++c)
        grdReadings->setColumnWidth(c, c == 0 ? 130 : c == 5 ? 200 : 90);
    root->addWidget(grdReadings, 1);

    // This order matches the order the Enter filter walks through with focusNextChild. The filter
    // saves only when it reaches edtRecorder.
    QWidget::setTabOrder(cboArea, dtpTime);
    QWidget::setTabOrder(dtpTime, edtTemp);
    QWidget::setTabOrder(edtTemp, edtHum);
    QWidget::setTabOrder(edtHum, edtMeasures);
    QWidget::setTabOrder(edtMeasures, edtRecorder);
    // Only these six fields get the filter. Enter in the grid or on the top row works as usual.
    for (QWidget* w : std::initializer_list<QWidget*>{cboArea, dtpTime, edtTemp, edtHum, edtMeasures, edtRecorder})
        w->installEventFilter(this);

    // The areas come before the readings, because reload's state column looks each reading's area
    // up in m_areas.
    connect(cboStore, &QComboBox::currentIndexChanged, this, [this] {
        fillAreas();
        reload();
    });
    connect(dtpFrom, &QDateEdit::dateChanged, this, &TfrmTempReading::reload);
    connect(dtpTo, &QDateEdit::dateChanged, this, &TfrmTempReading::reload);
    // Changing the area only updates the range label. The list does not depend on the area.
    connect(cboArea, &QComboBox::currentIndexChanged, this, &TfrmTempReading::showRange);
    connect(btnSave, &QPushButton::clicked, this, &TfrmTempReading::saveReading);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmTempReading::deleteSelected);
    connect(btnAreas, &QPushButton::clicked, this, &TfrmTempReading::editAreas);
    connect(btnPreview, &QPushButton::clicked, this, [this] { printSheet(false); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { printSheet(true); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    // The first fill runs after the connections, so both lists are current before the window
    // shows.
    fillAreas();
    reload();
    edtTemp->setFocus();
}

QString TfrmTempReading::storeNo() const { return cboStore->currentData().toString(); }

void TfrmTempReading::fillAreas()
{
    // The area name is remembered so the same area stays selected across a store change or an area
    // edit. If the name is gone, index 0 is taken, and an empty combo stays at -1.
    const QString was = cboArea->currentText();
    m_areas = gsp::temp::areas(m_db, storeNo());
    // Blocked so the clear and the refill don't call showRange on a half-built list. showRange is
    // called once at the end instead.
    const QSignalBlocker block(cboArea);
    cboArea->clear();
    for (const Area& a : std::as_const(m_areas))
        cboArea->addItem(a.name);
    const int at = cboArea->findText(was);
    cboArea->setCurrentIndex(at >= 0 ? at : 0);
    showRange();
}

void TfrmTempReading::showRange()
{
    const int i = cboArea->currentIndex();
    // The label is blank when the index is -1 or falls outside m_areas, for example when the store
    // has no areas.
    lblRange->setText(i >= 0 && i < m_areas.size() ? QStringLiteral("范围：") + gsp::temp::rangeText(m_areas[i]) : QString());
}

void TfrmTempReading::reload()
{
    // m_shown row i is grid row i. deleteSelected depends on this.
    m_shown = gsp::temp::readings(m_db, storeNo(), dtpFrom->date(), dtpTo->date());
    // Areas are matched by name; with duplicate names the last one inserted wins. A reading whose
    // area no longer exists gets an empty state.
    QHash<QString, Area> byName;
    for (const Area& a : std::as_const(m_areas))
        byName.insert(a.name, a);
    grdReadings->setRowCount(int(m_shown.size()));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int row = 0; row < m_shown.size(); ++row) {
        const Reading& r = m_shown[row];
        QString state;
        if (byName.contains(r.area)) {
            const Area& a = byName[r.area];
            // A missing value never counts as out of range. When both are out, the cell reads
            // "温度、湿度超出范围", in red.
            const bool t = r.temperature && gsp::temp::tempOut(a, *r.temperature);
            const bool h = r.humidity && gsp::temp::humOut(a, *r.humidity);
            state = t && h ? QStringLiteral("温度、湿度超出范围") : t ? QStringLiteral("温度超出范围") : h ? QStringLiteral("湿度超出范围") : QString();
        }
        grdReadings->setItem(row, 0, cell(r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        grdReadings->setItem(row, 1, cell(r.area));
        grdReadings->setItem(row, 2, cell(shown(r.temperature), right));
        grdReadings->setItem(row, 3, cell(shown(r.humidity), right));
        QTableWidgetItem* s = cell(state);
        if (!state.isEmpty())
            s->setForeground(Qt::red);
        grdReadings->setItem(row, 4, s);
        grdReadings->setItem(row, 5, cell(r.measures));
        grdReadings->setItem(row, 6, cell(r.recorder));
    }
    // After each load the last row is selected. An empty list selects nothing.
    if (!m_shown.isEmpty())
        grdReadings->selectRow(int(m_shown.size()) - 1);
}

bool TfrmTempReading::saveReading()
{
    Reading r;
    r.storeNo = storeNo();
    r.area = cboArea->currentText();
    r.time = dtpTime->dateTime();
    QStringList typing;
    // A blank field is skipped, so its optional stays empty. Only non-blank text that parseNumber
    // rejects is collected. With "abc" for temperature and a blank humidity, there is one message
    // line and no save.
    for (auto [edit, value, label] : {std::tuple{edtTemp, &r.temperature, "温度"}, std::tuple{edtHum, &r.humidity, "湿度"}}) {
        if (edit->text().trimmed().isEmpty())
            continue;
        *value = gsp::temp::parseNumber(edit->text());
        if (!*value)
            typing << S(label) + QStringLiteral("不是数字: ") + edit->text().trimmed();
    }
    if (!typing.isEmpty()) {
        ShowMsg(typing.join(QLatin1Char('\n')), gsp::temp::kCaption);
        return false;
    }
    r.measures = edtMeasures->text();
    r.recorder = edtRecorder->text();
    // Refusals from gsp::temp come as BusinessError, with their own message and caption. Any other
    // failure is described as an error, and nothing of the window changes.
    try {
        gsp::temp::addReading(m_db, r);
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), e.caption());
        return false;
    } catch (const std::exception& e) {
        ShowMsg(failure::describe(e, QStringLiteral("temperature reading")), QStringLiteral("错误"), MsgIcon::Error);
        return false;
    }
    // The period takes in the new reading's day.
    if (r.time.date() > dtpTo->date()) {
        // Signals are blocked so widening the period doesn't reload once per date. The single
        // reload below reads the new dates. If the period ends on the 15th and the reading is
        // dated the 20th, dtpTo moves to the 20th.
        const QSignalBlocker block(dtpTo);
        dtpTo->setDate(r.time.date());
    }
    if (r.time.date() < dtpFrom->date()) {
        const QSignalBlocker block(dtpFrom);
        dtpFrom->setDate(r.time.date());
    }
    reload();
    // The area and the recorder are kept for the next reading.
    edtTemp->clear();
    edtHum->clear();
    edtMeasures->clear();
    dtpTime->setDateTime(QDateTime::currentDateTime());
    edtTemp->setFocus();
    return true;
}

bool TfrmTempReading::deleteSelected()
{
    // currentRow indexes m_shown, because reload fills rows in its order. -1 (no current row) or a
    // stale index returns false.
    const int row = grdReadings->currentRow();
    if (row < 0 || row >= m_shown.size())
        return false;
    const Reading& r = m_shown[row];
    if (!AskYesNo(QStringLiteral("确定删除 %1 %2 的记录吗？").arg(r.area, r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                  QStringLiteral("提醒")))
        return false;
    try {
        // The delete goes by id, so two readings with the same area and time are kept apart.
        gsp::temp::deleteReading(m_db, r.id);
    } catch (const std::exception& e) {
        ShowMsg(failure::describe(e, QStringLiteral("temperature reading")), QStringLiteral("错误"), MsgIcon::Error);
        return false;
    }
    reload();
    return true;
}

void TfrmTempReading::editAreas()
{
    // With no store chosen, the area dialog is not opened.
    if (storeNo().isEmpty())
        return;
    TfrmStorageAreas dlg(m_db, storeNo(), this);
    // Only an accepted dialog refreshes the window, and that happens only after its save
    // succeeded. Cancel leaves both lists as they were.
    if (dlg.exec() == QDialog::Accepted) {
        fillAreas();
        reload();
    }
}

void TfrmTempReading::printSheet(bool print)
{
    // The sheet covers the whole calendar month of the period's end date, not the period itself. A
    // period ending mid-month prints that entire month.
    const QDate month = dtpTo->date();
    printing::output(gsp::temperatureSheet(m_db, storeNo(), month.year(), month.month(), CompanyName), print, this);
}

bool TfrmTempReading::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Only plain Enter or keypad Enter is taken; Enter with a modifier goes on to the widget.
        // Returning true swallows the key, so the edit never sees it.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            if (watched == edtRecorder)
                saveReading();
            else
                focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ============================================================================ storage areas

TfrmStorageAreas::TfrmStorageAreas(const QSqlDatabase& db, const QString& storeNo, QWidget* parent)
    : QDialog(parent), m_db(db), m_store(storeNo)
{
    // The grid loads the store's areas as read now. Nothing is written until save() succeeds.
    setObjectName(QStringLiteral("frmStorageAreas"));
    setWindowTitle(QStringLiteral("存放区域 - ") + storeNo);
    auto* root = new QVBoxLayout(this);
    grdAreas = new QTableWidget(this);
    grdAreas->setObjectName(QStringLiteral("grdAreas"));
    grdAreas->setColumnCount(5);
    grdAreas->setHorizontalHeaderLabels({QStringLiteral("区域名称"), QStringLiteral("温度下限(℃)"), QStringLiteral("温度上限(℃)"),
                                         QStringLiteral("湿度下限(%)"), QStringLiteral("湿度上限(%)")});
    grdAreas->verticalHeader()->setVisible(false);
    const QList<Area> list = gsp::temp::areas(db, storeNo);
    grdAreas->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const Area& a = list[row];
        grdAreas->setItem(row, 0, cell(a.name));
        int c = 1;
        for (double v : {a.tempMin, a.tempMax, a.humMin, a.humMax})
            grdAreas->setItem(row, c++, cell(QString::number(v, 'g', 6), Qt::AlignRight | Qt::AlignVCenter));
    }
    for (int c = 0; c < 5; ++c)
        grdAreas->setColumnWidth(c, c == 0 ? 110 : 95);
    grdAreas->setMinimumWidth(500);
    root->addWidget(grdAreas, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* add = buttons->addButton(QStringLiteral("增加"), QDialogButtonBox::ActionRole);
    add->setObjectName(QStringLiteral("btnAdd"));
    QPushButton* remove = buttons->addButton(QStringLiteral("删除"), QDialogButtonBox::ActionRole);
    remove->setObjectName(QStringLiteral("btnRemove"));
    buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnSave"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // A new row takes the default limits in columns 1 to 4 and opens its name cell for editing.
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = grdAreas->rowCount();
        grdAreas->insertRow(row);
        const QStringList defaults{QString(), QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("35"), QStringLiteral("75")};
        for (int c = 0; c < 5; ++c)
            grdAreas->setItem(row, c, cell(defaults[c], c ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
        grdAreas->setCurrentCell(row, 0);
        grdAreas->editItem(grdAreas->item(row, 0));
    });
    // Removal changes only the grid. The database learns of it only when 保存 writes the whole list.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (grdAreas->currentRow() >= 0)
            grdAreas->removeRow(grdAreas->currentRow());
    });
    // The dialog closes only when save() succeeds. A refusal keeps it open with the grid as typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    resize(560, 300);
}

bool TfrmStorageAreas::save()
{
    QList<Area> list;
    QStringList typing;
    const QStringList titles{QString(), QStringLiteral("温度下限"), QStringLiteral("温度上限"), QStringLiteral("湿度下限"), QStringLiteral("湿度上限")};
    for (int row = 0; row < grdAreas->rowCount(); ++row) {
        // A cell with no item reads as empty text.
        auto textAt = [this, row](int c) { return grdAreas->item(row, c) ? grdAreas->item(row, c)->text().trimmed() : QString(); };
        Area a;
        a.storeNo = m_store;
        a.name = textAt(0);
        double* values[] = {nullptr, &a.tempMin, &a.tempMax, &a.humMin, &a.humMax};
        // Every limit that fails to parse adds one line, prefixed with the area's name when it has
        // one, so all bad cells are reported together.
        for (int c = 1; c < 5; ++c) {
            const std::optional<double> v = gsp::temp::parseNumber(textAt(c));
            if (v)
                *values[c] = *v;
            else
                typing << (a.name.isEmpty() ? QString() : a.name + QStringLiteral("的")) + titles[c] + QStringLiteral("不是数字: ") + textAt(c);
        }
        // Rows are collected even when they fail. The list is used only when no typing error was
        // found.
        list << a;
    }
    if (!typing.isEmpty()) {
        ShowMsg(typing.join(QLatin1Char('\n')), gsp::temp::kCaption);
        return false;
    }
    try {
        // The whole grid's list goes to saveAreas for the store in one call.
        gsp::temp::saveAreas(m_db, m_store, list);
        return true;
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), e.caption());
    } catch (const std::exception& e) {
        ShowMsg(failure::describe(e, QStringLiteral("storage areas")), QStringLiteral("错误"), MsgIcon::Error);
    }
    return false;
}

// The title doubles as the key the window is found by in the registry.
void registerTempWindows() { WindowRegistry::instance().add<TfrmTempReading>(kTitle); }
