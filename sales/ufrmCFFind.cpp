/*
 * Builds the read-only prescription dialog for one counter sale: one tab with the prescription
 * text and one listing the drugs sold, both loaded from the bill number while the dialog is
 * constructed. The layout is finished before anything is loaded, so the window still opens when a
 * load fails. A database error is shown as a message, and whatever had not loaded stays empty.
 */
#include "sales/ufrmCFFind.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "framework/QueryRows.h"
#include "sales/CFFind.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Shows a failed load as an error message tagged with this module's name; the dialog stays open
// after it.
void showFailure(const DbError& e)
{
    ShowMsg(failure::describe(e, QStringLiteral("ufrmCFFind")), QStringLiteral("错误"), MsgIcon::Error);
}

// A read-only list that selects one whole row at a time; the row height follows the font's height
// plus 8 pixels, so rows are not clipped at larger fonts.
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

} // namespace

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
    // Both loads share one try: if the text fails, the drug list is not loaded either.
    try {
        memContent->setPlainText(cffind::content(db, billNo));
        drugs->load(db, cffind::drugsQuery(), {billNo});
    } catch (const DbError& e) {
        showFailure(e);
    }
}
