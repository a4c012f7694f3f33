#pragma once
// The report windows by their commands: every report declaration (report::all()) opens in the
// report window, the ageing in its dialog first, which then opens the report window.
void registerReportWindows();
