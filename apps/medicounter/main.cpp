// The front counter.

#include "core/AppOptions.h"
#include "core/DbError.h"
#include "core/Identity.h"
#include "core/uPublic_Var.h"
#include "core/ufrmCover.h"
#include "core/ufrmLogin.h"
#include "core/ufrmMessageBox.h"
#include "core/ufrmPrintCustom.h"
#include "core/ufrmSelectDlg.h"
#include "core/ufrmShowChild.h"
#include "core/udmSetup.h"
#include "core/udmSys.h"
#include "masterdata/ufrmMasterData.h"
#include "pos/ufrmFindPdtPos.h"
#include "pos/ufrmPos.h"

#include "core/ui_Application.h"

#include <QApplication>
#include <memory>

// Starts the counter: a cover form while connecting, then setup, the login dialog and the sale
// screen, whose event loop runs until the program ends.
int main(int argc, char** argv)
{
    TMediApplication app(argc, argv);
    QApplication::setApplicationName(identity::kCounterTitle);
    QApplication::setWindowIcon(ApplicationIcon());
    // The sink lives on main's stack and is set before any ShowMsg below, so every message of the
    // session goes through it.
    BoxSink sink;
    setMessageSink(&sink);

    // The sale screen is the main window; it stays hidden until the login.
    identity::load();

    auto cover = std::make_unique<TfrmCover>();
    cover->show();
    // The repaint and processEvents get the cover on screen before the connection below blocks the
    // event loop.
    cover->repaint();
    QApplication::processEvents();

    SysOptions opt;
    opt.program = Program::Counter;
    opt.dataDir = dataDirFromArgs(app.arguments());
    auto sys = std::make_unique<TdmSys>(opt);
    // Stays 1 when the connection, the setup or the login fails; only the event loop's result
    // replaces it.
    int rc = 1;
    if (sys->connected()) {
        std::unique_ptr<TdmSetup> setup;
        try {
            // A DbError here is shown and leaves setup null, so the program ends with 1.
            setup = std::make_unique<TdmSetup>(*sys);
        } catch (const DbError&) {
            ShowMsg(kCannotConnect, kStartFailedCaption, MsgIcon::Error);
        }
        if (setup) {
            // The drug picker's "新增" and "更改" open the counter's copy of the drug dialog.
            TfrmFindPdtPos::setDrugDialogs(
                [](QWidget* p) { return NewPdtDialog(p, true).value_or(QString()); },
                [](QWidget* p, const QString& pdtNo) { return EditPdtDialog(p, pdtNo, true).value_or(QString()); });
            TfrmPos screen(sys->cnn(), sys->cnnTemp());
            TfrmPrintCustom printCustom;
            TfrmSelectDlg selectDlg;
            // The two dialogs are locals of this block, so the registered forms live as long as
            // the event loop.
            KeepForm(QStringLiteral("TfrmPrintCustom"), &printCustom);
            KeepForm(QStringLiteral("TfrmSelectDlg"), &selectDlg);
            bool loggedIn = false;
            {
                TfrmLogin login(sys->cnn(), true);
                login.exec();
                loggedIn = login.loggedIn();
            }
            if (loggedIn) {
                screen.startSession();
                cover.reset();
                screen.showMaximized();
                rc = app.exec();
            }
        }
    }
    // The cover goes first when the start failed; the database module goes last, after every form
    // of the block is gone.
    cover.reset();
    sys.reset();
    return rc;
}
