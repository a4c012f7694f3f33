#pragma once
// The stock bills as kinds of the command line (core/BillKinds): "入库单", "出库单", "盘点单" (with
// its automatic count) and "调拨单".
namespace stockbills {
void registerBillKinds();
}
