/*
 * Supplies the pieces of the patient record editor: filter choices, column labels, the page set
 * tied to the patient set by IllNo, and the validation rules installed into the editing buffer.
 * wire() renumbers pages by position as they are validated, while nextPage and priorPage move
 * through the pages, posting the current one first. Book holds a patient set, its pages and the
 * buffer, and must be opened before use; open() reads the patients and then their pages.
 */
#include "sales/IllDoc.h"

#include "core/Dialect.h"
#include "core/Sql.h"
#include "core/Text.h"

#include <QDateTime>

namespace illdoc {

namespace {
// The patient number joins pages to patients and is the value checked for duplicates.
const QString kIllNo = QStringLiteral("IllNo");
const QString kPageNo = QStringLiteral("PageNo");

// Midnight today, used as the default birthday of a new patient and the date of a new page.
QDateTime today() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }
} // namespace

QList<CatalogueEntry> filterCatalogue()
{
    return {{QStringLiteral("病人编号"), QStringLiteral("IllNo"), CondKind::C, {}},
            {QStringLiteral("病人姓名"), QStringLiteral("IllName"), CondKind::C, {}},
            {QStringLiteral("性别"), QStringLiteral("Sex"), CondKind::LS, QStringLiteral("男|;女|")},
            {QStringLiteral("出生日期"), QStringLiteral("Birthday"), CondKind::D, {}},
            {QStringLiteral("联系电话"), QStringLiteral("Phone"), CondKind::C, {}},
            {QStringLiteral("地址"), QStringLiteral("Addr"), CondKind::C, {}}};
}

SqlCondition baseSelection() { return {QStringLiteral("IllNo<>''"), {}}; }

void labelPatients(RowSet& docs)
{
    const struct {
        const char* column;
        const char* label;
        int width;
    } cols[] = {{"IllNo", "病人编号", 90}, {"IllName", "病人姓名", 90}, {"Sex", "性别", 50},
                {"Birthday", "出生日期", 90}, {"Phone", "联系电话", 110}, {"Addr", "地址", 240}};
    // Each patient column gets its label and a width that matches the one in kDefaultLayout.
    for (const auto& c : cols) {
        FieldDef& f = docs.fieldRef(QString::fromLatin1(c.column));
        f.label = QString::fromUtf8(c.label);
        f.width = c.width;
    }
}

std::unique_ptr<RowSet> makePages(RowSet& docs, QObject* parent)
{
    // The pages are a Batch set, while Book opens the patients as an Immediate set.
    auto pages = std::make_unique<RowSet>(QStringLiteral("T_Ill_Page"), RowSet::Mode::Batch, parent);
    pages->fieldRef(QStringLiteral("Doctor")).label = QStringLiteral("医生姓名");
    pages->fieldRef(QStringLiteral("CheckDate")).label = QStringLiteral("日期");
    pages->fieldRef(kPageNo).label = QStringLiteral("页码");
    // Pages sort by page number, then by ID when numbers are equal.
    pages->setOrder({kPageNo, QStringLiteral("ID")});
    pages->setMasterLink(&docs, kIllNo, kIllNo);
    return pages;
}

void wire(TMDataSet& ds, RowSet& docs, RowSet& pages)
{
    // The buffer links the pages by the same IllNo key used in makePages' master link.
    ds.link(&docs, kIllNo, &pages, kIllNo);
    ds.DuplicateMessage = kMsgIllNoDuplicate;
    docs.onNewRecord = [](RowSet& d) { d.setValue(QStringLiteral("Birthday"), today()); };
    pages.onNewRecord = [](RowSet& p) { p.setValue(QStringLiteral("CheckDate"), today()); };
    ds.Validate = [](TMDataSet& m) {
        RowSet& d = *m.MasterDataSource;
        // Numbers are kept as typed but without blanks around them, and compared regardless of
        // letter case, as the unique index compares them.
        const QString no = text(d.value(kIllNo)).trimmed();
        // The trimmed number is written back only when trimming changed it.
        if (no != text(d.value(kIllNo)))
            d.assign(d.current(), d.indexOf(kIllNo), no);
        ValidationMessages v;
        // Every check runs and adds its message, and throwIfAny raises them together.
        v.check(no.isEmpty(), kMsgIllNoEmpty);
        v.check(text(d.value(QStringLiteral("IllName"))).trimmed().isEmpty(), ::kMsgIllNameEmpty);
        const QString sex = text(d.value(QStringLiteral("Sex"))).trimmed();
        // An empty sex passes; a non-empty one must be one of the clinic sale's sex choices.
        v.check(!sex.isEmpty() && !TdmSaleHis::sexChoices().contains(sex), ::kMsgSexChoice);
        // The duplicate query runs only when no other check failed; a new patient has a null ID,
        // bound as 0, so every stored row is compared.
        if (v.isEmpty()) {
            const QSqlDatabase db = d.database();
            const QVariant id = d.value(QStringLiteral("ID"));
            v.check(sql::hasRows(db,
                                 QStringLiteral("SELECT ID FROM T_Ill_Doc WHERE ID<>? AND %1")
                                     .arg(Dialect::of(db).codeEquals(kIllNo)),
                                 {id.isNull() ? 0 : id.toLongLong(), no}),
                    kMsgIllNoDuplicate);
        }
        v.throwIfAny();
    };
    // The pass over the pages runs in their order: each is numbered by its place, then checked.
    ds.ValidateItem = [](TMDataSet& m) {
        RowSet& p = *m.Item1DataSource;
        // The page at position 0 gets number 1, so three pages validated in order are numbered 1,
        // 2, 3.
        p.assign(p.current(), p.indexOf(kPageNo), p.current() + 1);
        ValidationMessages v;
        v.check(text(p.value(QStringLiteral("Doctor"))).trimmed().isEmpty(), ::kMsgDoctorEmpty);
        v.throwIfAny();
    };
}

bool nextPage(RowSet& pages)
{
    if (!pages.isActive())
        return false;
    // On a page that is not the last, it is posted and the next page becomes current.
    if (!pages.isEmpty() && !pages.atEnd()) {
        pages.post();
        return pages.next();
    }
    // A new page that nobody has written on yet is the page to write on.
    if (pages.state() == RowSet::State::Insert && !pages.isModified())
        return true;
    // On the last page the current one is posted and a new page is appended, which onNewRecord
    // dates today.
    pages.post();
    return pages.append();
}

bool priorPage(RowSet& pages)
{
    if (!pages.isActive())
        return false;
    // A new page nobody wrote on is dropped, as leaving it would; the page before it shows.
    if (pages.state() == RowSet::State::Insert && !pages.isModified() && pages.count() > 1) {
        pages.cancel();
        return pages.last();
    }
    // On the first page nothing is posted and false is returned.
    if (pages.atBeginning())
        return false;
    pages.post();
    return pages.prior();
}

QString pageNumberText(const RowSet& pages)
{
    if (!pages.isActive() || pages.isEmpty())
        return QStringLiteral("0");
    // Positions count from 0, so the third page shows "3".
    return QString::number(pages.current() + 1);
}

Book::Book(const QSqlDatabase& db) : m_db(db)
{
    m_docs = std::make_unique<RowSet>(QStringLiteral("T_Ill_Doc"), RowSet::Mode::Immediate);
    labelPatients(*m_docs);
    m_docs->setFixedCondition(baseSelection());
    m_docs->setOrder({kIllNo});
    m_pages = makePages(*m_docs);
    // wire() runs once both sets exist.
    wire(m_ds, *m_docs, *m_pages);
}

Book::~Book()
{
    // The pages follow the patients: unlink before either goes.
    m_pages.reset();
}

void Book::open(const SqlCondition& filter)
{
    // The patients are opened first so the pages, following the master link, read the current
    // patient's pages.
    m_docs->setSelection(filter);
    m_docs->open(m_db);
    m_pages->open(m_db);
}

} // namespace illdoc
