/*
 * Lists operators in a read-only two-column grid and sends the toolbar buttons, double-clicks and
 * Enter to dialogs for the current row. m_rows mirrors the grid row for row, so current() maps the
 * grid's current row back to an operator record. After a dialog saves, refresh reloads the list
 * and reselects the saved operator by id. updateCommands enables the row-bound buttons only while
 * a row is current.
 */
#include "core/ufrmOper.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/ufrmOperDlg.h"
#include "core/ufrmRights.h"
#include "core/ufrmSetPWD.h"
#include "core/ufrmShowChild.h"
#include "core/uPublic_Var.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmOper::TfrmOper(const QSqlDatabase& db, QWidget* parent) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("TfrmOper"));
    setWindowTitle(QStringLiteral("操作员管理"));
    auto mk = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    m_new = mk(QStringLiteral("新增"), "btnNew");
    m_modify = mk(QStringLiteral("更改"), "btnModify");
    m_delete = mk(QStringLiteral("删除"), "btnDelete");
    m_rights = mk(QStringLiteral("权限设置"), "btnRights");
    m_password = mk(QStringLiteral("设置密码"), "btnPassword");
    m_close = mk(QStringLiteral("关闭"), "btnClose");
    // The keys of every editing list.
    m_new->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_delete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {m_new, m_modify, m_delete, m_rights, m_password})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(m_close);

    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(QStringLiteral("grdOper"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("帐号"), QStringLiteral("说明")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 160);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    resize(520, 360);

    connect(m_new, &QPushButton::clicked, this, &TfrmOper::onNew);
    connect(m_modify, &QPushButton::clicked, this, &TfrmOper::onModify);
    connect(m_delete, &QPushButton::clicked, this, &TfrmOper::onDelete);
    connect(m_rights, &QPushButton::clicked, this, &TfrmOper::onRights);
    connect(m_password, &QPushButton::clicked, this, &TfrmOper::onPassword);
    connect(m_close, &QPushButton::clicked, this, [this] { CloseForm(this); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { onModify(); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { updateCommands(); });
    // With an empty list, only 新增 and 关闭 stay enabled.
    refresh();
}

void TfrmOper::refresh(qint64 selectId)
{
    // A DbError is logged and treated as an empty list, so the grid is cleared rather than left
    // showing old rows.
    try {
        m_rows = operators::list(m_db);
    } catch (const DbError& e) {
        qWarning("operators: %s", qPrintable(e.detail()));
        m_rows.clear();
    }
    m_grid->setRowCount(int(m_rows.size()));
    // A row whose id equals selectId becomes current; otherwise the first row does. An empty list
    // selects nothing.
    int select = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(m_rows[i].account));
        m_grid->setItem(i, 1, new QTableWidgetItem(m_rows[i].note));
        if (m_rows[i].id == selectId)
            select = i;
    }
    if (select >= 0)
        m_grid->setCurrentCell(select, 0);
    // Called directly because setCurrentCell does not emit currentCellChanged when the cell stays
    // the same, and is not called at all for an empty list.
    updateCommands();
}

const operators::Operator* TfrmOper::current() const
{
    const int r = m_grid->currentRow();
    // Covers -1, meaning no current row, and any row beyond m_rows.
    return r >= 0 && r < m_rows.size() ? &m_rows[r] : nullptr;
}

void TfrmOper::updateCommands()
{
    const bool has = current() != nullptr;
    m_modify->setEnabled(has);
    m_delete->setEnabled(has);
    // Rights and password go with "更改": they act on the current row.
    m_rights->setEnabled(has);
    m_password->setEnabled(has);
}

void TfrmOper::keyPressEvent(QKeyEvent* e)
{
    // Enter opens the change dialog only when a row is current; otherwise the key goes on to
    // QWidget.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && current()) {
        onModify();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmOper::onNew()
{
    // On acceptance, the saved operator's id selects its row in the reloaded list.
    TfrmOperDlg dlg(m_db, operators::Operator{}, this);
    if (dlg.exec() == QDialog::Accepted)
        refresh(dlg.savedOperator().id);
}

void TfrmOper::onModify()
{
    const operators::Operator* op = current();
    if (!op)
        return;
    TfrmOperDlg dlg(m_db, *op, this);
    if (dlg.exec() == QDialog::Accepted)
        refresh(dlg.savedOperator().id);
}

void TfrmOper::onDelete()
{
    const operators::Operator* op = current();
    if (!op)
        return;
    const qint64 id = op->id;
    // The question defaults to No. After removal, refresh without an id makes the first row
    // current.
    if (!AskYesNo(operators::kDeleteQuestion, operators::kDeleteCaption, true))
        return;
    operators::remove(m_db, id, CurrentRights);
    refresh();
}

void TfrmOper::onRights()
{
    const operators::Operator* op = current();
    if (!op)
        return;
    // The rights dialog gets the operator's id and account, and its result is not used here.
    TfrmRights dlg(m_db, op->id, op->account, this);
    dlg.exec();
}

void TfrmOper::onPassword()
{
    const operators::Operator* op = current();
    if (!op)
        return;
    TfrmSetPWD dlg(m_db, op->account, this);
    dlg.exec();
}
