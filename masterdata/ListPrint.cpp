/*
 * Builds the printable grid of one master list: opens the kind's records, takes the column layout
 * stored for the list window (or the built-in layout when the kind has no layout class), and
 * prints the columns of that layout under the kind's print title and the company name.
 */
#include "masterdata/ListPrint.h"

#include "core/uPublic_Var.h"
#include "framework/GridLayout.h"
#include "framework/RowSetModel.h"
#include "masterdata/udmFiles.h"

namespace md {

printing::GridPrint listPrint(const QSqlDatabase& db, Kind kind)
{
    MasterData data(kind, db);
    data.open();
    RowSetModel model(&data.master());
    QList<printing::ModelColumn> cols;
    const int layoutClass = info(kind).layoutClass;
    QStringList columns;
    for (int c = 0; c < data.master().columnCount(); ++c)
        columns << data.master().columnName(c);
    // The list window's own layout (its class number and table), as that window shows it.
    const QString layout = layoutClass ? layoutOrDefault(db, {layoutClass, info(kind).table}, columns, defaultLayout(kind))
                                       : defaultLayout(kind);
    // Only layout entries naming an existing column and having a positive width are printed, so a
    // width of 0 leaves a column out.
    for (const LayoutEntry& e : parseLayout(layout)) {
        const int c = data.master().indexOf(e.field.trimmed());
        if (c >= 0 && e.width > 0)
            cols << printing::ModelColumn{c, e.width};
    }
    return printing::gridFromModel(model, cols, info(kind).printTitle, QString(), QStringLiteral("编制单位：") + CompanyName, QString());
}

} // namespace md
