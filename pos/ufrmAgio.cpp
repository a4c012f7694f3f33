/*
 * Lets the cashier give a discount rate to the whole sale or to ticked lines, leaving the
 * discounting itself to the TdmPos data module. Each time the dialog shows, rebuild refills the
 * table from the module's lines, so table row r stands for lines()[r] and all ticks start cleared.
 * The whole-bill radio button drives updateMode, which shows the table and tick buttons only in
 * single-item mode. confirm checks the rate text, calls applyAgio with or without the ticked row
 * indices, and closes the dialog only when that call returns true.
 */
#include "pos/ufrmAgio.h"

#include "core/MessageSink.h"
#include "core/NumberFormat.h"
#include "pos/udmPos.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

// m_dm is not deleted here; rebuild and confirm use it, so it must stay valid while the dialog is
// open.
TfrmAgio::TfrmAgio(TdmPos* dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmAgio"));
    setWindowTitle(QStringLiteral("打折"));
    auto* mode = new QGroupBox(QStringLiteral("打折方式"), this);
    m_whole = new QRadioButton(QStringLiteral("整单打折"), mode);
    m_whole->setObjectName(QStringLiteral("rbWhole"));
    m_single = new QRadioButton(QStringLiteral("单项打折"), mode);
    m_single->setObjectName(QStringLiteral("rbSingle"));
    // Whole-bill mode is the starting mode, so the closing updateMode call starts with the table
    // hidden.
    m_whole->setChecked(true);
    auto* modeLayout = new QHBoxLayout(mode);
    modeLayout->addWidget(m_whole);
    modeLayout->addWidget(m_single);

    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("折率(%)"), this));
    // 100 is the starting text and the value confirm writes back whenever it refuses the entry.
    m_rate = new QLineEdit(QStringLiteral("100"), this);
    m_rate->setObjectName(QStringLiteral("edtAgio"));
    rateRow->addWidget(m_rate);
    rateRow->addStretch(1);

    // Eight columns, in the same order as the cells built in rebuild; column 0 also carries the
    // tick box.
    m_lines = new QTableWidget(0, 8, this);
    m_lines->setObjectName(QStringLiteral("lstItems"));
    m_lines->setHorizontalHeaderLabels({QStringLiteral("药品编号"), QStringLiteral("药品名称"), QStringLiteral("规格"),
                                        QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("单价"),
                                        QStringLiteral("折扣"), QStringLiteral("金额")});
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->verticalHeader()->hide();
    m_lines->horizontalHeader()->setStretchLastSection(true);

    m_all = new QPushButton(QStringLiteral("全选"), this);
    m_all->setObjectName(QStringLiteral("btnAll"));
    m_none = new QPushButton(QStringLiteral("全清"), this);
    m_none->setObjectName(QStringLiteral("btnNone"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_all);
    buttons->addWidget(m_none);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* v = new QVBoxLayout(this);
    v->addWidget(mode);
    v->addLayout(rateRow);
    v->addWidget(m_lines, 1);
    v->addLayout(buttons);
    resize(720, 420);

    // The two radio buttons share one group box and so are exclusive, so toggled on m_whole fires
    // on a switch either way and one connection covers both.
    connect(m_whole, &QRadioButton::toggled, this, [this] { updateMode(); });
    connect(m_all, &QPushButton::clicked, this, [this] { setAllTicks(true); });
    connect(m_none, &QPushButton::clicked, this, [this] { setAllTicks(false); });
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // In the list Space ticks or unticks the current line (whatever its column) and Enter
    // confirms, as everywhere else in the window: one key, one meaning.
    m_lines->installEventFilter(this);
    // Called by hand because setChecked above ran before the connection, so no toggled signal has
    // set the first visibility.
    updateMode();
}

bool TfrmAgio::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_lines && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
            const int r = m_lines->currentRow();
            // currentRow is -1 on an empty table; Space is still consumed then, so it does not
            // reach the table's own key handling.
            if (auto* it = r >= 0 ? m_lines->item(r, 0) : nullptr)
                it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            confirm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmAgio::showEvent(QShowEvent* e)
{
    // Rebuilt before showing so the table matches the current lines; focus then goes to the rate
    // with its text selected, so typing replaces it.
    rebuild();
    QDialog::showEvent(e);
    m_rate->setFocus();
    m_rate->selectAll();
}

void TfrmAgio::rebuild()
{
    const QList<pos::PosLine>& lines = m_dm->lines();
    m_lines->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const pos::PosLine& l = lines[r];
        const QStringList cells{l.pdtNo,
                                l.pdtName,
                                l.pdtSpec,
                                l.unitName,
                                formatNumber(l.quantity, QString()),
                                formatNumber(l.price.toDouble(), QString()),
                                formatNumber(l.agio, QString()),
                                formatNumber(l.amt.toDouble(), QString())};
        for (int c = 0; c < cells.size(); ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            // Only column 0 is checkable, which is why ticks are read from item(r, 0) elsewhere.
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (c == 0 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
            if (c == 0)
                it->setCheckState(Qt::Unchecked);
            m_lines->setItem(r, c, it);
        }
    }
    m_lines->resizeColumnsToContents();
    // A current cell is set so Space can tick the first line at once.
    if (m_lines->rowCount() > 0)
        m_lines->setCurrentCell(0, 0);
}

void TfrmAgio::updateMode()
{
    const bool single = m_single->isChecked();
    m_lines->setVisible(single);
    m_lines->setEnabled(single);
    m_all->setVisible(single);
    m_all->setEnabled(single);
    m_none->setVisible(single);
    m_none->setEnabled(single);
}

void TfrmAgio::setAllTicks(bool on)
{
    // Rows without a column-0 item are skipped.
    for (int r = 0; r < m_lines->rowCount(); ++r)
        if (auto* it = m_lines->item(r, 0))
            it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmAgio::confirm()
{
    double rate = 100;
    // Both refusals reset the text to 100 and put the focus back on the rate with the dialog still
    // open; rate is used only after Ok.
    switch (pos::checkAgio(m_rate->text(), &rate)) {
    case pos::AgioCheck::NotNumber:
        ShowMsg(pos::kAgioNotNumberMsg, QStringLiteral("提示"));
        m_rate->setText(QStringLiteral("100"));
        m_rate->setFocus();
        m_rate->selectAll();
        return;
    case pos::AgioCheck::OutOfRange:
        ShowMsg(pos::kAgioRangeMsg, QStringLiteral("提示"));
        m_rate->setText(QStringLiteral("100"));
        m_rate->setFocus();
        m_rate->selectAll();
        return;
    case pos::AgioCheck::Ok:
        break;
    }
    if (m_whole->isChecked()) {
        // A false result leaves the dialog open for another try.
        if (!m_dm->applyAgio(rate))
            return;
    } else {
        // Ticked rows are collected in table order, e.g. ticks on rows 0 and 2 give {0, 2}; as
        // rebuild built row r from lines()[r], these are indices into the module's lines.
        QList<int> rows;
        for (int r = 0; r < m_lines->rowCount(); ++r)
            if (m_lines->item(r, 0) && m_lines->item(r, 0)->checkState() == Qt::Checked)
                rows << r;
        // Nothing ticked would close the window as if the discount had been given.
        if (rows.isEmpty()) {
            ShowMsg(kAgioNothingTicked, QStringLiteral("提示"));
            m_lines->setFocus();
            return;
        }
        if (!m_dm->applyAgio(rate, rows))
            return;
    }
    // Reached only after applyAgio succeeded.
    accept();
}
