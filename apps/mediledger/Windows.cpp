#include "Windows.h"

#include "core/ufrmShowChild.h"
#include "gsp/ufrmFirstCheck.h"
#include "gsp/ufrmGspRegister.h"
#include "maintenance/ufrmMaintenance.h"
#include "masterdata/ufrmMasterData.h"
#include "pos/ufrmPosSetting.h"
#include "purchase/ufrmPurchase.h"
#include "reports/ui_ReportWindows.h"
#include "sales/ufrmSales.h"
#include "stock/bills/ufrmStoreBill.h"
#include "trace/ufrmTraceExport.h"

// One line per window that a command opens, for example
//     r.add<TfrmBuyPick>(QStringLiteral("进货单"));
//     r.add(QStringLiteral("部门资料"), [] { return new TfrmDictGrade(0); });
// (and the window's _ui library in CMakeLists.txt). The main window itself serves the commands
// of the shell (re-login, passwords, operators, settings, navigation, help, About). A command
// whose window is not listed here opens nothing.
void registerLedgerWindows()
{
    [[maybe_unused]] WindowRegistry& r = WindowRegistry::instance();
    registerMasterDataWindows();   // 药品资料, 员工资料, 客户资料, 供应商资料, 仓库资料, 结算方式, 部门资料, 地区资料, 药品类别
    registerPurchaseWindows();     // 订购单, 进货单, 进货退货单, 进货结算单, 进货预付款
    registerSalesWindows();        // 订销单, 销售单, 销售退货单, 销售结算单, 销售预收款, 门诊销售, 电子病历; "处方信息" for 处方查找
    registerStoreWindows();        // 入库单, 出库单, 盘点单, 调拨单
    registerReportWindows();       // every report: stock, statistics, accounts, GSP lists, 处方查找; 查历史进价, 查历史售价
    registerGspWindows();          // 停售通知单, 不合格药品报损审批表, 库存药品养护检查记录表
    registerFirstCheckWindow();    // 首营审核
    pos::RegisterPosSettingWindow();   // 设计小票格式 in the settings window
    registerMaintenanceWindows();  // 数据备份, 数据恢复, 系统初始化, 导入导出
    r.add<TfrmTraceExport>(QStringLiteral("追溯码销售导出"));
}
