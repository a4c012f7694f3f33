/*
 * Lets the user pick the scope of an automatic count: every drug, or one drug chosen in a lookup
 * box. The box edits the PdtNo of a single in-memory drug row held by m_holder, and the drug
 * finder writes into that same row. Clicking OK commits the box, checks that a drug is chosen when
 * "指定药品" is selected, and stores the result. showEvent clears that result each time, so the caller
 * reads confirmed(), allDrugs() and pdtNo() after exec().
 */
#include "stock/bills/ufrmSelectPdt.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "framework/Lookups.h"
#include "framework/QueryRows.h"
#include "framework/RowSet.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_Lookups.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSelectPdt::TfrmSelectPdt(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_holder(std::make_unique<RowSet>(QStringLiteral("TF_Pdt"), RowSet::Mode::Immediate))
{
    setObjectName(QStringLiteral("frmSelectPdt"));
    setWindowTitle(QStringLiteral("选择药品"));
    auto* v = new QVBoxLayout(this);
    rbAll = new QRadioButton(QStringLiteral("全部药品"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbOne = new QRadioButton(QStringLiteral("指定药品"), this);
    rbOne->setObjectName(QStringLiteral("rbOne"));
    rbOne->setChecked(true);
    v->addWidget(rbAll);
    v->addWidget(rbOne);

    // The holder: a new drug row in memory only, never saved.
    try {
        // The selection ID<0 opens the set before one row is appended; PdtNo is preset from the
        // drug numbers ordered by PdtNo.
        m_holder->setSelection({QStringLiteral("ID<0"), {}});
        m_holder->open(m_db);
        m_holder->append();
        m_holder->setValue(QStringLiteral("PdtNo"),
                           sql::scalar(m_db, QStringLiteral("SELECT PdtNo FROM TF_Pdt ORDER BY PdtNo")).toString());
    } catch (const DbError& e) {
        // A failure is shown and the dialog is still built; the holder may then be empty, which
        // confirm() allows for.
        ShowMsg(failure::describe(e, QStringLiteral("ufrmSelectPdt")), QStringLiteral("错误"), MsgIcon::Error);
    }
    cbxPdt = new TZtDBLookupComboBoxEx(m_holder.get(), QStringLiteral("PdtNo"), this);
    cbxPdt->setObjectName(QStringLiteral("cbxPdt"));
    auto* list = new QueryRows(this);
    try {
        list->load(m_db, masterListQuery(MasterKind::Pdt));
    } catch (const DbError& e) {
        // A failed drug list is only logged, and the box is left with an empty list.
        qWarning("drug list: %s", qPrintable(e.detail()));
    }
    cbxPdt->ListSource = list;
    cbxPdt->KeyField = masterKeyField(MasterKind::Pdt);
    cbxPdt->ListField = masterListField(MasterKind::Pdt);
    cbxPdt->SearchField = cbxPdt->KeyField;
    cbxPdt->Enter2Tab = true;
    // The finder gets the box's text and writes the chosen drug into the holder's PdtNo.
    auto find = [this](TZtDBLookupComboBoxEx* b) { FindMaster(MasterKind::Pdt, *m_holder, QStringLiteral("PdtNo"), b->text(), true, m_db, this); };
    cbxPdt->OnBtnFindClick = find;
    cbxPdt->OnSearchFailed = find;
    cbxPdt->refresh();
    v->addWidget(cbxPdt);
    // The box is enabled only while "指定药品" is checked; that button starts checked, so the box
    // starts enabled.
    connect(rbOne, &QRadioButton::toggled, cbxPdt, &QWidget::setEnabled);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSelectPdt::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSelectPdt::~TfrmSelectPdt()
{
    // The box goes before the row set it shows.
    delete cbxPdt;
}

void TfrmSelectPdt::showEvent(QShowEvent* e)
{
    // A reused dialog must not report the choice of an earlier showing.
    m_confirmed = false;
    m_all = false;
    m_pdtNo.clear();
    QDialog::showEvent(e);
}

void TfrmSelectPdt::confirm()
{
    // Pushes typed but uncommitted text into the holder before it is read.
    cbxPdt->commit();
    const QString pdt = m_holder->isEmpty() ? QString() : m_holder->value(QStringLiteral("PdtNo")).toString().trimmed();
    // With one drug wanted and none chosen, the dialog stays open.
    if (rbOne->isChecked() && pdt.isEmpty()) {
        ShowMsg(kMsgChooseDrug, QStringLiteral("提示"));
        cbxPdt->setFocus();
        return;
    }
    m_confirmed = true;
    m_all = rbAll->isChecked();
    // An empty number stands for every drug, which is the meaning countScope() gives it.
    m_pdtNo = m_all ? QString() : pdt;
    accept();
}
