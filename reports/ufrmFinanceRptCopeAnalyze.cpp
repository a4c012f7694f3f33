/*
 * Builds the ageing dialog: a cut-off date, an editable table of age bands (title, minimum and
 * maximum days), a region box that refills a checkable partner list, and three report kinds. The
 * constructor loads the stored bands and the regions, then lists the first region's partners.
 * params() reads every box into report::Params, and confirm() checks them against the declaration,
 * saves the bands, accepts the dialog and opens the declaration's report window, handing it those
 * parameters. Key presses on the band table pass through eventFilter, which grows the table.
 */
#include "reports/ufrmFinanceRptCopeAnalyze.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/ufrmShowChild.h"
#include "reports/ufrmBaseRpt.h"
#include "trade/ufrmTradeBill.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("提示");
}

TfrmFinanceRptCopeAnalyze::TfrmFinanceRptCopeAnalyze(const report::Declaration& d, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_d(d), m_db(TfrmTradeBill::business(db)), m_buying(d.windowClass.endsWith(QLatin1String("Provider")))
{
    setObjectName(m_buying ? QStringLiteral("TfrmFinanceRptCopeAnalyzeProvider") : QStringLiteral("TfrmFinanceRptCopeAnalyzeClient"));
    setWindowTitle(d.caption);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("截止日期:"), this));
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("dtpDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    top->addWidget(m_date);
    top->addStretch();
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    // 帐龄分组: the band table, edited in place; Down on the last row adds a row (at most six).
    auto* bandBox = new QGroupBox(QStringLiteral("帐龄分组"), this);
    auto* bandLay = new QVBoxLayout(bandBox);
    m_bands = new QTableWidget(0, 3, bandBox);
    m_bands->setObjectName(QStringLiteral("grdBands"));
    m_bands->setHorizontalHeaderLabels({QStringLiteral("报表标题"), QStringLiteral("最小天数"), QStringLiteral("最大天数")});
    m_bands->verticalHeader()->hide();
    // The filter sees the table's key presses before the table does, so eventFilter can take Down
    // and Insert for adding rows.
    m_bands->installEventFilter(this);
    auto* del = new QPushButton(QStringLiteral("删除分组"), bandBox);
    del->setObjectName(QStringLiteral("btnDelete"));
    bandLay->addWidget(m_bands);
    bandLay->addWidget(del);
    middle->addWidget(bandBox, 1);

    // 帐簿范围: the region and the ticked partners.
    auto* rangeBox = new QGroupBox(QStringLiteral("帐簿范围"), this);
    auto* rangeLay = new QVBoxLayout(rangeBox);
    auto* regionLine = new QHBoxLayout;
    regionLine->addWidget(new QLabel(QStringLiteral("所属地区:"), rangeBox));
    m_region = new QComboBox(rangeBox);
    m_region->setObjectName(QStringLiteral("cbxArea"));
    regionLine->addWidget(m_region, 1);
    rangeLay->addLayout(regionLine);
    rangeLay->addWidget(new QLabel(m_buying ? QStringLiteral("选择供应商:") : QStringLiteral("选择客户:"), rangeBox));
    m_partners = new QListWidget(rangeBox);
    m_partners->setObjectName(QStringLiteral("lstParty"));
    rangeLay->addWidget(m_partners, 1);
    auto* tickLine = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("全选"), rangeBox);
    auto* none = new QPushButton(QStringLiteral("全清"), rangeBox);
    tickLine->addWidget(all);
    tickLine->addWidget(none);
    rangeLay->addLayout(tickLine);
    middle->addWidget(rangeBox, 1);
    root->addLayout(middle, 1);

    // 报表种类
    auto* kindBox = new QGroupBox(QStringLiteral("报表种类"), this);
    auto* kindLay = new QHBoxLayout(kindBox);
    m_kind = new QButtonGroup(this);
    const QStringList kinds{QStringLiteral("合计"), QStringLiteral("比例"), QStringLiteral("综合")};
    for (int i = 0; i < kinds.size(); ++i) {
        auto* r = new QRadioButton(kinds[i], kindBox);
        // The first kind starts checked and the group is exclusive, so checkedId() in params()
        // always finds the button's index, which is cast to report::AgeKind.
        r->setChecked(i == 0);
        m_kind->addButton(r, i);
        kindLay->addWidget(r);
    }
    root->addWidget(kindBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // If loading the bands or regions throws, the error is shown and the dialog still opens with
    // whatever rows were added before the failure.
    try {
        for (const report::AgeBand& b : report::storedBands(m_db)) {
            const int r = m_bands->rowCount();
            m_bands->insertRow(r);
            m_bands->setItem(r, 0, new QTableWidgetItem(b.title));
            // The stored day limits go in as text; params() turns them back into numbers with
            // toInt.
            m_bands->setItem(r, 1, new QTableWidgetItem(QString::number(b.oldB)));
            m_bands->setItem(r, 2, new QTableWidgetItem(QString::number(b.oldE)));
        }
        // Each region's number is kept as item data; fillPartners passes the current item's data
        // to partnersOfRegion.
        m_region->addItem(QStringLiteral("<全部>"), QString());
        QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT AreaNo, AreaName FROM v_TreeArea ORDER BY Belong"));
        while (q.next())
            m_region->addItem(q.value(1).toString(), q.value(0).toString());
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmFinanceRptCopeAnalyze")), QStringLiteral("错误"), MsgIcon::Error);
    }
    // Called before the region signal is connected: adding the first region already made it
    // current, and that change triggered no refill, so this call fills the list once.
    fillPartners();

    // From here on every region change clears the partner list and refills it, dropping any ticks.
    connect(m_region, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { fillPartners(); });
    connect(all, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(del, &QPushButton::clicked, this, [this] { deleteBand(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    resize(720, 420);
}

void TfrmFinanceRptCopeAnalyze::fillPartners()
{
    // The list is emptied first, so a failing query leaves it empty.
    m_partners->clear();
    try {
        for (const auto& p : report::partnersOfRegion(m_db, m_buying, m_region->currentData().toString())) {
            auto* item = new QListWidgetItem(p.first + QStringLiteral("  ") + p.second, m_partners);
            // The partner number is kept in UserRole and is what params() collects; the shown text
            // is number, two spaces, name.
            item->setData(Qt::UserRole, p.first);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmFinanceRptCopeAnalyze")), QStringLiteral("错误"), MsgIcon::Error);
    }
}

void TfrmFinanceRptCopeAnalyze::setAll(bool ticked)
{
    for (int i = 0; i < m_partners->count(); ++i)
        m_partners->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmFinanceRptCopeAnalyze::deleteBand()
{
    // currentRow() is -1 when no cell is current, and then nothing is removed.
    const int r = m_bands->currentRow();
    if (r >= 0)
        m_bands->removeRow(r);
}

void TfrmFinanceRptCopeAnalyze::appendBand()
{
    // At report::kMaxAgeBands rows nothing is added, yet eventFilter still swallows the key, so
    // Down on the last row does nothing.
    if (m_bands->rowCount() >= report::kMaxAgeBands)
        return;
    const int r = m_bands->rowCount();
    m_bands->insertRow(r);
    m_bands->setItem(r, 0, new QTableWidgetItem(QString()));
    m_bands->setItem(r, 1, new QTableWidgetItem(QStringLiteral("0")));
    m_bands->setItem(r, 2, new QTableWidgetItem(QStringLiteral("0")));
    // A new band starts with an empty title and 0 to 0 days, and its title cell becomes current
    // for typing.
    m_bands->setCurrentCell(r, 0);
}

bool TfrmFinanceRptCopeAnalyze::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bands && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // With an empty table currentRow() and rowCount() - 1 are both -1, so Down also adds the
        // first band; Insert adds one from any row.
        if ((k->key() == Qt::Key_Down && m_bands->currentRow() == m_bands->rowCount() - 1) || k->key() == Qt::Key_Insert) {
            appendBand();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

report::Params TfrmFinanceRptCopeAnalyze::params() const
{
    report::Params p;
    p.to = m_date->date();
    // from equals to, so the period is the single cut-off day.
    p.from = p.to;
    for (int i = 0; i < m_partners->count(); ++i)
        if (m_partners->item(i)->checkState() == Qt::Checked)
            p.parties << m_partners->item(i)->data(Qt::UserRole).toString();
    for (int r = 0; r < m_bands->rowCount(); ++r) {
        // A row may lack an item; it reads as empty text, and empty or non-numeric day text turns
        // into 0 through toInt.
        auto text = [this, r](int c) { return m_bands->item(r, c) ? m_bands->item(r, c)->text().trimmed() : QString(); };
        // Bands are taken in table order with titles cut to 16 characters; the order and overlap
        // of the day limits are not checked here.
        p.bands << report::AgeBand{text(0).left(16), text(1).toInt(), text(2).toInt()};
    }
    p.ageKind = static_cast<report::AgeKind>(m_kind->checkedId());
    return p;
}

void TfrmFinanceRptCopeAnalyze::confirm()
{
    const report::Params p = params();
    if (p.bands.isEmpty())   // no bands: nothing happens
        return;
    // The band grid is kept only by a "确定" that runs: a refusal or "取消" leaves the stored
    // bands as they were when the dialog opened.
    try {
        // Any std::exception thrown while building the context, checking or saving is shown, and
        // the dialog stays open without the bands being saved.
        const report::Context c = report::contextFor(m_db, p);
        // A refusal is shown under 提示 and returns before saveBands, so the stored bands stay as
        // they were.
        if (const auto refusal = m_d.check(c)) {
            ShowMsg(*refusal, kCaption);
            return;
        }
        report::saveBands(m_db, p.bands);
    } catch (const std::exception& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmFinanceRptCopeAnalyze")), QStringLiteral("错误"), MsgIcon::Error);
        return;
    }
    // The dialog is accepted before the window opens; the factory captures a pointer to the
    // declaration and a copy of the database rather than this.
    accept();
    const report::Declaration* d = &m_d;
    const QSqlDatabase db = m_db;
    // If ShowChild returns nothing or a widget that is not a TfrmBaseRpt, the parameters are never
    // passed on.
    if (auto* w = dynamic_cast<TfrmBaseRpt*>(
            ShowChild(m_d.windowClass, [d, db] { return static_cast<QWidget*>(new TfrmBaseRpt(*d, db)); }, ShowMode::NonModal)))
        w->setParams(p);
}
