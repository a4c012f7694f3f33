/*
 * Builds a read-only dialog showing one drug: six read-only fields in a two-column grid, a table
 * of batches against stores, and a return button that accepts the dialog. LoadPdtStock does all
 * the filling. It stops with a message when there are no stores, may ask which stores to show, and
 * then fills the fields from stockview::pdtHead. It then lays out the grid as a batch column, one
 * column per store of the pivot and a total column. The store numbers and names it keeps match
 * those columns for the accessors.
 */
#include "stock/ufrmPdtStockView.h"

#include "core/MessageSink.h"
#include "core/NumberFormat.h"
#include "core/uPublic_Var.h"
#include "stock/StockView.h"
#include "stock/ufrmStoreSelect.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Restores the cursor however the loading ends.
struct BusyCursor {
    // Held during loading only, so the override is undone even if a query throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TfrmPdtStockView::TfrmPdtStockView(const QSqlDatabase& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmPdtStockView"));
    setWindowTitle(QStringLiteral("库存查看"));
    m_pdtNo = field("edtPdtNo");
    m_pdtName = field("edtPdtName");
    m_unitName = field("edtUnitName");
    m_pdtSpec = field("edtPdtSpec");
    m_pdtClsName = field("edtPdtClsName");
    m_manufacturer = field("edtManufacturer");

    auto* head = new QGridLayout;
    const QList<std::pair<const char*, QLineEdit*>> cells = {
        {"药品编号", m_pdtNo}, {"药品名称", m_pdtName}, {"核算单位", m_unitName},
        {"规格", m_pdtSpec},   {"药品类别", m_pdtClsName}, {"生产厂家", m_manufacturer}};
    for (int i = 0; i < cells.size(); ++i) {
        // Two cells per grid row: cell i=3 puts its label at row 1, column 2 and its field at
        // column 3.
        head->addWidget(new QLabel(QString::fromUtf8(cells[i].first), this), i / 2, (i % 2) * 2);
        head->addWidget(cells[i].second, i / 2, (i % 2) * 2 + 1);
    }

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("grdStock"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    auto* back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("btnReturn"));
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(640, 420);
}

QLineEdit* TfrmPdtStockView::field(const char* objectName)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setReadOnly(true);
    return e;
}

void TfrmPdtStockView::LoadPdtStock(const QString& pdtNo)
{
    // Returns before touching the fields or grid, so a previous drug's contents stay as they were.
    if (stockview::storeCount(m_db) == 0) {
        ShowMsg(stockview::kNoStoresMsg, stockview::kNoStoresCaption);
        return;
    }
    QStringList chosen;
    if (stockview::needsStoreChoice(m_db)) {
        TfrmStoreSelect dlg(m_db, this);
        dlg.exec();
        // Stays empty when no choice is needed; shownStores then decides from the current store.
        chosen = dlg.result();
    }
    // Created after the store dialog has closed, so the wait cursor does not cover that choice.
    BusyCursor busy;
    const stockview::PdtHead h = stockview::pdtHead(m_db, pdtNo);
    m_pdtNo->setText(h.pdtNo);
    m_pdtName->setText(h.pdtName);
    m_unitName->setText(h.unitName);
    m_pdtSpec->setText(h.pdtSpec);
    m_pdtClsName->setText(h.pdtClsName);
    m_manufacturer->setText(h.manufacturer);

    const stockview::StockPivot p =
        stockview::pdtStockPivot(m_db, pdtNo, stockview::shownStores(m_db, chosen, CurrentStoreNo));
    // Rebuilt on each load so storeNos() and storeNames() always follow the current columns.
    m_storeNos.clear();
    m_storeNames.clear();
    QStringList titles{QStringLiteral("批号")};
    for (const stockview::StoreInfo& s : p.stores) {
        m_storeNos << s.storeNo;
        m_storeNames << s.storeName;
        titles << s.storeName;
    }
    titles << QStringLiteral("总计");
    // Drops the old items and header labels; the column count becomes stores + 2.
    m_grid->clear();
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setRowCount(int(p.rows.size()));
    auto number = [](const QVariant& v) {
        // A null quantity shows as a blank cell rather than 0.
        auto* item = new QTableWidgetItem(v.isNull() ? QString() : formatNumber(v.toDouble(), QtyFormat));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return item;
    };
    for (int r = 0; r < p.rows.size(); ++r) {
        const stockview::PivotRow& row = p.rows[r];
        m_grid->setItem(r, 0, new QTableWidgetItem(row.batchNo));
        // The j-th store value goes under the j-th store title, after the batch column.
        for (int j = 0; j < row.perStore.size(); ++j)
            m_grid->setItem(r, j + 1, number(row.perStore[j]));
        m_grid->setItem(r, int(titles.size()) - 1, number(row.total));
    }
}
