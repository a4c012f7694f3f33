/*
 * Sets up the medical-record list and its record dialog. The list window owns the page set and
 * hands it, together with its patient set, to each dialog it creates, so both windows work on the
 * same rows; illdoc::wire links the two sets on each window's buffer. The list turns "查找" into the
 * filter window, and the dialog shows one page at a time with a page-number box kept in step with
 * the page set.
 */
#include "sales/ufrmIllDoc.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "framework/ui_DBControls.h"
#include "sales/IllDoc.h"
#include "sales/udmSaleHis.h"
#include "sales/ui_SalesControls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmIllDoc::TfrmIllDoc(const QSqlDatabase& db, QWidget* parent)
    : TfrmBaseList1(QStringLiteral("T_Ill_Doc"), QStringLiteral("IllNo"), illdoc::kClass, illdoc::kDefaultLayout, db, parent)
{
    setObjectName(QStringLiteral("frmIllDoc"));
    setWindowTitle(illdoc::kCaption);
    PrintTitle = illdoc::kCaption;
    HiddenCommands += {Cmd::Save, Cmd::Undo, Cmd::Audit, Cmd::Cancel};
    illdoc::labelPatients(list());
    m_pages = illdoc::makePages(list());
    // "删除" takes the pages with the patient: the list's buffer edits both.
    illdoc::wire(*MDataSet1, list(), *m_pages);
    setBaseSelection(illdoc::baseSelection());
    // The list is loaded with the base selection and no user condition.
    applyFilter({});
    // A failed page load is reported but does not stop the window; UpdateCommands still runs, so
    // the commands match whatever did load.
    try {
        m_pages->open(connection());
    } catch (const DbError& e) {
        ShowMsg(failure::describe(e, QStringLiteral("ufrmIllDoc")), QStringLiteral("错误"), MsgIcon::Error);
    }
    UpdateCommands();
}

TfrmIllDoc::~TfrmIllDoc()
{
    // Item1DataSource is cleared before m_pages, a member of this class, is destroyed right after
    // this body, so MDataSet1 in the base class keeps no pointer to whatever it was linked to.
    MDataSet1->Item1DataSource = nullptr;
}

// The dialog keeps a reference to m_pages, not a copy; parented to this window, it is destroyed
// with it.
TfrmBaseDialog* TfrmIllDoc::createDialog() { return new TfrmIllDocDlg(list(), *m_pages, this); }

QList<CatalogueEntry> TfrmIllDoc::conditionCatalogue() const { return illdoc::filterCatalogue(); }

void TfrmIllDoc::commandTriggered(Cmd c)
{
    // "查找" is the filter window here.
    if (c == Cmd::Find) {
        filter();
        return;
    }
    TfrmBaseList1::commandTriggered(c);
}

TfrmIllDocDlg::TfrmIllDocDlg(RowSet& docs, RowSet& pages, QWidget* parent) : TfrmBaseDialog(parent), m_pages(pages)
{
    setObjectName(QStringLiteral("frmIllDocDlg"));
    setWindowTitle(illdoc::kCaption);
    // Binds the dialog to the list's patient set by IllNo and wires it to the same page set, so
    // the page controls below edit the list's current page.
    setDataSet(&docs, QStringLiteral("IllNo"));
    illdoc::wire(*MDataSet1, docs, pages);
    watch(&pages);
    HiddenCommands += {Cmd::Modify, Cmd::Audit, Cmd::Cancel, Cmd::Find, Cmd::Custom, Cmd::Excel, Cmd::Preview, Cmd::Print};
    btnPrint->hide();

    addField(QStringLiteral("IllNo"), QStringLiteral("病人编号"));
    addField(QStringLiteral("IllName"), QStringLiteral("病人姓名"));
    fieldsLayout->addRow(QStringLiteral("性别"), new TTextChoiceBox(&docs, QStringLiteral("Sex"), TdmSaleHis::sexChoices(), pnlFields));
    fieldsLayout->addRow(QStringLiteral("出生日期"), new TZtDBEditDate(&docs, QStringLiteral("Birthday"), pnlFields));
    addField(QStringLiteral("Phone"), QStringLiteral("联系电话"));
    addField(QStringLiteral("Addr"), QStringLiteral("地址"));

    // The page box's controls are bound to the page set, not the patient set, so they follow
    // whichever page is current.
    auto* page = new QGroupBox(pnlFields);
    auto* pv = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* doctor = new TZtDBEdit(&pages, QStringLiteral("Doctor"), page);
    doctor->setObjectName(QStringLiteral("edtDoctor"));
    auto* date = new TZtDBEditDate(&pages, QStringLiteral("CheckDate"), page);
    date->setObjectName(QStringLiteral("edtCheckDate"));
    edtPageNo = new QLineEdit(page);
    edtPageNo->setObjectName(QStringLiteral("edtPageNo"));
    // The page number is worked out from the page set, never typed: read-only and out of the tab
    // order.
    edtPageNo->setReadOnly(true);
    edtPageNo->setFocusPolicy(Qt::NoFocus);
    edtPageNo->setMaximumWidth(50);
    top->addWidget(new QLabel(QStringLiteral("医生姓名"), page));
    top->addWidget(doctor);
    top->addWidget(new QLabel(QStringLiteral("日期"), page));
    top->addWidget(date);
    top->addWidget(new QLabel(QStringLiteral("页码"), page));
    top->addWidget(edtPageNo);
    pv->addLayout(top);
    // rich is true: the page keeps its formatting and is stored as HTML.
    memContent = new TZtDBMemo(&pages, QStringLiteral("Content"), true, page);
    memContent->setMinimumSize(460, 220);
    pv->addWidget(memContent, 1);
    auto* nav = new QHBoxLayout;
    btnPrior = new QPushButton(QStringLiteral("上一页"), page);
    btnPrior->setObjectName(QStringLiteral("btnPrior"));
    btnNext = new QPushButton(QStringLiteral("下一页"), page);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    for (QPushButton* b : {btnPrior, btnNext}) {
        // Not auto-default, so Enter in a field does not turn the page.
        b->setAutoDefault(false);
        nav->addWidget(b);
    }
    nav->addStretch(1);
    pv->addLayout(nav);
    fieldsLayout->addRow(page);

    // Commits the field being edited first, so the current page's text is written before the page
    // set moves; focus goes to the page text only when a move happened (it fails on the first or
    // last page), and the page number is refreshed either way.
    auto move = [this](bool forward) {
        commitFocusedField();
        if (forward ? illdoc::nextPage(m_pages) : illdoc::priorPage(m_pages))
            memContent->setFocus();
        showPageNo();
    };
    connect(btnPrior, &QPushButton::clicked, this, [move] { move(false); });
    connect(btnNext, &QPushButton::clicked, this, [move] { move(true); });
    // The number also follows page changes made elsewhere, such as a page being added or deleted.
    connect(&pages, &RowSet::currentChanged, this, [this] { showPageNo(); });
    connect(&pages, &RowSet::changed, this, [this] { showPageNo(); });
    showPageNo();
    UpdateCommands();
}

void TfrmIllDocDlg::showPageNo() { edtPageNo->setText(illdoc::pageNumberText(m_pages)); }
