/*
 * Opens new and existing master records in their own dialogs outside the list windows, and
 * registers those windows and dialogs with the framework. Each dialog gets its own MasterData on
 * the system connection. For a new record the key is opened empty, the detail is opened and a
 * master row is appended before the dialog runs. An accepted dialog yields its SavedKey. The drug
 * helpers also check the drug right, emit MasterListNotifier's changed signal so open lists
 * refresh, and write the saved number into a caller's RowSet column; the registered lambdas read
 * the counter flag from a file-level variable when they run.
 */
#include "masterdata/ufrmMasterData.h"

#include "core/udmSys.h"
#include "core/ufrmShowChild.h"
#include "framework/RowSet.h"
#include "framework/ufrmFindPdt.h"
#include "framework/ui_Lookups.h"
#include "masterdata/ufrmClient.h"
#include "masterdata/ufrmDictConst.h"
#include "masterdata/ufrmDictGrade.h"
#include "masterdata/ufrmEmp.h"
#include "masterdata/ufrmPdt.h"
#include "masterdata/ufrmProvider.h"
#include "masterdata/ufrmStore.h"

namespace {

// Without dmSys a default-constructed, invalid QSqlDatabase is passed on.
QSqlDatabase cnn() { return dmSys ? dmSys->cnn() : QSqlDatabase(); }

// A new record of a kind in its own record set and dialog; its code when it was saved.
template <class Dlg>
std::optional<QString> newRecord(md::Kind kind, QWidget* parent)
{
    MasterData data(kind, cnn());
    // The set is opened on an empty key and its detail opened before the master row is appended;
    // if the append fails nothing is returned and no dialog is shown.
    data.openKey(QString());
    data.openDetail();
    if (!data.master().append())
        return std::nullopt;
    Dlg dlg(data, parent);
    // Only an exec result of 1 (QDialog::Accepted) counts as saved; closing or cancelling gives
    // nothing.
    if (dlg.exec() != 1)
        return std::nullopt;
    return dlg.SavedKey;
}

// Read by the lambdas below each time they run, so the latest registerMasterDataDialogs call
// decides the flag for all of them.
bool g_counterCopy = false;

} // namespace

// The same steps as newRecord, but TfrmPdtDlg takes the counter flag as a third argument, which
// the template cannot pass; NewPdt checks the right before calling this.
std::optional<QString> NewPdtDialog(QWidget* parent, bool counterCopy)
{
    MasterData data(md::Kind::Pdt, cnn());
    data.openKey(QString());
    data.openDetail();
    if (!data.master().append())
        return std::nullopt;
    TfrmPdtDlg dlg(data, parent, counterCopy);
    if (dlg.exec() != 1)
        return std::nullopt;
    return dlg.SavedKey;
}

bool NewPdt(RowSet& target, const QString& column, QWidget* parent, bool counterCopy)
{
    // A closed or empty target set is refused before any dialog opens, because the number needs a
    // current row to go into.
    if (!md::checkRight(md::Kind::Pdt) || !target.isActive() || target.isEmpty())
        return false;
    const std::optional<QString> key = NewPdtDialog(parent, counterCopy);
    if (!key)
        return false;
    // Sent before the column is set, so lists refresh even if setValue then fails; the result is
    // setValue's.
    emit MasterListNotifier::instance().changed(MasterKind::Pdt);
    return target.setValue(column, *key);
}

std::optional<QString> EditPdtDialog(QWidget* parent, const QString& pdtNo, bool counterCopy)
{
    if (!md::checkRight(md::Kind::Pdt))
        return std::nullopt;
    MasterData data(md::Kind::Pdt, cnn());
    // A blank number is refused here so that it is not opened like the empty key of a new record;
    // an unknown number leaves the master set empty and is refused too.
    if (pdtNo.trimmed().isEmpty() || !data.openKey(pdtNo) || data.master().isEmpty())
        return std::nullopt;
    data.openDetail();
    TfrmPdtDlg dlg(data, parent, counterCopy);
    if (dlg.exec() != 1)
        return std::nullopt;
    emit MasterListNotifier::instance().changed(MasterKind::Pdt);
    return dlg.SavedKey;
}

bool EditPdt(RowSet& target, const QString& column, QWidget* parent, bool counterCopy)
{
    if (!md::checkRight(md::Kind::Pdt) || !target.isActive() || target.isEmpty())
        return false;
    // The column's current value is the number opened: a column holding "P001" opens that drug,
    // and if it is saved as "P002" the column gets "P002"; refusal, no save or a failed setValue
    // all give false.
    const std::optional<QString> saved = EditPdtDialog(parent, target.value(column).toString(), counterCopy);
    return saved && target.setValue(column, *saved);
}

void registerMasterDataDialogs(bool counterCopy)
{
    g_counterCopy = counterCopy;
    setNewRecordDialog(MasterKind::Pdt, [](QWidget* p) { return NewPdtDialog(p, g_counterCopy); });
    setNewRecordDialog(MasterKind::Emp, [](QWidget* p) { return newRecord<TfrmEmpDlg>(md::Kind::Emp, p); });
    setNewRecordDialog(MasterKind::Client, [](QWidget* p) { return newRecord<TfrmClientDlg>(md::Kind::Client, p); });
    setNewRecordDialog(MasterKind::Provider, [](QWidget* p) { return newRecord<TfrmProviderDlg>(md::Kind::Provider, p); });
    setNewRecordDialog(MasterKind::Store, [](QWidget* p) { return newRecord<TfrmStoreDlg>(md::Kind::Store, p); });
    // Pay modes use the dictionary dialog's own newEntry instead of a MasterData dialog.
    setNewRecordDialog(MasterKind::PayMode, [](QWidget* p) { return TfrmDictConstDlg::newEntry(p); });
    // The drug finder's buttons get no parent widget, ignore a null target and drop the result.
    TfrmFindPdt::setDrugDialogs([](RowSet* target, const QString& column) { if (target) NewPdt(*target, column, nullptr, g_counterCopy); },
                                [](RowSet* target, const QString& column) { if (target) EditPdt(*target, column, nullptr, g_counterCopy); });
}

void registerMasterDataWindows()
{
    // The back office always registers the dialogs without the counter flag.
    registerMasterDataDialogs(false);
    WindowRegistry& r = WindowRegistry::instance();
    r.add(QStringLiteral("药品资料"), [] { return static_cast<QWidget*>(new TfrmPdt()); });
    r.add(QStringLiteral("员工资料"), [] { return static_cast<QWidget*>(new TfrmEmp()); });
    r.add(QStringLiteral("客户资料"), [] { return static_cast<QWidget*>(new TfrmClient()); });
    r.add(QStringLiteral("供应商资料"), [] { return static_cast<QWidget*>(new TfrmProvider()); });
    r.add(QStringLiteral("仓库资料"), [] { return static_cast<QWidget*>(new TfrmStore()); });
    // The dictionary windows are shown modally and freed when closed.
    r.add(QStringLiteral("结算方式"), [] {
        auto* w = new TfrmDictConst();
        w->setAttribute(Qt::WA_DeleteOnClose);
        return static_cast<QWidget*>(w);
    });
    // The three graded dictionaries share one window class, told apart by the Dict value captured
    // for each command.
    const std::pair<const char*, md::Dict> grades[] = {
        {"部门资料", md::Dict::Dept}, {"地区资料", md::Dict::Area}, {"药品类别", md::Dict::PdtCls}};
    for (const auto& [command, dict] : grades) {
        // Copied into a plain variable so the lambda can capture it by value.
        const md::Dict d = dict;
        r.add(QString::fromUtf8(command), [d] {
            auto* w = new TfrmDictGrade(d);
            w->setAttribute(Qt::WA_DeleteOnClose);
            return static_cast<QWidget*>(w);
        });
    }
}
