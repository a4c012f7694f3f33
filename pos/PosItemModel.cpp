/*
 * Exposes TdmPos's sale lines as a table model, with one row per line and the fixed column set of
 * kColumns. Reads go to the line data and to TdmPos's drug and margin lookups. Edits are parsed
 * here and handed to the TdmPos setters, which decide whether they hold. m_rows is the row count
 * the views have been told of. It changes only through the remove and reset paths driven by
 * TdmPos's lineRemoving and linesChanged signals, so rows stay consistent while a removal is under
 * way.
 */
#include "pos/PosItemModel.h"

#include "core/NumberFormat.h"
#include "core/YqString.h"
#include "core/uPublic_Var.h"
#include "pos/udmPos.h"

namespace {
struct ColumnDef {
    const char* field;
    const char* title;
    bool editable;
};
// Indexed by the Column enum, so the entries must stay in the enum's order. The field text is what
// stored layouts use, the title is what the header shows, and the flag marks which cells take
// edits.
const ColumnDef kColumns[PosItemModel::ColumnCount] = {
    {"PdtNo", "药品编号", false},     {"PdtName", "药品名称", false}, {"PdtSpec", "规格", false},
    {"UnitName", "单位", false},      {"BatchNo", "批号", true},      {"Quantity", "数量", true},
    {"Price", "单价(元)", true},      {"Agio", "折率(%)", true},      {"Amt", "金额(元)", true},
    {"PdtClsName", "类别", false},    {"Manufacturer", "生产厂家", false}, {"SaleRate", "利润率", false},
    {"TraceCodes", "追溯码", false},
};

// The bare number with an empty format, used as edit text so the editor starts from a value that
// parses back.
QString plain(double v) { return formatNumber(v, QString()); }
} // namespace

PosItemModel::PosItemModel(TdmPos* dm, QObject* parent) : QAbstractTableModel(parent), m_dm(dm)
{
    // A deleted line leaves as a removed row, so the grid keeps its place in the lines around it.
    connect(dm, &TdmPos::lineRemoving, this, [this](int row) {
        // A removal starts only when the model can map it: the row must be in range, and the model
        // must still agree with TdmPos on the count. Otherwise the following linesChanged finds
        // the counts differ and resets.
        if (m_removing || row < 0 || row >= m_rows || m_rows != m_dm->lineCount())
            return;
        beginRemoveRows({}, row, row);
        m_removing = true;
    });
    // An edit keeps the grid's current cell: only a change in the number of lines resets.
    connect(dm, &TdmPos::linesChanged, this, [this] {
        if (m_removing) {
            m_removing = false;
            // Read after the removal, when TdmPos already holds one line fewer than m_rows did.
            m_rows = m_dm->lineCount();
            endRemoveRows();
            return;
        }
        // An unchanged count means an edit, so every cell is repainted without moving the current
        // index.
        if (m_rows == m_dm->lineCount()) {
            if (m_rows > 0)
                emit dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1));
            return;
        }
        // Any other change in the number of lines resets the whole model.
        beginResetModel();
        m_rows = m_dm->lineCount();
        endResetModel();
    });
    m_rows = dm->lineCount();
}

int PosItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int PosItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString PosItemModel::fieldName(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column].field) : QString();
}

bool PosItemModel::isEditable(int column) { return column >= 0 && column < ColumnCount && kColumns[column].editable; }

QVariant PosItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(kColumns[section].title);
        if (role == Qt::UserRole)   // the name stored layouts use
            return fieldName(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PosItemModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant PosItemModel::data(const QModelIndex& index, int role) const
{
    // Both bounds are needed because between lineRemoving and linesChanged, m_rows still counts
    // the line that TdmPos has already dropped.
    if (!index.isValid() || index.row() >= m_dm->lineCount() || index.row() >= m_rows)
        return {};
    const pos::PosLine& l = m_dm->lines().at(index.row());
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Quantity: case Price: case Agio: case Amt: case SaleRate:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const bool edit = role == Qt::EditRole;
    switch (index.column()) {
    case PdtNo: return l.pdtNo;
    case PdtName: return l.pdtName;
    case PdtSpec: return l.pdtSpec;
    case UnitName: return l.unitName;
    case BatchNo: return l.batchNo;
    // The edit role gives the plain number so the editor's text parses back. The display role uses
    // the quantity or amount format.
    case Quantity: return edit ? plain(l.quantity) : formatNumber(l.quantity, QtyFormat);
    case Price: return edit ? plain(l.price.toDouble()) : formatNumber(l.price.toDouble(), AmtFormat);
    case Agio: return plain(l.agio);
    case Amt: return edit ? plain(l.amt.toDouble()) : formatNumber(l.amt.toDouble(), AmtFormat);
    // Class and maker are looked up by the drug code on each call, not stored on the line.
    case PdtClsName: return m_dm->drug(l.pdtNo).clsName;
    case Manufacturer: return m_dm->drug(l.pdtNo).manufacturer;
    // The margin is asked of TdmPos by row, so it follows price or cost changes without a stored
    // value.
    case SaleRate: return formatNumber(m_dm->saleRate(index.row()), QStringLiteral("#0.00"));
    case TraceCodes: return l.traceCodes.join(QLatin1Char(' '));
    default: return {};
    }
}

bool PosItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !isEditable(index.column()))
        return false;
    const int row = index.row();
    const QString t = value.toString().trimmed();
    switch (index.column()) {
    case BatchNo:
        return m_dm->setBatch(row, t);
    case Quantity:
        return m_dm->setQuantityText(row, t);
    case Price: {
        bool ok = false;
        // Text that IsFloat rejects, or that Money cannot parse, leaves ok false.
        const Money m = TYqString::IsFloat(t) ? Money::fromString(t, &ok) : Money();
        if (!ok) {
            // A refused value repaints the cell, so the view shows the stored value again instead
            // of the typed text.
            emit dataChanged(index, index);
            return false;
        }
        return m_dm->setPrice(row, m);
    }
    case Agio:
        if (!TYqString::IsFloat(t)) {
            emit dataChanged(index, index);
            return false;
        }
        // FloatOrZero is reached only after IsFloat accepted the text. The range of the rate is
        // left to setAgio.
        return m_dm->setAgio(row, TYqString::FloatOrZero(t));
    case Amt: {
        bool ok = false;
        const Money m = TYqString::IsFloat(t) ? Money::fromString(t, &ok) : Money();
        if (!ok) {
            emit dataChanged(index, index);
            return false;
        }
        return m_dm->setAmount(row, m);
    }
    default:
        return false;
    }
}
