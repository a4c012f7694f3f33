/*
 * A filter window where the user picks an entry from the catalogue on the left, chooses an
 * operator and a value in the middle, and adds the result to the condition list shown on the
 * right. Every edit goes to the window's own ConditionList, and refreshLines rebuilds the
 * right-hand list from its readable lines. selectEntry chooses the value editor by the entry's
 * kind, and addCondition reads the value back from that same editor, so their two switches must
 * agree. accept stays closed until the brackets pair. The caller then reads conditions() or
 * resultCondition(), which renders the result in the database's dialect.
 */
#include "framework/ufrmFilter.h"

#include "core/DbError.h"
#include "core/Dialect.h"
#include "core/MessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// m_conditions is a value member, so the window edits its own copy and the caller's list stays as
// it was when the window is cancelled.
TfrmFilter::TfrmFilter(const QList<CatalogueEntry>& catalogue, const ConditionList& conditions, const QSqlDatabase& db,
                       QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_conditions(conditions), m_db(db)
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("过滤"));
    resize(680, 380);
    auto* h = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("条件项目"), this));
    m_items = new QListWidget(this);
    m_items->setObjectName(QStringLiteral("lsbItem"));
    for (const CatalogueEntry& e : m_catalogue)
        m_items->addItem(e.caption);
    left->addWidget(m_items, 1);
    h->addLayout(left, 1);

    auto* mid = new QVBoxLayout;
    m_ops = new QComboBox(this);
    m_ops->setObjectName(QStringLiteral("cbxOperator"));
    mid->addWidget(m_ops);
    // The stack holds the text, date, list and lookup editors in that order; selectEntry switches
    // between them by widget, not by index.
    m_values = new QStackedWidget(this);
    m_textValue = new QLineEdit(m_values);
    m_textValue->setObjectName(QStringLiteral("edtValue"));
    m_dateValue = new QDateEdit(QDate::currentDate(), m_values);
    m_dateValue->setObjectName(QStringLiteral("dtpValue"));
    m_dateValue->setCalendarPopup(true);
    m_dateValue->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_listValue = new QComboBox(m_values);
    m_listValue->setObjectName(QStringLiteral("cbxValue"));
    m_lookupValue = new QComboBox(m_values);
    m_lookupValue->setObjectName(QStringLiteral("lkpValue"));
    m_values->addWidget(m_textValue);
    m_values->addWidget(m_dateValue);
    m_values->addWidget(m_listValue);
    m_values->addWidget(m_lookupValue);
    mid->addWidget(m_values);
    // Only m_or is read (in addCondition), so a checked "并且" simply means "not or".
    m_and = new QRadioButton(QStringLiteral("并且"), this);
    m_and->setObjectName(QStringLiteral("rbAnd"));
    m_and->setChecked(true);
    m_or = new QRadioButton(QStringLiteral("或者"), this);
    m_or->setObjectName(QStringLiteral("rbOr"));
    auto* conn = new QHBoxLayout;
    conn->addWidget(m_and);
    conn->addWidget(m_or);
    mid->addLayout(conn);
    auto* grid = new QGridLayout;
    // Each button is connected with this as context, so its lambda is dropped together with the
    // window.
    auto button = [&](const char* name, const QString& text, int r, int c, auto fn) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, fn);
        grid->addWidget(b, r, c);
        return b;
    };
    button("btnAdd", QStringLiteral("增加"), 0, 0, [this] { addCondition(); });
    button("btnDelete", QStringLiteral("删除"), 0, 1, [this] { removeCondition(); });
    button("btnClear", QStringLiteral("清空"), 1, 0, [this] { clearConditions(); });
    button("btnLeft", QStringLiteral("( 左括号"), 2, 0, [this] { openBracket(); });
    button("btnRight", QStringLiteral(" )右括号"), 2, 1, [this] { closeBracket(); });
    auto* ok = button("btnOK", QStringLiteral("确定"), 3, 0, [this] { accept(); });
    ok->setDefault(true);
    button("btnCancel", QStringLiteral("取消"), 3, 1, [this] { reject(); });
    mid->addLayout(grid);
    mid->addStretch(1);
    h->addLayout(mid);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("已设定条件"), this));
    m_lines = new QListWidget(this);
    m_lines->setObjectName(QStringLiteral("lsbCondition"));
    right->addWidget(m_lines, 1);
    h->addLayout(right, 2);

    // Enter is caught on all four value editors so that it adds a condition instead of pressing
    // the default "确定".
    for (QWidget* w : {static_cast<QWidget*>(m_textValue), static_cast<QWidget*>(m_dateValue),
                       static_cast<QWidget*>(m_listValue), static_cast<QWidget*>(m_lookupValue)})
        w->installEventFilter(this);
    // This is connected before the first row is selected, so setCurrentRow(0) below emits
    // currentRowChanged and fills the operator and value boxes for the first entry.
    connect(m_items, &QListWidget::currentRowChanged, this, &TfrmFilter::selectEntry);
    refreshLines();
    // With an empty catalogue no row is current, and addCondition refuses with false.
    if (!m_catalogue.isEmpty())
        m_items->setCurrentRow(0);
}

void TfrmFilter::selectEntry(int index)
{
    // currentRowChanged sends -1 when the list loses its current row; that case leaves the editors
    // as they are.
    if (index < 0 || index >= m_catalogue.size())
        return;
    // When this is called directly, this moves the list selection to match, so that addCondition,
    // which reads currentRow, uses the same entry.
    if (m_items->currentRow() != index)
        m_items->setCurrentRow(index);
    const CatalogueEntry& e = m_catalogue[index];
    m_ops->clear();
    m_ops->addItems(operatorsFor(e.kind));
    m_ops->setCurrentIndex(0);
    // Rows from the previous entry's lookup are dropped, so a failed load below leaves nothing
    // behind.
    m_lookupRows.clear();
    m_textValue->clear();
    switch (e.kind) {
    case CondKind::C:
    case CondKind::N: m_values->setCurrentWidget(m_textValue); break;
    case CondKind::D:
        m_dateValue->setDate(QDate::currentDate());
        m_values->setCurrentWidget(m_dateValue);
        break;
    case CondKind::LS:
    case CondKind::LSN:
    case CondKind::LSC:
        m_listValue->clear();
        for (const CondChoice& c : e.choices())
            m_listValue->addItem(c.text, c.value);
        m_listValue->setCurrentIndex(0);
        m_values->setCurrentWidget(m_listValue);
        break;
    // Every kind not named above is treated as a lookup.
    default: {
        // The lookup SELECT comes from the catalogue in code and gives KeyField and ListField.
        m_lookupValue->clear();
        // If load throws, no items are added to the just-cleared box, its currentIndex stays -1,
        // and addCondition then refuses the entry.
        try {
            m_lookupRows.load(m_db, e.lookUp);
            for (int r = 0; r < m_lookupRows.rowCount(); ++r)
                m_lookupValue->addItem(m_lookupRows.value(r, QStringLiteral("ListField")).toString(),
                                       m_lookupRows.value(r, QStringLiteral("KeyField")));
        } catch (const DbError& err) {
            ShowMsg(err.message(), QStringLiteral("错误"), MsgIcon::Error);
        }
        m_values->setCurrentWidget(m_lookupValue);
        break;
    }
    }
}

bool TfrmFilter::addCondition()
{
    const int i = m_items->currentRow();
    if (i < 0 || i >= m_catalogue.size())
        return false;
    const CatalogueEntry& e = m_catalogue[i];
    QVariant value;
    QString shown;
    switch (e.kind) {
    case CondKind::C:
    // The text is trimmed before it is handed to ConditionList::add, so "  12 " is added as "12".
    case CondKind::N: value = m_textValue->text().trimmed(); break;
    case CondKind::D: value = m_dateValue->date(); break;
    // LS uses the visible choice text as its value, while LSN and LSC below take the item data and
    // keep the text only for display.
    case CondKind::LS:
        value = m_listValue->currentText();
        shown = m_listValue->currentText();
        break;
    case CondKind::LSN:
    case CondKind::LSC:
        value = m_listValue->currentData();
        shown = m_listValue->currentText();
        break;
    default:
        if (m_lookupValue->currentIndex() < 0)
            return false;
        value = m_lookupValue->currentData();
        shown = m_lookupValue->currentText();
        break;
    }
    // add returns a message when it refuses the value; the message is shown, and the list and the
    // selection stay unchanged.
    if (const auto refused = m_conditions.add(e, m_ops->currentText(), value, shown, m_or->isChecked())) {
        ShowMsg(*refused, kNumberFormatCaption, MsgIcon::Warning);
        return false;
    }
    refreshLines();
    // The new condition is the last line, so it becomes the selected one.
    m_lines->setCurrentRow(m_lines->count() - 1);
    return true;
}

bool TfrmFilter::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Ctrl+Enter and Alt+Enter are not taken as Enter and fall through to the normal handling.
        const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (enter && o == m_textValue && m_textValue->text().trimmed().isEmpty())
            return false;   // nothing typed: the default button confirms
        if (enter) {
            // The text box is cleared only after a successful add, so refused text stays there for
            // correction; the date and list editors keep their values.
            if (addCondition() && o == m_textValue)
                m_textValue->clear();
            // The key press is consumed, so the dialog's default button does not also fire.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmFilter::removeCondition()
{
    const int row = m_lines->currentRow();
    // With no line selected there is nothing to remove.
    if (row < 0)
        return;
    m_conditions.remove(row);
    refreshLines();
    // The selection stays at the same position, or moves to the new last line. For example,
    // removing row 2 of 3 lines selects qMin(2, 1) = 1; removing the only line gives -1, which
    // clears the selection.
    m_lines->setCurrentRow(qMin(row, m_lines->count() - 1));
}

void TfrmFilter::clearConditions()
{
    m_conditions.clear();
    refreshLines();
}

void TfrmFilter::openBracket()
{
    // row is -1 when no line is selected, and it is passed on as it is.
    const int row = m_lines->currentRow();
    m_conditions.openBracket(row);
    refreshLines();
    // refreshLines clears the list, so the selection has to be restored after it.
    m_lines->setCurrentRow(row);
}

void TfrmFilter::closeBracket()
{
    const int row = m_lines->currentRow();
    m_conditions.closeBracket(row);
    refreshLines();
    m_lines->setCurrentRow(row);
}

void TfrmFilter::refreshLines()
{
    m_lines->clear();
    m_lines->addItems(m_conditions.readableLines());
}

// The values stay bound, and the SQL text follows the dialect of the window's database.
SqlCondition TfrmFilter::resultCondition() const { return m_conditions.result(Dialect::of(m_db)); }

void TfrmFilter::accept()
{
    // Unpaired brackets keep the window open with the error shown.
    if (!m_conditions.balanced()) {
        ShowMsg(kBracketsMsg, kBracketsCaption, MsgIcon::Error);
        return;
    }
    QDialog::accept();
}
