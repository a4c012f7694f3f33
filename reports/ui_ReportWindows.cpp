/*
 * Registers one window factory per report declaration under its caption: a declaration with a
 * check opens the ageing dialog, and every other one opens the report window directly.
 */
#include "reports/ui_ReportWindows.h"

#include "core/ufrmShowChild.h"
#include "reports/ufrmBaseRpt.h"
#include "reports/ufrmFinanceRptCopeAnalyze.h"

void registerReportWindows()
{
    for (const report::Declaration& d : report::all()) {
        const report::Declaration* decl = &d;
        // The ageing opens its dialog, which opens the result window.
        if (d.check)
            WindowRegistry::instance().add(d.caption, [decl] { return static_cast<QWidget*>(new TfrmFinanceRptCopeAnalyze(*decl)); });
        else
            WindowRegistry::instance().add(d.caption, [decl] { return static_cast<QWidget*>(new TfrmBaseRpt(*decl)); });
    }
}
