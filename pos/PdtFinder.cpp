/*
 * Holds the whole drug catalogue in memory as rows sorted by drug code, with a hash from code to
 * row for stock refreshes and a list of row indices the current filter keeps. load reads the
 * catalogue and reapplies the filter, loadQuantities rewrites stock figures in place, and
 * setFilterText rebuilds the shown indices under a model reset. The view reaches every row through
 * those indices.
 */
#include "pos/PdtFinder.h"

#include "core/NumberFormat.h"
#include "core/Sql.h"
#include "core/Text.h"
#include "core/uPublic_Var.h"

#include <algorithm>

namespace {
// Sized by ColumnCount, one caption per Column value in enum order.
const char* const kCaptions[PdtFinderModel::ColumnCount] = {
    "药品编号", "数量", "药品名称", "规格", "核算单位", "药品通用名", "药品类别编号", "生产厂家", "药品类别",
};
} // namespace

PdtFinderModel::PdtFinderModel(QObject* parent) : QAbstractTableModel(parent) {}

QString PdtFinderModel::caption(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kCaptions[column]) : QString();
}

void PdtFinderModel::load(const QSqlDatabase& db)
{
    QVector<Row> all;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT P.PdtNo, P.Quantity, P.PdtName, P.PdtSpec, P.UnitName, P.PdtNm2, P.PdtClsNo,"
                                           " P.Manufacturer, C.PdtClsName, P.BarCode, P.HelpCode"
                                           " FROM TF_Pdt P LEFT JOIN TDT_PdtCls C ON C.PdtClsNo = P.PdtClsNo"));
    while (q.next()) {
        Row r;
        // Query columns 0 to 8 are selected in the Column enum's order, so column c lands in f[c];
        // columns 9 and 10, barcode and help code, are searched but not shown.
        for (int c = 0; c < ColumnCount; ++c)
            r.f[c] = text(q, c);
        r.quantity = q.value(1).toDouble();
        r.barcode = text(q, 9);
        r.helpCode = text(q, 10);
        const QChar sep(0x1f);
        // The fields are joined and upper-cased once per load, so each keystroke costs one
        // substring search per row.
        r.haystack = (r.f[PdtNo] + sep + r.f[PdtName] + sep + r.f[PdtSpec] + sep + r.f[UnitName] + sep + r.f[PdtClsNo] + sep
                      + r.f[Manufacturer] + sep + r.f[PdtClsName] + sep + r.barcode + sep + r.helpCode + sep + r.f[PdtNm2])
                         .toUpper();
        all << r;
    }
    // By code point, the same on every engine.
    std::sort(all.begin(), all.end(), [](const Row& a, const Row& b) { return a.f[PdtNo] < b.f[PdtNo]; });
    beginResetModel();
    m_all = std::move(all);
    m_byPdt.clear();
    // A drug code listed twice keeps the index of its later row, since insert replaces.
    for (int i = 0; i < m_all.size(); ++i)
        m_byPdt.insert(m_all[i].f[PdtNo], i);
    endResetModel();
    // The stored filter is applied again so the shown rows refer to the new list and the search
    // survives a reload.
    setFilterText(m_filter);
}

void PdtFinderModel::loadQuantities(const QSqlDatabase& db)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT PdtNo, Quantity FROM TF_Pdt"));
    while (q.next()) {
        const auto it = m_byPdt.constFind(text(q, 0));
        // Drugs added since the last load are not in the hash and stay out until the next load.
        if (it == m_byPdt.constEnd())
            continue;
        Row& r = m_all[*it];
        r.quantity = q.value(1).toDouble();
        r.f[Quantity] = text(q, 1);
    }
    // Only the quantity column of the shown rows is reported changed, so the view keeps its
    // selection and scroll position.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0, Quantity), index(int(m_shown.size()) - 1, Quantity));
}

void PdtFinderModel::setFilterText(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    beginResetModel();
    // The raw text is kept for filterText and reloads; only the trimmed, upper-cased copy is
    // matched, so " ab " finds a row whose name contains "Ab".
    m_filter = text;
    m_shown.clear();
    for (int i = 0; i < m_all.size(); ++i) {
        if (t.isEmpty())
            m_shown << i;
        else if (m_all[i].haystack.contains(t))   // the separator cannot be typed, so no match spans two fields
            m_shown << i;
    }
    endResetModel();
}

QString PdtFinderModel::pdtNoAt(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_all[m_shown[row]].f[PdtNo] : QString();
}

int PdtFinderModel::rowOf(const QString& pdtNo) const
{
    // A linear search, since the hash gives indices into the whole list, not filtered row numbers.
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_all[m_shown[i]].f[PdtNo] == pdtNo)
            return i;
    return -1;
}

int PdtFinderModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }
int PdtFinderModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PdtFinderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Row& r = m_all[m_shown[index.row()]];
    if (role == Qt::TextAlignmentRole && index.column() == Quantity)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Quantity is shown from the numeric value through QtyFormat, not from the stored text.
    if (index.column() == Quantity)
        return formatNumber(r.quantity, QtyFormat);
    return r.f[index.column()];
}

QVariant PdtFinderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The captions are also the names stored layouts use.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::UserRole))
        return caption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
