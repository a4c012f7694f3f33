// The front counter.

#include "core/AppOptions.h"
#include "core/ufrmMessageBox.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"

#include <QApplication>
#include <QMainWindow>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("青禾POS前台系统"));
    QApplication::setApplicationDisplayName(QStringLiteral("青禾POS前台系统"));
    BoxSink sink;
    setMessageSink(&sink);

    SysOptions opt;
    opt.program = Program::Counter;
    opt.dataDir = dataDirFromArgs(app.arguments());
    auto sys = std::make_unique<TdmSys>(opt);
    if (!sys->connected())
        return 1;
    TdmSetup setup(*sys);

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("青禾POS前台系统"));
    w.showMaximized();
    const int rc = app.exec();
    sys.reset();
    return rc;
}
