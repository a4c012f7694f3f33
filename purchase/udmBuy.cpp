#include "purchase/udmBuy.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Pro.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "purchase/BillExchange.h"
#include "purchase/BillFamily.h"
#include "purchase/uPublic_FuncBuy.h"
#include "stock/uPublic_Stock.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {

const QString kBillNo = QStringLiteral("BillNo");
const QString kIsAudit = QStringLiteral("IsAudit");
const QString kPdtNo = QStringLiteral("PdtNo");
const QString kUnitName = QStringLiteral("UnitName");
const QString kBatchNo = QStringLiteral("BatchNo");

stock::RowSource pickRows(const QString& billNo)
{
    return stock::RowSource::bill(QStringLiteral("T_Buy_PickItem"), QStringLiteral("T_Buy_Pick"), billNo,
                                  stock::AmountKind::DiscountedPrice);
}

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A value from an exchange file made to fit its column here: texts cut to the column's width,
// numbers that are no numbers or beyond any real quantity or price dropped (nullopt).
std::optional<QVariant> fitted(const QString& table, const QString& column, const QVariant& v)
{
    const schema::Table* t = schema::findTable(table);
    if (!t)
        return std::nullopt;
    for (const schema::Column& c : t->columns) {
        if (c.name != column)
            continue;
        using schema::ColType;
        switch (c.type) {
        case ColType::Text: {
            const QString s = text(v);
            const int width = c.size > 0 ? c.size : 20;
            return QVariant(s.size() > width ? s.left(width) : s);
        }
        case ColType::Memo: return QVariant(text(v));
        case ColType::Double:
        case ColType::Money:
        case ColType::Long:
        case ColType::Short:
        case ColType::Byte: {
            if (v.isNull())
                return std::nullopt;
            const bool isText = v.typeId() == QMetaType::QString;
            if (isText && !TYqString::IsFloat(v.toString()))
                return std::nullopt;
            bool ok = false;
            const double d = isText ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            if (!ok || !std::isfinite(d) || std::fabs(d) >= 1e12)
                return std::nullopt;
            if (c.type == ColType::Short || c.type == ColType::Byte || c.type == ColType::Long) {
                const double limit = c.type == ColType::Byte ? 255 : c.type == ColType::Short ? 32767 : 2147483647.0;
                if (std::fabs(d) > limit || d != std::floor(d))
                    return std::nullopt;
                return QVariant(int(d));
            }
            return QVariant(d);
        }
        case ColType::DateTime: {
            const QDateTime dt = Dialect::readDate(v);
            if (!dt.isValid())
                return std::nullopt;
            return QVariant(dt);
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// The stored spelling of a code of a master table, found in any letter case; empty when none.
QString storedCode(const QSqlDatabase& db, const QString& table, const QString& column, const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return {};
    const QVariant exact = sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %1=?").arg(column, table), {c});
    if (exact.isValid())
        return exact.toString();
    return sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE UPPER(%1)=UPPER(?) ORDER BY ID").arg(column, table), {c}).toString();
}

} // namespace

TdmBuy::TdmBuy(const QSqlDatabase& db, QObject* parent) : QObject(parent), m_db(db)
{
    if (dmSys)
        m_templatePath = templatePath(dmSys->dataDir());
}

TdmBuy::~TdmBuy() = default;

QString TdmBuy::templatePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("imexp.db"));
}

BillDef TdmBuy::buyPickDef()
{
    BillDef d;
    d.noItemsMessage = kMsgNoItems;
    d.billKind = kBuyPickKind;
    d.title = kBuyPickKind;
    d.headerTable = QStringLiteral("T_Buy_Pick");
    d.itemTable = QStringLiteral("T_Buy_PickItem");
    d.classNo = kBuyPickClass;
    d.duplicateMessage = kMsgBillNoDuplicate;
    d.defaultLayout = QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]BatchNo[90]ManuDate[80]"
                                     "AbateDate[80]Barcode[110]Eligibility[60]Quantity[70]Price[80]Amt[90]Agio[60]"
                                     "OrderBillNo[120]SaleRate1[70]SaleRate2[70]");

    using E = HeaderField::Editor;
    d.headerFields = {{QStringLiteral("BillDate"), QStringLiteral("进货日期："), E::Date},
                      {QStringLiteral("ProviderNo"), QStringLiteral("供商名称："), E::Lookup, MasterKind::Provider},
                      {QStringLiteral("EmpNo"), QStringLiteral("业 务 员："), E::Lookup, MasterKind::Emp},
                      {QStringLiteral("PayModeNo"), QStringLiteral("结算方式："), E::Lookup, MasterKind::PayMode},
                      {QStringLiteral("GatheringTerm"), QStringLiteral("付款期限："), E::Number},
                      {QStringLiteral("StoreNo"), QStringLiteral("进货仓库："), E::Lookup, MasterKind::Store},
                      {QStringLiteral("EmpNo_Check"), QStringLiteral("验 收 人："), E::Lookup, MasterKind::Emp},
                      {QStringLiteral("IsPaid"), QStringLiteral("现款进货"), E::Check},
                      {QStringLiteral("OperAcc"), QStringLiteral("操作员："), E::Text, MasterKind::Store, true}};

    auto item = [](const char* name, const char* label, int width, FieldFormat format = FieldFormat::Plain,
                   bool readOnly = false) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.label = QString::fromUtf8(label);
        f.width = width;
        f.format = format;
        f.readOnly = readOnly;
        return f;
    };
    // The unit is picked from the drug's units, never typed; the order number is copied.
    d.itemFields = {item("PdtNo", "药品编号", 90),
                    item("UnitName", "单位", 50, FieldFormat::Plain, true),
                    item("BatchNo", "批号", 90),
                    item("ManuDate", "生产日期", 80),
                    item("AbateDate", "有效期", 80),
                    item("Barcode", "条码", 110),
                    item("Eligibility", "合格证", 60),
                    item("Quantity", "数量", 70, FieldFormat::Quantity),
                    item("Price", "单价", 80, FieldFormat::Amount),
                    item("Agio", "折扣(%)", 60),
                    item("OrderBillNo", "订购单编号", 120, FieldFormat::Plain, true)};

    auto pdtField = [this](const char* name, const char* label, int width, QString BuyPdt::*member) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.label = QString::fromUtf8(label);
        f.width = width;
        f.calc = [this, member](const RowSet& s, int row) -> QVariant { return pdt(text(s.value(row, kPdtNo))).*member; };
        return f;
    };
    FieldDef amt;
    amt.name = QStringLiteral("Amt");
    amt.label = QStringLiteral("金额");
    amt.width = 90;
    amt.format = FieldFormat::Amount;
    amt.calc = [](const RowSet& s, int row) -> QVariant { return lineAmount(s, row).toDouble(); };
    auto marginField = [this](const char* name, const char* label, Money BuyPdt::*member) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.label = QString::fromUtf8(label);
        f.width = 70;
        f.format = FieldFormat::Mask;
        f.mask = QStringLiteral("#0.00");
        f.calc = [this, member](const RowSet& s, int row) -> QVariant {
            return margin(pdt(text(s.value(row, kPdtNo))).*member, Money::fromVariant(s.value(row, QStringLiteral("Price"))),
                          s.value(row, QStringLiteral("Agio")).toDouble());
        };
        return f;
    };
    d.calculatedFields = {pdtField("PdtName", "药品名称", 140, &BuyPdt::pdtName), pdtField("PdtSpec", "规格", 80, &BuyPdt::pdtSpec),
                          pdtField("Manufacturer", "生产厂家", 140, &BuyPdt::manufacturer), amt,
                          marginField("SaleRate1", "零售利润率", &BuyPdt::salePrice1),
                          marginField("SaleRate2", "批发利润率", &BuyPdt::salePrice2)};

    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("GatheringTerm"), 0);
        h.setValue(QStringLiteral("IsPaid"), 0);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { itemChanged(s, row, column); };
    d.validateHeader = [this](ValidationMessages& m, const RowSet& h, const QSqlDatabase&) { validateHeader(m, h); };
    d.validateItem = [this](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { validateItem(m, s); };

    // Approving puts the goods into stock; withdrawing takes the same rows out again.
    d.posting << [](const AuditContext& c) {
        const stock::RowSource rows = pickRows(c.billNo);
        stock::UpdateBarcode(c.db, rows);
        stock::UpdateBatchDate(c.db, rows);
        stock::UpdateStock(c.db, rows, c.approving ? stock::Sign::Plus : stock::Sign::Minus);
    };
    d.afterCommit << [this](const AuditContext& c) { refreshPriceList(c); };
    d.afterCommit << [](const AuditContext& c) {
        if (c.approving)
            stock::ShowStockWarning(stock::CheckStockUpper(c.db, pickRows(c.billNo)));
    };
    d.findCatalogue = [] { return FindBuyPick(); };
    return d;
}

BillSession& TdmBuy::buyPick()
{
    if (!m_buyPick)
        m_buyPick = std::make_unique<BillSession>(buyPickDef(), m_db);
    return *m_buyPick;
}

// ---------------------------------------------------------------- opening

void TdmBuy::openAll(BillSession& s)
{
    s.head().setSelection({});
    s.open(true);
}

bool TdmBuy::openBill(BillSession& s, const QString& billNo)
{
    s.head().setSelection({QStringLiteral("BillNo=?"), {billNo.trimmed()}});
    s.open(false);
    return !s.head().isEmpty();
}

void TdmBuy::openNew(BillSession& s)
{
    s.head().setSelection({QStringLiteral("ID<0"), {}});
    s.open(true);
}

// ---------------------------------------------------------------- follow-up rules

void TdmBuy::itemChanged(RowSet& s, int row, const QString& column)
{
    const RowSet* h = s.master();
    auto header = [h](const char* c) { return h ? text(h->value(QString::fromLatin1(c))) : QString(); };
    auto applyPrice = [&] {
        const Money p = defaultPrice(text(s.value(row, kPdtNo)), text(s.value(row, kUnitName)), header("ProviderNo"));
        s.setValue(QStringLiteral("Price"), p.toDouble());
    };
    if (column == kPdtNo) {
        const QString typed = text(s.value(row, kPdtNo));
        const BuyPdt p = findPdt(typed);
        // The row keeps the drug's number as stored, so that the postings, which join by the
        // exact number, find the drug the row names.
        if (p.found && p.pdtNo != typed)
            s.assign(row, s.indexOf(kPdtNo), p.pdtNo);
        const QString unit = p.found ? p.unitName : QString();
        if (text(s.value(row, kUnitName)) == unit)
            applyPrice();   // another drug in the same unit still needs its own price
        else
            s.setValue(kUnitName, unit);
    } else if (column == kUnitName) {
        applyPrice();
    } else if (column == kBatchNo) {
        const auto dates = batchDates(header("StoreNo"), text(s.value(row, kPdtNo)), text(s.value(row, kBatchNo)));
        s.setValue(QStringLiteral("ManuDate"), dates.first);
        s.setValue(QStringLiteral("AbateDate"), dates.second);
    }
}

BuyPdt TdmBuy::pdt(const QString& pdtNo)
{
    if (pdtNo.isEmpty())
        return {};
    auto it = m_pdts.constFind(pdtNo);
    if (it != m_pdts.constEnd())
        return *it;
    BuyPdt p;
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT PdtNo, PdtName, PdtSpec, Manufacturer, UnitName, SalePrice1, SalePrice2 "
                                           "FROM TF_Pdt WHERE PdtNo=?"),
                            {pdtNo});
    if (q.next()) {
        p.found = true;
        p.pdtNo = text(q.value(0));
        p.pdtName = text(q.value(1));
        p.pdtSpec = text(q.value(2));
        p.manufacturer = text(q.value(3));
        p.unitName = text(q.value(4));
        p.salePrice1 = Money::fromVariant(q.value(5));
        p.salePrice2 = Money::fromVariant(q.value(6));
    }
    m_pdts.insert(pdtNo, p);
    return p;
}

BuyPdt TdmBuy::findPdt(const QString& code)
{
    const QString stored = storedCode(m_db, QStringLiteral("TF_Pdt"), kPdtNo, code);
    return stored.isEmpty() ? BuyPdt{} : pdt(stored);
}

Money TdmBuy::defaultPrice(const QString& pdtNo, const QString& unitName, const QString& providerNo)
{
    if (pdtNo.isEmpty())
        return {};
    const QVariant last = sql::scalar(m_db,
                                      QStringLiteral("SELECT Price FROM TF_PdtPriceProvider WHERE PdtNo=? AND UnitName=? "
                                                     "AND ProviderNo=? ORDER BY ID"),
                                      {pdtNo, unitName, providerNo});
    const Money p = Money::fromVariant(last);
    if (last.isValid() && !p.isZero())
        return p;
    // The drug's purchase price for that unit: its own for the drug's unit, the unit's otherwise.
    return Money::fromVariant(sql::scalar(m_db,
                                          QStringLiteral("SELECT BuyPrice FROM v_Pdt_Unit WHERE PdtNo=? "
                                                         "AND UPPER(TRIM(UnitName))=UPPER(TRIM(?)) ORDER BY Rate"),
                                          {pdtNo, unitName}));
}

QPair<QString, QString> TdmBuy::batchDates(const QString& storeNo, const QString& pdtNo, const QString& batchNo)
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT ManuDate, AbateDate FROM TF_PdtStockItem WHERE StoreNo=? AND PdtNo=? "
                                           "AND BatchNo=?"),
                            {storeNo, pdtNo, batchNo});
    if (!q.next())
        return {};
    return {text(q.value(0)), text(q.value(1))};
}

void TdmBuy::refreshLookups() { m_pdts.clear(); }

// ---------------------------------------------------------------- calculated values

Money TdmBuy::lineAmount(const RowSet& s, int row)
{
    return ::lineAmount(s.value(row, QStringLiteral("Quantity")).toDouble(), s.value(row, QStringLiteral("Price")),
                        s.value(row, QStringLiteral("Agio")).toDouble());
}

Money TdmBuy::total(const RowSet& s)
{
    Money m;
    for (int r = 0; r < s.count(); ++r)
        m += lineAmount(s, r);
    return m;
}

double TdmBuy::margin(const Money& salePrice, const Money& price, double agio)
{
    const double p = price.toDouble() * agio / 100.0;
    if (price.isZero() || agio == 0 || p == 0)
        return 0;
    return (salePrice.toDouble() - p) / p * 100.0;
}

// ---------------------------------------------------------------- checks

void TdmBuy::validateHeader(ValidationMessages& m, const RowSet& h)
{
    const QString billNo = text(h.value(kBillNo)).trimmed();
    m.check(billNo.isEmpty(), kMsgBillNoEmpty);
    m.check(!Dialect::readDate(h.value(QStringLiteral("BillDate"))).isValid(), kMsgBillDateEmpty);
    m.check(text(h.value(QStringLiteral("ProviderNo"))).trimmed().isEmpty(), kMsgProviderEmpty);
    m.check(text(h.value(QStringLiteral("EmpNo"))).trimmed().isEmpty(), kMsgEmpEmpty);
    const QString store = text(h.value(QStringLiteral("StoreNo")));
    m.check(store.trimmed().isEmpty(), kMsgStoreEmpty);
    m.check(!sql::hasRows(m_db, QStringLiteral("SELECT ID FROM TF_Store WHERE StoreNo=?"), {store}), kMsgStoreMissing);
    if (m.isEmpty()) {
        const QVariant id = h.value(QStringLiteral("ID"));
        m.check(sql::hasRows(m_db, QStringLiteral("SELECT ID FROM T_Buy_Pick WHERE ID<>? AND BillNo=?"),
                             {id.isNull() ? 0 : id.toLongLong(), text(h.value(kBillNo))}),
                kMsgBillNoDuplicate);
    }
}

void TdmBuy::validateItem(ValidationMessages& m, const RowSet& s)
{
    m.check(text(s.value(kPdtNo)).trimmed().isEmpty(), kMsgPdtNoEmpty);
    m.check(text(s.value(QStringLiteral("PdtName"))).trimmed().isEmpty(), kMsgPdtNameEmpty);
    // As stored: a quantity that rounds to nothing is no quantity, a price below a ten-thousandth
    // no price.
    m.check(!(qty::round6(s.value(QStringLiteral("Quantity")).toDouble()) > 0), kMsgQtyNotPositive);
    m.check(!(Money::fromVariant(s.value(QStringLiteral("Price"))) > Money()), kMsgPriceNotPositive);
    const double agio = s.value(QStringLiteral("Agio")).toDouble();
    m.check(agio > 100 || !(agio > 0), kMsgAgioRange);
}

bool TdmBuy::editable(const BillSession& s)
{
    const RowSet& h = const_cast<BillSession&>(s).head();
    return h.isActive() && !h.isEmpty() && !h.isReadOnly() && !h.isRecordLocked();
}

// ---------------------------------------------------------------- approval

bool TdmBuy::unknownUnits(const QString& billNo)
{
    // The posting refuses such rows too, inside its transaction; asking first lets the user read
    // which rows they are instead of the general failure message.
    return billfamily::refuseUnknownUnits(m_db, QStringLiteral("T_Buy_PickItem"), billNo);
}

BillAudit::Result TdmBuy::audit(BillSession& s, std::optional<bool> wanted)
{
    using R = BillAudit::Result;
    if (!TYqString::HasRight(CurrentRights, kAuditRight)) {
        ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
        return R::NoRight;
    }
    RowSet& h = s.head();
    if (!h.isActive() || h.isEmpty())
        return R::NoBill;
    if (s.ds().hasPendingChanges() && !s.ds().Save(m_db))
        return R::SaveFailed;
    const bool approving = h.value(kIsAudit).toInt() == 0;
    if (wanted && *wanted != approving) {
        ShowMsg(approving ? kMsgNotAudited : kMsgAlreadyAudited, kCaptionNotice);
        return R::Conflict;
    }
    try {
        if (unknownUnits(text(h.value(kBillNo))))
            return R::Conflict;
    } catch (const DbError& e) {
        // The posting checks the units again inside its transaction.
        qWarning("unit check: %s", qPrintable(e.detail()));
    }
    return s.audit().run(s.ds(), m_db);
}

void TdmBuy::refreshPriceList(const AuditContext& c)
{
    // Its own transaction: delete and insert stand or fall together, so a failure here cannot
    // lose the supplier's last prices, and it cannot undo the approval already committed.
    try {
        WriteTransaction tx(c.db);
        const QString provider =
            text(sql::scalar(c.db, QStringLiteral("SELECT ProviderNo FROM T_Buy_Pick WHERE BillNo=?"), {c.billNo}));
        // The bill's few rows drive the delete: joined, the engine may start from every past row
        // of the partner's drugs.
        sql::exec(c.db,
                  QStringLiteral("DELETE FROM TF_PdtPriceProvider WHERE ProviderNo=? AND (PdtNo, UnitName) IN "
                                 "(SELECT PdtNo, UnitName FROM T_Buy_PickItem WHERE BillNo=?)"),
                  {provider, c.billNo});
        sql::exec(c.db,
                  QStringLiteral("INSERT INTO TF_PdtPriceProvider (PdtNo, UnitName, Price, ProviderNo) "
                                 "SELECT PdtNo, UnitName, Price, CAST(? AS VARCHAR(15)) FROM T_Buy_PickItem WHERE BillNo=? ORDER BY ID"),
                  {provider, c.billNo});
        tx.commit();
    } catch (const DbError& e) {
        qWarning("supplier price list: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        throw BusinessError(kMsgPriceRefreshFailed, QStringLiteral("错误"));
    }
}

// ---------------------------------------------------------------- commands

std::optional<SearchCatalogue> TdmBuy::useOrderCatalogue(BillSession& s)
{
    if (!editable(s) || !s.items().canEdit())
        return std::nullopt;
    const QString provider = text(s.head().value(QStringLiteral("ProviderNo")));
    if (provider.trimmed().isEmpty()) {
        ShowMsg(kMsgNoProvider, kCaptionNotice);
        return std::nullopt;
    }
    return SelectBuyOrder(provider);
}

bool TdmBuy::useOrder(BillSession& s, const QString& orderBillNo)
{
    if (!editable(s) || !s.items().canEdit())
        return false;
    const QString provider = text(s.head().value(QStringLiteral("ProviderNo")));
    if (provider.trimmed().isEmpty()) {
        ShowMsg(kMsgNoProvider, kCaptionNotice);
        return false;
    }
    // The order must still be one the selection offers: approved, not stopped, this supplier's.
    if (!sql::hasRows(m_db,
                      QStringLiteral("SELECT ID FROM T_Buy_Order WHERE BillNo=? AND IsAudit<>0 AND IsStop=0 AND ProviderNo=?"),
                      {orderBillNo, provider}))
        return false;
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT A.PdtNo, A.UnitName, A.Quantity, A.Price, A.Agio, A.BillNo AS OrderBillNo "
                                           "FROM T_Buy_OrderItem A WHERE A.BillNo=? ORDER BY A.ID"),
                            {orderBillNo});
    RowSet& items = s.items();
    // Copied as ordered: the follow-up rules (unit, price) do not run over copied values.
    items.beginBulk();
    items.setFilling(true);
    struct Done {
        RowSet& s;
        ~Done()
        {
            s.setFilling(false);
            s.endBulk();
        }
    } done{items};
    while (q.next()) {
        if (!items.append())
            break;
        items.setValue(kPdtNo, text(q.value(0)));
        items.setValue(kUnitName, text(q.value(1)));
        items.setValue(QStringLiteral("Quantity"), q.value(2).toDouble());
        items.setValue(QStringLiteral("Price"), Money::fromVariant(q.value(3)).toDouble());
        items.setValue(QStringLiteral("Agio"), q.value(4).toDouble());
        items.setValue(QStringLiteral("OrderBillNo"), text(q.value(5)));
        items.post();
    }
    // The bill now counts as changed.
    if (s.head().state() == RowSet::State::Browse)
        s.head().edit();
    return true;
}

QString TdmBuy::currentPdtNo(const BillSession& s)
{
    const RowSet& items = const_cast<BillSession&>(s).items();
    if (!items.isActive() || items.isEmpty())
        return {};
    return text(items.value(kPdtNo)).trimmed();
}

bool TdmBuy::priceHistoryAllowed()
{
    if (TYqString::HasRight(CurrentRights, kBuyPriceRight))
        return true;
    ShowMsg(kNoRightMsg, kNoRightCaption, MsgIcon::Warning);
    return false;
}

bool TdmBuy::locate(BillSession& s, const QString& billNo)
{
    RowSet& h = s.head();
    if (h.locate(kBillNo, billNo))
        return true;
    // Saved by another workstation since the bills were read.
    if (s.ds().hasPendingChanges())
        return false;
    h.reopen();
    return h.locate(kBillNo, billNo);
}

// ---------------------------------------------------------------- exchange

namespace {
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }
} // namespace

bool TdmBuy::exportBill(BillSession& s, const QString& path)
{
    RowSet& h = s.head();
    if (!h.isActive() || h.isEmpty())
        return false;
    if (s.ds().hasPendingChanges() || h.rowStatus(h.current()) == RowSet::RowStatus::Inserted) {
        ShowMsg(kMsgSaveBeforeExport, kCaptionReminder);
        return false;
    }
    if (path.trimmed().isEmpty()) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    // The databases this program works on, and the template, are never an export's target,
    // whatever the answer to the overwrite question.
    QStringList guarded;
    if (!m_templatePath.isEmpty())
        guarded << absolute(m_templatePath);
    if (m_db.driverName() == QLatin1String("QSQLITE"))
        guarded << absolute(m_db.databaseName());
    if (dmSys)
        for (const char* f : {"dat.db", "inf.db", "tmp.db"})
            guarded << absolute(QDir(dmSys->dataDir()).filePath(QString::fromLatin1(f)));
    if (guarded.contains(absolute(path))) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    if (QFileInfo::exists(path) && !AskYesNo(kMsgOverwrite, kCaptionReminder, true)) {
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    try {
        exchange::writeBill(m_db, QStringLiteral("T_Buy_Pick"), QStringLiteral("T_Buy_PickItem"), text(h.value(kBillNo)),
                            m_templatePath, path);
    } catch (const DbError& e) {
        qWarning("export: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        ShowMsg(kMsgExportFailed, kCaptionNotice);
        return false;
    }
    ShowMsg(QStringLiteral("数据已成功导出到文件") + path + QStringLiteral("中!"), kCaptionNotice);
    return true;
}

bool TdmBuy::importBill(BillSession& s, const QString& path)
{
    RowSet& h = s.head();
    if (!h.isActive())
        return false;
    const bool onNew = !h.isEmpty() && h.rowStatus(h.current()) == RowSet::RowStatus::Inserted;
    if (!onNew && !s.ds().New(m_db))
        return false;
    exchange::Bill b;
    try {
        if (path.trimmed().isEmpty())
            throw DbError(kMsgCannotOpenFile, QStringLiteral("no file chosen"));
        b = exchange::readBill(path);
        // A file without any bill is not reported as imported.
        if (b.kind == exchange::Bill::Kind::None)
            throw DbError(kMsgCannotOpenFile, QStringLiteral("the file carries no bill"));
    } catch (const DbError& e) {
        qWarning("import: %s %s", qPrintable(e.message()), qPrintable(e.detail()));
        ShowMsg(kMsgCannotOpenFile, kCaptionNotice);
        return false;
    }

    // Header: codes that do not exist here are left for the user to choose (the store keeps
    // this workstation's); the operator is whoever is logged in here, never the file's.
    struct Ref {
        const char* column;
        const char* table;
        const char* key;
    };
    const Ref refs[] = {{"ProviderNo", "TF_Provider", "ProviderNo"}, {"EmpNo", "TF_Emp", "EmpNo"},
                        {"EmpNo_Check", "TF_Emp", "EmpNo"},         {"PayModeNo", "TD_PayMode", "PayModeNo"},
                        {"StoreNo", "TF_Store", "StoreNo"}};
    for (auto it = b.header.constBegin(); it != b.header.constEnd(); ++it) {
        const QString column = it.key();
        const Ref* ref = nullptr;
        for (const Ref& r : refs)
            if (column == QLatin1String(r.column))
                ref = &r;
        if (ref) {
            const QString code = storedCode(m_db, QString::fromLatin1(ref->table), QString::fromLatin1(ref->key), text(it.value()));
            if (!code.isEmpty() || column != QLatin1String("StoreNo"))
                h.setValue(column, code);
            continue;
        }
        if (const auto v = fitted(QStringLiteral("T_Buy_Pick"), column, it.value()))
            h.setValue(column, *v);
    }

    // Rows as the file has them: no follow-up rule replaces a unit or price that came with them.
    RowSet& items = s.items();
    items.beginBulk();
    items.setFilling(true);
    for (const QVariantMap& row : std::as_const(b.items)) {
        if (!items.append())
            break;
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            if (it.key() == kPdtNo) {
                const BuyPdt p = findPdt(text(it.value()));
                const auto v = fitted(QStringLiteral("T_Buy_PickItem"), kPdtNo, it.value());
                items.setValue(kPdtNo, p.found ? QVariant(p.pdtNo) : v.value_or(QVariant(QString())));
                continue;
            }
            if (const auto v = fitted(QStringLiteral("T_Buy_PickItem"), it.key(), it.value()))
                items.setValue(it.key(), *v);
        }
        items.post();
    }
    items.setFilling(false);
    items.endBulk();
    ShowMsg(QStringLiteral("文件") + path + QStringLiteral("数据已成功导入到系统中，请您修改后保存!"), kCaptionNotice);
    return true;
}
