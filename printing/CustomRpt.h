#pragma once
// User-designed bill prints (TdmCustomRpt): a layout of our own, stored per class in
// TS_Custom.CustomRpt, printed over the class's header and item data sources whose fields carry
// Chinese names, plus the nine report variables.
//
// The stored layout is data only: a versioned JSON document of page, bands and cells. A cell's text
// is literal except for bracketed names: "[单号]" a field or variable, "[合计(金额)]" the sum of an
// item field, "[大写(金额)]" that sum in capital figures, "[页号]" and "[总页数]". An unknown name stays
// as typed. Nothing in a layout is executed or fetched; a blob that is not this format (another
// program's layout in an old installation's table) is never interpreted.

#include "printing/BillPrint.h"
#include "printing/PrintDoc.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>

namespace printing {

inline const QString kNoCustomRptMsg = QStringLiteral("没有自定义报表，请先设计报表！");

// ---- the layout -------------------------------------------------------------------------------

enum class BandKind { Title, PageHeader, Item, PageFooter, Summary };
constexpr int kBandCount = 5;
QString bandCaption(BandKind kind);   // "标题", "页眉", "明细", "页脚", "合计"

struct Cell {
    double x = 0, y = 0, w = 30, h = 6;   // millimetres inside the band
    QString text;
    Font font;
    int align = 0x01 | 0x80;               // Qt::AlignLeft | Qt::AlignVCenter
    bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
    int decimals = -1;                     // fixed decimals for numbers; -1 prints them as they are
    bool operator==(const Cell&) const = default;
};

struct Band {
    double height = 0;                     // millimetres; 0 = the band is not printed
    QList<Cell> cells;
    bool operator==(const Band&) const = default;
};

struct CustomLayout {
    double width = 210, height = 297;      // paper, millimetres, portrait
    double left = 10, top = 10, right = 10, bottom = 10;
    std::array<Band, kBandCount> bands;
    Band& band(BandKind k) { return bands[size_t(k)]; }
    const Band& band(BandKind k) const { return bands[size_t(k)]; }
    bool operator==(const CustomLayout&) const = default;
};

QByteArray toBytes(const CustomLayout& layout);
// The layout, or nullopt with the reason when the bytes are not a valid layout of a known version.
std::optional<CustomLayout> fromBytes(const QByteArray& bytes, QString* why = nullptr);

// ---- the data sources ------------------------------------------------------------------------

struct ClassSources {
    int classNo = 0;
    QString billKind;                      // "进货单", ...
    QString headName, itemName;            // "进货单主表", "进货单明细" (no item source: empty)
    QStringList headFields, itemFields;    // the Chinese field names, in order
};

// The classes with designed prints: the fourteen bill kinds and the transfer (404, over its own tables).
QList<int> customClasses();
const ClassSources* classSources(int classNo);
int classOfKind(const QString& billKind);   // 0 when the kind has none

// The nine report variables: company particulars and the print date (both date variables show the date).
QStringList variableNames();
QHash<QString, QString> reportVariables(const QDate& today);

struct CustomData {
    QHash<QString, QVariant> head;
    QList<QHash<QString, QVariant>> items;
    QHash<QString, QString> vars;
};

// The class's header and item sources for a stored bill (nullopt when there is none). Throws DbError.
std::optional<CustomData> loadCustomData(const QSqlDatabase& db, int classNo, const QString& billNo);
// Empty sources with the variables, as the designer shows them for a new, unsaved bill.
CustomData emptyCustomData();

// ---- pages -------------------------------------------------------------------------------------

Document customDocument(const CustomLayout& layout, const CustomData& data, const QString& name = QString());

// ---- storage -----------------------------------------------------------------------------------

// The stored blob of the class (empty when none). Throws DbError.
QByteArray loadCustomRpt(const QSqlDatabase& db, int classNo);
// The class's stored layout when it is ours and valid.
std::optional<CustomLayout> storedLayout(const QSqlDatabase& db, int classNo);
// Stores the layout under the class, creating its TS_Custom row; one transaction. Throws DbError.
void saveCustomRpt(const QSqlDatabase& db, int classNo, const CustomLayout& layout);

enum class CustomResult { Printed, NoLayout, NoBill };
// The stored bill through the class's stored layout.
CustomResult customBillDocument(const QSqlDatabase& db, int classNo, const QString& billNo, Document* out);

} // namespace printing
