/*
 * Builds the modal record dialog: a form of bound editors on the left and a column of buttons on
 * the right. The New, Save, Delete, Find and Print buttons trigger the base window's command
 * actions and copy their enabled and visible state. A caller points the dialog at its own row set
 * with setDataSet, adds editors with addField, then calls exec, which runs a local event loop
 * until the window closes. ok saves and closes only on success; cancel and Esc undo and close;
 * closeEvent ends the loop only when the base close logic accepted the close.
 */
#include "framework/ufrmBaseDialog.h"

#include "framework/ui_DBControls.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBaseDialog::TfrmBaseDialog(QWidget* parent) : TfrmBaseEdit(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* h = new QHBoxLayout(this);
    pnlFields = new QWidget(this);
    pnlFields->setObjectName(QStringLiteral("pnlFields"));
    fieldsLayout = new QFormLayout(pnlFields);
    h->addWidget(pnlFields, 1);
    auto* col = new QVBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Not auto-default, so Enter in a field reaches the base keyPressEvent, which moves to the
        // next field instead of pressing a button.
        b->setAutoDefault(false);
        col->addWidget(b);
        return b;
    };
    btnOK = button("btnOK", QStringLiteral("确定"));
    btnCancel = button("btnCancel", QStringLiteral("取消"));
    btnNew = button("btnNew", QStringLiteral("新增"));
    btnSave = button("btnSave", QStringLiteral("保存"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnFind = button("btnFind", QStringLiteral("查找"));
    btnPrint = button("btnPrint", QStringLiteral("打印"));
    btnAct = button("btnAct", QStringLiteral("菜单"));
    col->addStretch(1);
    h->addLayout(col);
    connect(btnOK, &QPushButton::clicked, this, &TfrmBaseDialog::ok);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmBaseDialog::cancel);
    // The buttons mirror their commands' state.
    const std::pair<QPushButton*, Cmd> mirrored[] = {
        {btnNew, Cmd::New}, {btnSave, Cmd::Save}, {btnDelete, Cmd::Delete}, {btnFind, Cmd::Find}, {btnPrint, Cmd::Print}};
    for (const auto& [b, c] : mirrored) {
        QAction* a = commandAction(c);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // Fires on every change of the action, which the base UpdateCommands makes through
        // setEnabled and setVisible.
        connect(a, &QAction::changed, b, [b, a] {
            b->setEnabled(a->isEnabled());
            b->setVisible(a->isVisible());
        });
    }
    // The menu opens just below the button's lower-left corner.
    connect(btnAct, &QPushButton::clicked, this, [this] { mnuAct->popup(btnAct->mapToGlobal(QPoint(0, btnAct->height()))); });
}

void TfrmBaseDialog::setDataSet(RowSet* master, const QString& masterId)
{
    MDataSet1->MasterDataSource = master;
    MDataSet1->MasterID = masterId;
    // Changes in the caller's set now refresh the commands, so the buttons follow that set.
    watch(master);
    UpdateCommands();
}

QWidget* TfrmBaseDialog::addField(const QString& column, const QString& label)
{
    // The editor binds to the master set current at this moment, so setDataSet has to come before
    // addField.
    auto* e = new TZtDBEdit(MDataSet1->MasterDataSource, column, pnlFields);
    fieldsLayout->addRow(label, e);
    // The first field added gets focus when exec opens the dialog.
    if (!FirstControl)
        FirstControl = e;
    return e;
}

int TfrmBaseDialog::exec()
{
    // Reset, so a dialog that is shown again reports only the latest run.
    Saved = false;
    SavedKey.clear();
    setWindowModality(Qt::ApplicationModal);
    show();
    if (FirstControl)
        FirstControl->setFocus();
    QEventLoop loop;
    m_loop = &loop;
    // Blocks here until closeEvent quits the loop through m_loop.
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    return Saved ? 1 : 0;
}

void TfrmBaseDialog::ok()
{
    commitFocusedField();
    RowSet* m = MDataSet1->MasterDataSource;
    bool saved = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        saved = MDataSet1->Save(connection());
        QApplication::restoreOverrideCursor();
    }
    if (!saved)
        return;   // the values typed stay for correction
    Saved = true;
    // For a new record this is the key the save gave the current row.
    if (m && !m->isEmpty())
        SavedKey = m->value(MDataSet1->MasterID).toString();
    close();
}

void TfrmBaseDialog::cancel()
{
    // runCommand skips Undo when it is not enabled now; the close goes ahead either way.
    runCommand(Cmd::Undo);
    close();
}

void TfrmBaseDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    TfrmBaseEdit::keyPressEvent(e);
}

void TfrmBaseDialog::closeEvent(QCloseEvent* e)
{
    TfrmBaseEdit::closeEvent(e);
    // A refused close (Cancel, or a failed save) leaves the loop and the dialog running.
    if (e->isAccepted() && m_loop)
        m_loop->quit();
}
