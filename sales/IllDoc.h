#pragma once
// The medical records ("电子病历"): one record per patient (T_Ill_Doc) with any number of dated,
// numbered pages written by doctors (T_Ill_Page, the page text formatted). A patient and his
// pages are edited and saved as one record through the editing buffer: the list window and its
// dialog share one patient set and one page set, wired here; the tests drive a Book without
// windows.

#include "framework/Conditions.h"
#include "framework/MDataSet.h"
#include "framework/RowSet.h"
#include "sales/udmSaleHis.h"

#include <QDate>
#include <QSqlDatabase>
#include <memory>

namespace illdoc {

inline const QString kCaption = QStringLiteral("电子病历");
inline constexpr int kClass = 101;
inline const QString kDefaultLayout = QStringLiteral("IllNo[90]IllName[90]Sex[50]Birthday[90]Phone[110]Addr[240]");

// The patient's name, the doctor and the sex are checked with the clinic sale's messages.
inline const QString kMsgIllNoEmpty = QStringLiteral("病人编号不能为空!");
inline const QString kMsgIllNoDuplicate = QStringLiteral("编号不能重复!");

// What the filter window offers over the patients.
QList<CatalogueEntry> filterCatalogue();
// The list's own condition: patients with a number; ordered by number.
SqlCondition baseSelection();

// Labels of the patient columns and the list's; the pages' labels.
void labelPatients(RowSet& docs);
// The page set of a patient set: a batch set holding the current patient's pages in page order,
// re-read whenever the patient changes.
std::unique_ptr<RowSet> makePages(RowSet& docs, QObject* parent = nullptr);

// Installs the record's rules into a buffer editing docs with pages: the new patient's defaults
// (born today), a new page's (dated today), the patient checks (both names collected; the
// duplicate number only when both are given), the pages renumbered 1..n in their order, a page
// without a doctor refused; each page gets the patient's number.
void wire(TMDataSet& ds, RowSet& docs, RowSet& pages);

// ---- pages, one at a time ----
// "下一页": the next page; on the last page (or with none) a new page dated today is appended.
// False when the pages cannot take a new one (read-only).
bool nextPage(RowSet& pages);
// "上一页": the previous page; false on the first.
bool priorPage(RowSet& pages);
// The page number box: the current page's position (the page count plus one while a new page
// is being written), "0" without pages.
QString pageNumberText(const RowSet& pages);

// A patient set, its pages and the buffer, as the windows hold them.
class Book {
public:
    explicit Book(const QSqlDatabase& db);
    ~Book();
    RowSet& docs() { return *m_docs; }
    RowSet& pages() { return *m_pages; }
    TMDataSet& ds() { return m_ds; }
    QSqlDatabase db() const { return m_db; }
    // Every patient with a number (and the filter's condition), by number.
    void open(const SqlCondition& filter = {});
    bool save() { return m_ds.Save(m_db); }

private:
    QSqlDatabase m_db;
    std::unique_ptr<RowSet> m_docs, m_pages;
    TMDataSet m_ds;
};

} // namespace illdoc
