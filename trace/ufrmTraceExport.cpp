/*
 * Lets the user pick a sale day and a target file, then writes that day's sold trace codes through
 * trace::exportSold. The file name is suggested inside the data folder, named after the day, and
 * is rewritten on every date change, even after the user browsed to another file. On success the
 * export shows how many codes were written and the dialog closes. On failure the error is shown
 * and the dialog stays open so the path or day can be changed.
 */
#include "trace/ufrmTraceExport.h"

#include "core/DbError.h"
#include "core/Failure.h"
#include "core/MessageSink.h"
#include "core/udmSys.h"
#include "trace/TraceCodes.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmTraceExport::TfrmTraceExport(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db.isValid() ? db : (dmSys ? dmSys->cnn() : QSqlDatabase()))
{
    setObjectName(QStringLiteral("frmTraceExport"));
    setWindowTitle(QStringLiteral("追溯码销售导出"));
    auto* form = new QFormLayout(this);
    dtpDay = new QDateEdit(QDate::currentDate(), this);
    dtpDay->setObjectName(QStringLiteral("dtpDay"));
    dtpDay->setCalendarPopup(true);
    dtpDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("销售日期："), dtpDay);

    auto* fileRow = new QHBoxLayout;
    edtFile = new QLineEdit(this);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    edtFile->setMinimumWidth(280);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("导出文件："), fileRow);
    // The folder is fixed when the dialog is built; later suggestions only change the day part of
    // the name.
    const QString folder = dmSys ? dmSys->dataDir() : QDir::homePath();
    // The name uses the day as yyyyMMdd inside the name pattern; the lambda replaces any text
    // already in the box.
    auto suggest = [this, folder] {
        edtFile->setText(QDir(folder).filePath(QStringLiteral("追溯码_%1.csv").arg(dtpDay->date().toString(QStringLiteral("yyyyMMdd")))));
    };
    suggest();
    connect(dtpDay, &QDateEdit::dateChanged, this, suggest);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("导出文件"), edtFile->text(), QStringLiteral("CSV 文件(*.csv)"));
        if (!f.isEmpty())
            edtFile->setText(f);
    });

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("导出"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnExport"));
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    // Only a written file closes the dialog; an empty path or a failed export leaves it open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (exportFile())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

bool TfrmTraceExport::exportFile()
{
    const QString path = edtFile->text().trimmed();
    if (path.isEmpty()) {
        ShowMsg(QStringLiteral("请指定导出文件!"), trace::kCaption);
        return false;
    }
    try {
        const int n = trace::exportSold(m_db, dtpDay->date(), path);
        ShowMsg(QStringLiteral("已导出 %1 个追溯码到 %2").arg(n).arg(path), QStringLiteral("提示"));
        return true;
    } catch (const BusinessError& e) {
        ShowMsg(e.message(), e.caption());
    } catch (const std::exception& e) {
        ShowMsg(failure::describe(e, QStringLiteral("trace export")), QStringLiteral("错误"), MsgIcon::Error);
    }
    return false;
}
