/*
 * Builds the purchase receipt's bill definition and runs its commands: approval, copying an
 * order's rows, price history and filling a new receipt from an exchange file. buyPickDef
 * assembles the definition from the shared trade pieces and attaches the goods-in, trace and
 * price-list postings. buyPick makes one session from it on first use and keeps it in m_buyPick.
 * Row edits go through itemChanged to the drug cache m_pdts. Imported values pass through fitted
 * so they suit the schema's column types before they reach the header or the rows.
 */
#include "purchase/udmBuy.h"

#include "bills/Approval.h"
#include "bills/Postings.h"
#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/Sql.h"
#include "core/Transaction.h"
#include "core/YqString.h"
#include "core/uPublic_Pro.h"
#include "core/uPublic_Var.h"
#include "core/udmSys.h"
#include "trade/TradeFields.h"
#include "trade/BillExchange.h"
#include "bills/BillFamily.h"
#include "bills/BillJson.h"
#include "trade/PayBill.h"
#include "trade/TradeSearch.h"
#include "stock/uPublic_Stock.h"
#include "trace/TraceCodes.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

using namespace billfamily;

namespace {

const QString kPdtNo = QStringLiteral("PdtNo");
const QString kUnitName = QStringLiteral("UnitName");
const QString kBatchNo = QStringLiteral("BatchNo");

stock::RowSource pickRows(const QString& billNo)
{
    // The receipt's stock rows are read from its item and header tables by bill number and valued
    // at the discounted price.
    return stock::RowSource::bill(kBuyPickBill.items, kBuyPickBill.header, billNo,
                                  stock::AmountKind::DiscountedPrice);
}

// A value from an exchange file made to fit its column here: texts cut to the column's width,
// numbers that are no numbers or beyond any real quantity or price dropped (nullopt).
std::optional<QVariant> fitted(const QString& table, const QString& column, const QVariant& v)
{
    const schema::Table* t = schema::findTable(table);
    // An unknown table, or a column not found in it, gives nullopt, so the caller skips the value
    // instead of storing it.
    if (!t)
        return std::nullopt;
    for (const schema::Column& c : t->columns) {
        if (c.name != column)
            continue;
        using schema::ColType;
        switch (c.type) {
        case ColType::Text: {
            const QString s = text(v);
            // A text column without a size is cut at 20 characters. For example, a 25-character
            // value keeps its first 20.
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
            // A text value must pass IsFloat before it is trimmed and converted; other values are
            // converted directly.
            if (isText && !TYqString::IsFloat(v.toString()))
                return std::nullopt;
            bool ok = false;
            const double d = isText ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            // Values that are not finite, or whose magnitude is 1e12 or more, are dropped. For
            // example, "1e13" is skipped.
            if (!ok || !std::isfinite(d) || std::fabs(d) >= 1e12)
                return std::nullopt;
            if (c.type == ColType::Short || c.type == ColType::Byte || c.type == ColType::Long) {
                // Integer columns also need a whole value within the type's limit. For a Byte
                // column, 3.5 and 300 are both dropped, while 200 is stored as int 200.
                const double limit = c.type == ColType::Byte ? 255 : c.type == ColType::Short ? 32767 : 2147483647.0;
                if (std::fabs(d) > limit || d != std::floor(d))
                    return std::nullopt;
                return QVariant(int(d));
            }
            return QVariant(d);
        }
        case ColType::DateTime: {
            // Dates go through the dialect's reader, and an invalid result is dropped.
            const QDateTime dt = Dialect::readDate(v);
            if (!dt.isValid())
                return std::nullopt;
            return QVariant(dt);
        }
        // Column types not listed above are never taken from the file.
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace


TdmBuy::TdmBuy(const QSqlDatabase& db, QObject* parent) : QObject(parent), m_db(db), m_pdts(db)
{
    // Without dmSys the template path stays empty until setTemplatePath sets it.
    if (dmSys)
        m_templatePath = trade::templatePath(dmSys->dataDir());
}

TdmBuy::~TdmBuy() = default;

BillDef TdmBuy::buyPickDef()
{
    BillDef d = trade::billDef(kBuyPickKind, kBuyPickBill.header, kBuyPickBill.items, kBuyPickClass,
                               QStringLiteral("PdtNo[90]PdtName[140]PdtSpec[80]Manufacturer[140]UnitName[50]BatchNo[90]"
                                              "ManuDate[80]AbateDate[80]Barcode[110]Eligibility[60]Quantity[70]Price[80]"
                                              "Amt[90]Agio[60]OrderBillNo[120]TraceCodes[160]SaleRate1[70]SaleRate2[70]"));

    d.headerFields = trade::pickHeaderFields(
        trade::buySide(), {QStringLiteral("进货日期："), QStringLiteral("进货仓库："), QStringLiteral("现款进货"), true});

    // The unit is picked from the drug's units, never typed; the order number is copied.
    d.itemFields = trade::itemFields(trade::buySide(), trade::Rows::Pick);
    d.calculatedFields = trade::calculatedFields(trade::buySide(), trade::Rows::Pick, m_pdts);

    // A new receipt starts with GatheringTerm 0 and IsPaid 0.
    d.newHeader = [](RowSet& h) {
        h.setValue(QStringLiteral("GatheringTerm"), 0);
        h.setValue(QStringLiteral("IsPaid"), 0);
    };
    d.newItem = [](RowSet& s) { s.setValue(QStringLiteral("Price"), 0); };
    d.itemChanged = [this](RowSet& s, int row, const QString& column) { itemChanged(s, row, column); };
    d.validateHeader = [](ValidationMessages& m, const RowSet& h, const QSqlDatabase& db) {
        checkHeader(m, h, db, {kBuyPickBill.header, kMsgBillDateEmpty, QStringLiteral("ProviderNo"), kMsgProviderEmpty,
                               kMsgStoreEmpty});
    };
    d.validateItem = [](ValidationMessages& m, const RowSet& s, const QSqlDatabase&) { checkItem(m, s); };

    // Approving puts the goods into stock; withdrawing takes the same rows out again.
    bills::add(d, bills::goodsIn(&pickRows) + bills::traced(kBuyPickKind, true, trace::Sold) + trade::priceList(trade::buySide()));
    // Paid or returned against, the receipt keeps its approval (and so its amounts).
    d.referencedBy = paybill::pickReferences(trade::buySide());
    d.findCatalogue = [] { return FindBuyPick(); };
    return d;
}

// The definition is built only on the first call; later calls return the same session.
BillSession& TdmBuy::buyPick() { return bills::lazySession(m_buyPick, m_db, [this] { return buyPickDef(); }); }

// ---------------------------------------------------------------- follow-up rules

void TdmBuy::itemChanged(RowSet& s, int row, const QString& column)
{
    // A batch change fills the row's dates from the batch; any other column goes to the shared
    // drug-and-unit rule.
    if (column == kBatchNo)
        bills::takeBatchDates(s, row, m_db);
    else
        trade::drugAndUnit(s, row, column, m_pdts, trade::buySide());
}

Money TdmBuy::defaultPrice(const QString& pdtNo, const QString& unitName, const QString& providerNo)
{
    return trade::defaultPrice(m_db, trade::buySide(), pdtNo, unitName, providerNo);
}

// ---------------------------------------------------------------- approval

BillAudit::Result TdmBuy::audit(BillSession& s, std::optional<bool> wanted)
{
    // The stock posting checks the units first inside the transaction (nothing before it refuses).
    return bills::approve(s, wanted);
}

// ---------------------------------------------------------------- commands

std::optional<SearchCatalogue> TdmBuy::useOrderCatalogue(BillSession& s) { return trade::orderCatalogue(s, trade::buySide()); }

bool TdmBuy::useOrder(BillSession& s, const QString& orderBillNo)
{
    const auto rows = trade::orderRows(s, trade::buySide(), orderBillNo);
    // When orderRows gives nothing, the bill is left as it was and false is returned.
    if (!rows)
        return false;
    // Copied as ordered: the follow-up rules (unit, price) do not run over copied values.
    CopyingRows copying(s);
    for (const QVariantList& r : *rows) {
        // The first row that cannot be appended ends the copy. Rows already posted stay, and true
        // is still returned.
        if (!trade::appendOrderRow(s.items(), r))
            break;
        s.items().post();
    }
    return true;
}

std::optional<PriceHistoryRequest> TdmBuy::priceHistory(BillSession& s)
{
    // The receipt passes false as the last argument, where the return passes true.
    return billfamily::priceHistory(s, kBuyPriceRight, QStringLiteral("ProviderNo"), false);
}

// ---------------------------------------------------------------- exchange

bool TdmBuy::importBill(BillSession& s, const QString& path)
{
    RowSet& h = s.head();
    if (!h.isActive())
        return false;
    // If the current header row is an unsaved insert, the import fills it. Otherwise a new bill is
    // started, and if New fails the import ends with false.
    const bool onNew = !h.isEmpty() && h.rowStatus(h.current()) == RowSet::RowStatus::Inserted;
    if (!onNew && !s.ds().New(m_db))
        return false;
    exchange::Bill b;
    try {
        // A blank path and a file without a bill are both raised as DbError, so one catch logs the
        // detail and shows the single cannot-open message.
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
    // Header columns named here are codes. Each one is translated through storedCode against its
    // table and key instead of being fitted.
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
            const QString code = billjson::storedCode(m_db, QString::fromLatin1(ref->table), QString::fromLatin1(ref->key), text(it.value()));
            // An empty lookup result is written as empty for every reference column except
            // StoreNo, whose current value then stays.
            if (!code.isEmpty() || column != QLatin1String("StoreNo"))
                h.setValue(column, code);
            continue;
        }
        // Other header columns go through fitted; a value it drops leaves the column untouched.
        if (const auto v = fitted(kBuyPickBill.header, column, it.value()))
            h.setValue(column, *v);
    }

    // Rows as the file has them: no follow-up rule replaces a unit or price that came with them.
    RowSet& items = s.items();
    // The rows go in without the follow-up rules; the set leaves that state whatever happens.
    items.beginBulk();
    // Restore's destructor undoes setFilling and then beginBulk on every way out of this function,
    // including an exception from the loop.
    items.setFilling(true);
    struct Restore {
        RowSet& s;
        ~Restore()
        {
            s.setFilling(false);
            s.endBulk();
        }
    } restore{items};
    for (const QVariantMap& row : std::as_const(b.items)) {
        // A refused append ends the loop; rows posted before it remain.
        if (!items.append())
            break;
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            if (it.key() == kPdtNo) {
                // The drug number is matched in any letter case. When no drug matches, the file's
                // fitted value is kept, or an empty text when it cannot be fitted.
                const BuyPdt p = findPdt(text(it.value()));
                const auto v = fitted(kBuyPickBill.items, kPdtNo, it.value());
                items.setValue(kPdtNo, p.found ? QVariant(p.pdtNo) : v.value_or(QVariant(QString())));
                continue;
            }
            if (const auto v = fitted(kBuyPickBill.items, it.key(), it.value()))
                items.setValue(it.key(), *v);
        }
        items.post();
    }
    // The success message is shown even when some values were dropped on the way in.
    ShowMsg(QStringLiteral("文件") + path + QStringLiteral("数据已成功导入到系统中，请您修改后保存!"), kCaptionNotice);
    return true;
}
