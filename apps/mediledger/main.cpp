// The back office.

#include "Windows.h"

#include "core/AppOptions.h"
#include "core/CommandTable.h"
#include "core/DbError.h"
#include "core/Identity.h"
#include "core/ufrmCover.h"
#include "core/ufrmLogin.h"
#include "core/ufrmMenu.h"
#include "maintenance/ufrmMaintenance.h"
#include "core/ufrmMessageBox.h"
#include "core/ufrmPrintCustom.h"
#include "core/ufrmSelectDlg.h"
#include "core/ufrmShowChild.h"
#include "core/ufrmWait.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"

#include "core/ui_Application.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    TMediApplication app(argc, argv);
    QApplication::setApplicationName(identity::kLedgerTitle);
    QApplication::setWindowIcon(ApplicationIcon());
    BoxSink sink;
    setMessageSink(&sink);
    registerLedgerWindows();

    // The identity texts first: the cover shows them.
    identity::load();
    auto cover = std::make_unique<TfrmCover>();
    cover->show();
    cover->repaint();
    QApplication::processEvents();

    SysOptions opt;
    opt.program = Program::Ledger;
    opt.dataDir = dataDirFromArgs(app.arguments());
    auto sys = std::make_unique<TdmSys>(opt);
    int rc = 1;
    if (sys->connected()) {
        TfrmMenu menu(*sys);
        menu.RunCommand(commands::kOpenNavigation);
        std::unique_ptr<TdmSetup> setup;
        try {
            setup = std::make_unique<TdmSetup>(*sys);
        } catch (const DbError& e) {
            ShowMsg(kCannotConnect, kStartFailedCaption, MsgIcon::Error);
        }
        if (setup) {
            // Shared windows, made once and kept hidden until used.
            TfrmWait wait;
            TfrmPrintCustom printCustom;
            TfrmSelectDlg selectDlg;
            KeepForm(QStringLiteral("TfrmWait"), &wait);
            KeepForm(QStringLiteral("TfrmPrintCustom"), &printCustom);
            KeepForm(QStringLiteral("TfrmSelectDlg"), &selectDlg);

            bool loggedIn = false;
            {
                TfrmLogin login(sys->cnn(), false);
                // For the start-up benchmark: one line on standard output once the login window
                // is on screen, so the time to it is measured on the whole process.
                if (qEnvironmentVariableIsSet("MEDI_REPORT_LOGIN_SHOWN"))
                    QTimer::singleShot(0, &login, [] {
                        std::fputs("login shown\n", stdout);
                        std::fflush(stdout);
                    });
                login.exec();
                loggedIn = login.loggedIn();
            }
            if (loggedIn) {
                menu.ShowStartAlerts();
                cover.reset();
                menu.showMaximized();
                menu.activateWindow();
                // The day's first start leaves a whole backup; a failure is one message, never a stop.
                QTimer::singleShot(0, &menu, [] { RunDailyBackupAtStart(); });
                rc = app.exec();
            }
        }
    }
    cover.reset();
    sys.reset();   // closes the connections and compacts the files
    return rc;
}
