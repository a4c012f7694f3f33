/*
 * Prints one receipt from a layout and its data: printTo sizes the page for the number of lines
 * and then paints at the given resolution, and print hands it the system's default printer at high
 * resolution. When no printer exists or painting fails, print warns and returns false.
 */
#include "pos/ufrmPosPrint.h"

#include "core/MessageSink.h"
#include "pos/urptPosBill.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

bool TfrmPosPrint::printTo(QPagedPaintDevice* device, double dpi)
{
    if (!pos::setupReceiptPage(device, m_layout, int(m_data.lines.size())))
        return false;
    QPainter p;
    if (!p.begin(device))
        return false;
    pos::paintReceipt(p, dpi, m_layout, m_data);
    // The result of end() is returned, so a job that fails while finishing also counts as failed.
    return p.end();
}

bool TfrmPosPrint::print()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        ShowMsg(kNoPrinterMsg, QStringLiteral("打印"), MsgIcon::Warning);
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("小票 ") + m_data.billNo);
    if (!printTo(&printer, printer.resolution())) {
        ShowMsg(kPrintFailedMsg, QStringLiteral("打印"), MsgIcon::Warning);
        return false;
    }
    return true;
}
