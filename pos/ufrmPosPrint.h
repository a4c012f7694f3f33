#pragma once
// TfrmPosPrint ("小票"): one receipt, straight to the default printer without preview, progress
// window, control codes or cash drawer. Made for one print and thrown away.

#include "pos/PosBillLayout.h"

class QPagedPaintDevice;

class TfrmPosPrint {
public:
    TfrmPosPrint(const pos::BillLayout& layout, const pos::ReceiptData& data) : m_layout(layout), m_data(data) {}

    // Prints on the default printer. Without one, or when the printer refuses, says so and
    // returns false; the sale it belongs to is settled either way.
    bool print();
    // Prints on any paged device (a PDF writer in tests).
    bool printTo(QPagedPaintDevice* device, double dpi);

private:
    pos::BillLayout m_layout;
    pos::ReceiptData m_data;
};

inline const QString kNoPrinterMsg = QStringLiteral("没有找到可用的打印机，小票未打印；本单已结算。");
inline const QString kPrintFailedMsg = QStringLiteral("小票打印失败，请检查打印机；本单已结算。");
