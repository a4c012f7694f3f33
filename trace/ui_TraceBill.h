#pragma once
// The bill windows' "追溯码" command (Ctrl+K from the grid): the code list of the current row,
// written back into the row's TraceCodes while the bill may be changed. The receipt, the purchase
// return, the delivery and the sales return add it with one call.

class TfrmBaseBill1;
class QAction;

namespace traceui {
QAction* addCodeCommand(TfrmBaseBill1* w);
} // namespace traceui
