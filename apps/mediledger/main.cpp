// The back office.

#include "core/AppOptions.h"
#include "core/ufrmMessageBox.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("青禾药品购销管理系统"));
    QApplication::setApplicationDisplayName(QStringLiteral("青禾药品购销管理系统"));
    BoxSink sink;
    setMessageSink(&sink);

    SysOptions opt;
    opt.program = Program::Ledger;
    opt.dataDir = dataDirFromArgs(app.arguments());
    auto sys = std::make_unique<TdmSys>(opt);
    if (!sys->connected())
        return 1;
    TdmSetup setup(*sys);

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("青禾药品购销管理系统"));
    w.setCentralWidget(new QMdiArea(&w));
    w.resize(1024, 700);
    w.show();
    const int rc = app.exec();
    sys.reset();
    return rc;
}
