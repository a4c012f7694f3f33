#include "sales/ufrmCFFind.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/udmSys.h"
#include "framework/QueryRows.h"
#include "framework/ufrmFilter.h"
#include "core/ufrmPrintCustom.h"
#include "framework/ui_GridTools.h"
#include "printing/urptPrint.h"
#include "sales/CFFind.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
void showFailure(const DbError& e)
{
    ShowMsg(failure::describe(e, QStringLiteral("ufrmCFFind")), QStringLiteral("错误"), MsgIcon::Error);
}

QTableView* listView(QueryRows* model, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 8);
    return v;
}

// Only the Chinese-titled columns are shown; the others carry the key and the text.
void hidePlainColumns(QTableView* v, const QueryRows* model)
{
    for (int c = 0; c < model->columnCount(); ++c)
        v->setColumnHidden(c, !model->isDisplayColumn(c));
}
} // namespace

TfrmCFFind::TfrmCFFind(const QSqlDatabase& db, QWidget* parent)
    : QWidget(parent), m_db(db.isValid() ? db : dmSys ? dmSys->cnn() : QSqlDatabase())
{
    setObjectName(QStringLiteral("frmCFFind"));
    setWindowTitle(cffind::kCaption);
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    dtpFrom = new QDateEdit(today.addDays(1 - today.day()), this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new QDateEdit(today, this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    for (QDateEdit* d : {dtpFrom, dtpTo}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    bar->addWidget(new QLabel(QStringLiteral("日期从"), this));
    bar->addWidget(dtpFrom);
    bar->addWidget(new QLabel(QStringLiteral("到"), this));
    bar->addWidget(dtpTo);
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    btnRefresh = button("btnRefresh", QStringLiteral("刷新"));
    btnFilter = button("btnFilter", QStringLiteral("过滤"));
    btnDetail = button("btnDetail", QStringLiteral("明细"));
    btnCustom = button("btnCustom", QStringLiteral("定制"));
    btnPrint = button("btnPrint", QStringLiteral("打印"));
    btnClose = button("btnClose", QStringLiteral("关闭"));
    bar->addStretch(1);
    v->addLayout(bar);
    rows = new QueryRows(this);
    DBGrid1 = listView(rows, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    v->addWidget(DBGrid1, 1);

    connect(btnRefresh, &QPushButton::clicked, this, &TfrmCFFind::refresh);
    connect(btnFilter, &QPushButton::clicked, this, [this] {
        TfrmFilter f(cffind::filterCatalogue(), m_conditions, m_db, this);
        if (f.exec() != QDialog::Accepted)
            return;
        m_conditions = f.conditions();
        m_filter = f.resultCondition();
        refresh();
    });
    connect(btnDetail, &QPushButton::clicked, this, &TfrmCFFind::detail);
    connect(btnCustom, &QPushButton::clicked, this, [this] {
        if (ChooseGridColumns(DBGrid1))
            SaveGridLayout(m_db, DBGrid1, cffind::kClass);
    });
    connect(DBGrid1, &QTableView::doubleClicked, this, &TfrmCFFind::detail);
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        printing::printGrid(DBGrid1, cffind::kCaption, QString(), QString(), QString(), true, this);
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    refresh();
    DBGrid1->resizeColumnsToContents();
    LoadGridLayout(m_db, DBGrid1, cffind::kClass);
    hidePlainColumns(DBGrid1, rows);
}

void TfrmCFFind::refresh()
{
    const SqlCondition q = cffind::listQuery(dtpFrom->date(), dtpTo->date(), m_filter, m_db);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        rows->load(m_db, q.text, q.binds);
    } catch (const DbError& e) {
        QApplication::restoreOverrideCursor();
        showFailure(e);
        return;
    }
    QApplication::restoreOverrideCursor();
    hidePlainColumns(DBGrid1, rows);
    btnDetail->setEnabled(rows->rowCount() > 0);
}

void TfrmCFFind::detail()
{
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    if (rows->rowCount() == 0)
        return;
    TfrmCFFindDlg dlg(m_db, rows->value(row, QStringLiteral("BillNo")).toString(), this);
    dlg.exec();
}

void TfrmCFFind::closeEvent(QCloseEvent* e)
{
    SaveGridLayout(m_db, DBGrid1, cffind::kClass);
    e->accept();
}

TfrmCFFindDlg::TfrmCFFindDlg(const QSqlDatabase& db, const QString& billNo, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCFFindDlg"));
    setWindowTitle(cffind::kDetailCaption);
    auto* v = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    memContent = new QPlainTextEdit(tabs);
    memContent->setObjectName(QStringLiteral("memContent"));
    memContent->setReadOnly(true);
    drugs = new QueryRows(this);
    grdDrugs = listView(drugs, tabs);
    grdDrugs->setObjectName(QStringLiteral("grdDrugs"));
    tabs->addTab(memContent, QStringLiteral("处方内容"));
    tabs->addTab(grdDrugs, QStringLiteral("销售药品"));
    v->addWidget(tabs, 1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(close, 0, Qt::AlignRight);
    resize(560, 360);
    try {
        memContent->setPlainText(cffind::content(db, billNo));
        drugs->load(db, cffind::drugsQuery(), {billNo});
    } catch (const DbError& e) {
        showFailure(e);
    }
}
