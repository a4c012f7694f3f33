/*
 * Provides the maintenance dialogs: backup and restore, which share TfrmBackupBase, system
 * initialisation, and catalogue import and export. It also registers these windows and runs the
 * daily backup at start. Each dialog gathers its options from its widgets and, in run, calls one
 * back-end function under a Busy guard. That function gets a progress callback that drives the
 * dialog's bar. A failure comes back as an exception: a BusinessError shows its own message and
 * caption, and any other exception shows the dialog's fallback text.
 */
#include "maintenance/ufrmMaintenance.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "core/ufrmShowChild.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/CatalogueExchange.h"
#include "maintenance/Init.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kFilter = QStringLiteral("备份文件(*.dbb);;所有文件(*.*)");

// Busy cursor and a disabled window for the length of a run; the progress bar shown.
class Busy {
public:
    // Busy is constructed inside each run's try block, so its destructor re-enables the window and
    // restores the cursor before any failure message is shown.
    Busy(QWidget* w, QProgressBar* bar) : m_w(w), m_bar(bar)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_w->setEnabled(false);
        m_bar->setValue(0);
        m_bar->show();
    }
    ~Busy()
    {
        m_bar->hide();
        m_w->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }

private:
    QWidget* m_w;
    QProgressBar* m_bar;
};

backup::Progress progressOn(QProgressBar* bar)
{
    return [bar](qint64 done, qint64 total) {
        // QProgressBar takes int, so the maximum is clamped to 1..2^30; a zero total still gives a
        // valid range, and a large total does not overflow.
        bar->setMaximum(int(qMax<qint64>(1, qMin<qint64>(total, 1 << 30))));
        // done is clamped to total, so the bar never goes past its end.
        bar->setValue(int(qMin(done, total)));
        // Lets the bar repaint while the work runs on this thread; user input stays out, so no
        // click reaches the window while the run is in progress.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

void showFailure(const std::exception& e, const QString& fallback)
{
    // A business error carries its own caption; any other exception shows only the fallback text.
    if (const auto* b = dynamic_cast<const BusinessError*>(&e))
        ShowMsg(b->message(), b->caption());
    else
        ShowMsg(fallback);
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfrmBackupBase::TfrmBackupBase(const backup::Books& books, bool restoring, QWidget* parent)
    : QDialog(parent), m_books(books), m_restoring(restoring)
{
    setObjectName(restoring ? QStringLiteral("TfrmResume") : QStringLiteral("TfrmBackup"));
    setWindowTitle(restoring ? QStringLiteral("数据恢复") : QStringLiteral("数据备份"));
    auto* top = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("备份文件名"), this));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtFile"));
    m_file->setMinimumWidth(320);
    // A restore starts with no file, so OK stays disabled until one is chosen; a backup proposes
    // today's default name in the data folder.
    if (!restoring)
        m_file->setText(QDir::toNativeSeparators(backup::defaultFileName(books.dataDir, QDate::currentDate())));
    fileRow->addWidget(m_file, 1);
    auto* browseBtn = button(QStringLiteral("浏览"), "btnBrowse", this);
    fileRow->addWidget(browseBtn);
    top->addLayout(fileRow);

    auto* way = new QGroupBox(restoring ? QStringLiteral("备份文件类型（建议使用整个数据库的备份进行恢复）")
                                        : QStringLiteral("备份方式（建议使用备份整个数据库）"),
                              this);
    auto* wayLayout = new QVBoxLayout(way);
    m_whole = new QRadioButton(restoring ? QStringLiteral("整个数据库的备份") : QStringLiteral("备份整个数据库"), way);
    m_whole->setObjectName(QStringLiteral("rbWhole"));
    m_part = new QRadioButton(restoring ? QStringLiteral("部分数据的备份") : QStringLiteral("备份指定部分数据"), way);
    m_part->setObjectName(QStringLiteral("rbPart"));
    m_whole->setChecked(true);
    wayLayout->addWidget(m_whole);
    wayLayout->addWidget(m_part);
    top->addWidget(way);

    m_options = new QGroupBox(restoring ? QStringLiteral("恢复选项") : QStringLiteral("备份指定部分数据选项"), this);
    auto* grid = new QGridLayout(m_options);
    grid->addWidget(new QLabel(QStringLiteral("期间"), m_options), 0, 0);
    // The default period is the last 90 days up to today.
    m_from = new QDateEdit(QDate::currentDate().addDays(-90), m_options);
    m_from->setObjectName(QStringLiteral("dtFrom"));
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), m_options), 0, 2);
    m_to = new QDateEdit(QDate::currentDate(), m_options);
    m_to->setObjectName(QStringLiteral("dtTo"));
    m_to->setCalendarPopup(true);
    m_to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    grid->addWidget(m_to, 0, 3);
    grid->setColumnStretch(4, 1);
    int row = 1;
    // Deleting bills after the backup is offered only when backing up; in the restore dialog
    // m_delete stays null, and run checks for that.
    if (!restoring) {
        m_delete = new QCheckBox(QStringLiteral("单据备份后删除"), m_options);
        m_delete->setObjectName(QStringLiteral("chkDelete"));
        grid->addWidget(m_delete, row++, 0, 1, 4);
    }
    m_master = new QCheckBox(QStringLiteral("系统设置、操作员、信息中心及库存信息"), m_options);
    m_master->setObjectName(QStringLiteral("chkMaster"));
    grid->addWidget(m_master, row++, 0, 1, 4);
    m_bills = new QCheckBox(QStringLiteral("各种单据"), m_options);
    m_bills->setObjectName(QStringLiteral("chkBills"));
    // By default, bills are ticked and master data is not.
    m_bills->setChecked(true);
    grid->addWidget(m_bills, row++, 0, 1, 4);
    top->addWidget(m_options);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->hide();
    top->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = button(QStringLiteral("确定"), "btnOK", this);
    m_ok->setDefault(true);
    auto* cancel = button(QStringLiteral("取消"), "btnCancel", this);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(browseBtn, &QPushButton::clicked, this, &TfrmBackupBase::browse);
    connect(m_ok, &QPushButton::clicked, this, &TfrmBackupBase::run);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_file, &QLineEdit::textChanged, this, &TfrmBackupBase::updateState);
    connect(m_whole, &QRadioButton::toggled, this, &TfrmBackupBase::updateState);
    // Called once here so the initial enabled states match the initial text and radio buttons.
    updateState();
}

void TfrmBackupBase::updateState()
{
    m_ok->setEnabled(!m_file->text().trimmed().isEmpty());
    // The options apply only to a partial run; connecting toggled on m_whole alone is enough,
    // since toggling either radio button toggles it.
    m_options->setEnabled(m_part->isChecked());
}

void TfrmBackupBase::browse()
{
    // Browsing starts in the data folder when no name is typed, and otherwise in the typed file's
    // folder.
    const QString folder = m_file->text().isEmpty() ? m_books.dataDir : QFileInfo(m_file->text()).absolutePath();
    QString f;
    if (m_restoring)
        f = QFileDialog::getOpenFileName(this, QStringLiteral("查找备份文件"), folder, kFilter);
    else {
        QFileDialog dlg(this, QStringLiteral("指定备份文件"), folder, kFilter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("dbb"));
        dlg.setOption(QFileDialog::DontConfirmOverwrite);   // the run asks, as for a typed name
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            f = dlg.selectedFiles().first();
    }
    if (!f.isEmpty())
        m_file->setText(QDir::toNativeSeparators(f));
}

void TfrmBackupBase::run()
{
    // Typed or browsed paths use native separators; the back end gets forward slashes.
    const QString file = QDir::fromNativeSeparators(m_file->text().trimmed());
    if (file.isEmpty())
        return;
    backup::Options o;
    o.whole = m_whole->isChecked();
    o.from = m_from->date();
    o.to = m_to->date();
    o.bills = m_bills->isChecked();
    o.master = m_master->isChecked();
    // m_delete is null in the restore dialog, so deleteAfter is always false there.
    o.deleteAfter = m_delete && m_delete->isChecked();
    // Only a backup asks before overwriting, because only a backup writes to the named file; a
    // restore reads it.
    if (!m_restoring && QFileInfo::exists(file) && !AskYesNo(backup::kOverwrite, QStringLiteral("提醒"), true))
        return;
    try {
        Busy busy(this, m_progress);
        if (m_restoring)
            backup::Restore(m_books, file, o, progressOn(m_progress));
        else
            backup::Backup(m_books, file, o, progressOn(m_progress));
    } catch (const std::exception& e) {
        // The fallback text follows the direction of the run, and returning here skips the
        // settings reload and the completion message.
        showFailure(e, m_restoring ? backup::kRestoreFailed : backup::kBackupFailed);
        return;
    }
    // Restored settings are the program's settings from now on.
    if (m_restoring && (o.whole || o.master) && dmSys && dmSys->connected())
        TdmSetup(*dmSys, false);
    // Reached only on success, after any settings reload; only a whole run shows a completion
    // message here.
    if (o.whole)
        ShowMsg(m_restoring ? backup::kRestoreDone : backup::kBackupDone);
}

TfrmInit::TfrmInit(const QSqlDatabase& cnn, QWidget* parent) : QDialog(parent), m_cnn(cnn)
{
    setObjectName(QStringLiteral("TfrmInit"));
    setWindowTitle(QStringLiteral("初始化系统"));
    auto* top = new QVBoxLayout(this);
    auto* range = new QGroupBox(QStringLiteral("范围"), this);
    auto* rl = new QVBoxLayout(range);
    m_master = new QCheckBox(QStringLiteral("清空基础资料"), range);
    m_master->setObjectName(QStringLiteral("chkMaster"));
    m_stock = new QCheckBox(QStringLiteral("清空库存数据"), range);
    m_stock->setObjectName(QStringLiteral("chkStock"));
    m_bills = new QCheckBox(QStringLiteral("清空各种单据"), range);
    m_bills->setObjectName(QStringLiteral("chkBills"));
    for (QCheckBox* c : {m_master, m_stock, m_bills})
        rl->addWidget(c);
    top->addWidget(range);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    // Initialize reports a percent, so the bar keeps a fixed range of 0 to 100.
    m_progress->setRange(0, 100);
    m_progress->hide();
    top->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    auto* all = button(QStringLiteral("全选"), "btnAll", this);
    auto* none = button(QStringLiteral("全清"), "btnNone", this);
    auto* ok = button(QStringLiteral("确定"), "btnOK", this);
    auto* cancel = button(QStringLiteral("取消"), "btnCancel", this);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, [this] {
        for (QCheckBox* c : {m_master, m_stock, m_bills})
            c->setChecked(true);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (QCheckBox* c : {m_master, m_stock, m_bills})
            c->setChecked(false);
    });
    connect(ok, &QPushButton::clicked, this, &TfrmInit::run);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInit::run()
{
    const init::Ranges r{m_master->isChecked(), m_stock->isChecked(), m_bills->isChecked()};
    // With nothing ticked, the run returns at once, without a busy state or a call to Initialize.
    if (!r.any())
        return;
    try {
        Busy busy(this, m_progress);
        init::Initialize(m_cnn, r, [this](int percent) {
            m_progress->setValue(percent);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception& e) {
        showFailure(e, init::kFailed);
        return;
    }
    // The dialog closes only on success; after a failure it stays open with the boxes ticked as
    // they were.
    accept();
}

TfrmImExp::TfrmImExp(const backup::Books& books, QWidget* parent) : QWidget(parent), m_books(books)
{
    setObjectName(QStringLiteral("TfrmImExp"));
    setWindowTitle(QStringLiteral("数据导入/导出"));
    auto* top = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("外部数据文件"), this));
    // The field starts with the default exchange name in the data folder, so it is never empty at
    // first.
    m_file = new QLineEdit(QDir::toNativeSeparators(QDir(books.dataDir).filePath(exchange::kDefaultName)), this);
    m_file->setObjectName(QStringLiteral("edtFile"));
    m_file->setMinimumWidth(320);
    fileRow->addWidget(m_file, 1);
    auto* browseBtn = button(QStringLiteral("浏览"), "btnBrowse", this);
    fileRow->addWidget(browseBtn);
    top->addLayout(fileRow);
    auto* way = new QGroupBox(QStringLiteral("方式"), this);
    auto* wl = new QHBoxLayout(way);
    m_export = new QRadioButton(QStringLiteral("导出"), way);
    m_export->setObjectName(QStringLiteral("rbExport"));
    m_export->setChecked(true);
    m_import = new QRadioButton(QStringLiteral("导入"), way);
    m_import->setObjectName(QStringLiteral("rbImport"));
    wl->addWidget(m_export);
    wl->addWidget(m_import);
    top->addWidget(way);
    // The exchange always carries classes, drugs and their units.
    auto* range = new QGroupBox(QStringLiteral("范围"), this);
    auto* rl = new QHBoxLayout(range);
    // Both boxes are ticked and disabled: they only show what the exchange always carries.
    for (const QString& t : {QStringLiteral("药品类别"), QStringLiteral("药品资料")}) {
        auto* c = new QCheckBox(t, range);
        c->setChecked(true);
        c->setEnabled(false);
        rl->addWidget(c);
    }
    top->addWidget(range);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->hide();
    top->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = button(QStringLiteral("确定"), "btnOK", this);
    auto* cancel = button(QStringLiteral("取消"), "btnCancel", this);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    top->addStretch();
    connect(browseBtn, &QPushButton::clicked, this, &TfrmImExp::browse);
    connect(m_ok, &QPushButton::clicked, this, &TfrmImExp::run);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // The OK button's enabled state follows the file text directly; this window has no
    // updateState.
    connect(m_file, &QLineEdit::textChanged, this, [this](const QString& t) { m_ok->setEnabled(!t.trimmed().isEmpty()); });
}

void TfrmImExp::browse()
{
    QFileDialog dlg(this, QString(), m_books.dataDir, kFilter);
    // Save mode is used for export and open mode for import; overwriting is confirmed in run, not
    // here.
    dlg.setAcceptMode(m_export->isChecked() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(QStringLiteral("dbb"));
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        m_file->setText(QDir::toNativeSeparators(dlg.selectedFiles().first()));
}

void TfrmImExp::run()
{
    const QString file = QDir::fromNativeSeparators(m_file->text().trimmed());
    if (file.isEmpty())
        return;
    const bool exporting = m_export->isChecked();
    // Only an export can replace a file, so only an export asks first.
    if (exporting && QFileInfo::exists(file) && !AskYesNo(backup::kOverwrite, QStringLiteral("提醒"), true))
        return;
    QString done;
    try {
        Busy busy(this, m_progress);
        // Export and Import each return their own success message, which is shown only after Busy
        // has ended.
        done = exporting ? exchange::Export(m_books, file, progressOn(m_progress)) : exchange::Import(m_books, file, progressOn(m_progress));
    } catch (const std::exception& e) {
        showFailure(e, exporting ? exchange::kExportFailed : exchange::kImportFailed);
        return;
    }
    ShowMsg(done);
}

void registerMaintenanceWindows()
{
    WindowRegistry& r = WindowRegistry::instance();
    // Each factory reads dmSys when its window is opened, not when the factory is registered.
    r.add(QStringLiteral("数据备份"), [] { return static_cast<QWidget*>(new TfrmBackup(backup::Books::of(*dmSys))); });
    r.add(QStringLiteral("数据恢复"), [] { return static_cast<QWidget*>(new TfrmResume(backup::Books::of(*dmSys))); });
    r.add(QStringLiteral("系统初始化"), [] { return static_cast<QWidget*>(new TfrmInit(dmSys->cnn())); });
    r.add(QStringLiteral("导入导出"), [] { return static_cast<QWidget*>(new TfrmImExp(backup::Books::of(*dmSys))); });
}

void RunDailyBackupAtStart()
{
    // Without a connection there are no books to back up, so the start continues without a
    // message.
    if (!dmSys || !dmSys->connected())
        return;
    try {
        const backup::Books books = backup::Books::of(*dmSys);
        autobackup::Run(books, autobackup::Settings::read(books.dataDir), QDate::currentDate());
    } catch (const BusinessError& e) {
        // A business refusal shows its own text as a warning; either way, the program's start
        // continues.
        ShowMsg(e.message(), QStringLiteral("提示"), MsgIcon::Warning);
    } catch (const std::exception&) {
        // Any other failure fills kFailed with the backup failure text and the configured backup
        // folder, read again from the data folder.
        ShowMsg(autobackup::kFailed.arg(backup::kBackupFailed, autobackup::Settings::read(dmSys->dataDir()).folder),
                QStringLiteral("提示"), MsgIcon::Warning);
    }
}
