/*
 * Lays out the drug dialog after the base constructor has left its fields out. A tab widget holds
 * a three-column grid of the fields, a grid of MasterData's units set, and a licence page unless
 * this is the counter's copy. It then sets the first and last fields and the key lock as the base
 * does for the other kinds. commandTriggered and event bring focus back to the key editor, and
 * eventFilter lets typing in an empty units grid start its first row.
 */
#include "masterdata/ufrmPdtDlg.h"

#include "framework/RowSetModel.h"
#include "framework/ui_GridTools.h"
#include "masterdata/ui_LicensePage.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmPdtDlg::TfrmPdtDlg(MasterData& data, QWidget* parent, bool counterCopy) : TfrmMasterDlg(data, parent)
{
    const md::KindInfo& k = data.info();
    pgcPdt = new QTabWidget(pnlFields);
    pgcPdt->setObjectName(QStringLiteral("pgcPdt"));
    fieldsLayout->addRow(pgcPdt);

    // "基本信息": the fields in three columns of label and editor, in tab order.
    auto* base = new QWidget;
    base->setObjectName(QStringLiteral("tabBase"));
    auto* grid = new QGridLayout(base);
    int i = 0;
    for (const md::Field& f : k.fields) {
        // The counter's copy skips PdtType, so that column gets no editor and no m_fields entry.
        if (counterCopy && f.column == QLatin1String("PdtType"))
            continue;
        QWidget* w = makeField(f.column, base);
        const bool check = md::isFlagColumn(f.column);
        if (!check)
            w->setMinimumWidth(130);
        // The third field to go in (i = 2) lands in row 0 with its label in column 4 and its
        // editor in column 5, and i = 3 starts row 1; check boxes fill only the editor column.
        const int row = i / 3, col = (i % 3) * 2;
        if (check) {
            grid->addWidget(w, row, col + 1);
        } else {
            auto* label = new QLabel(f.label, base);
            label->setBuddy(w);
            grid->addWidget(label, row, col);
            grid->addWidget(w, row, col + 1);
        }
        ++i;
    }
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);
    // For seven fields (i = 7) the last sits in row 2 and the stretch goes to row 3, keeping the
    // fields at the top.
    grid->setRowStretch(i / 3 + 1, 1);
    pgcPdt->addTab(base, QStringLiteral("基本信息"));

    // "拆零换算": the extra units.
    auto* unitsPage = new QWidget;
    unitsPage->setObjectName(QStringLiteral("tabUnit"));
    auto* v = new QVBoxLayout(unitsPage);
    RowSet& units = *data.units();
    grdUnit = new TDBGrid(unitsPage);
    grdUnit->setObjectName(QStringLiteral("grdUnit"));
    m_unitModel = new RowSetModel(&units, this);
    grdUnit->setModel(m_unitModel);
    QStringList layout;
    // Only visible columns are listed, as name[width] joined without separators, such as
    // "A[80]B[60]".
    for (int c = 0; c < units.columnCount(); ++c)
        if (units.field(c).visible)
            layout << units.columnName(c) + QLatin1Char('[') + QString::number(units.field(c).width) + QLatin1Char(']');
    applyGridLayout(grdUnit, layout.join(QString()));
    attachItemGrid(grdUnit);
    // New unit rows are offered only while the units set can be edited and ItemNew is enabled.
    grdUnit->canAppend = [this, &units] { return units.canEdit() && commandStates().isEnabled(Cmd::ItemNew); };
    grdUnit->appendRow = [this] { runCommand(Cmd::ItemNew); };
    grdUnit->installEventFilter(this);
    v->addWidget(grdUnit, 1);
    auto* note = new QLabel(QStringLiteral("换算比例=核算单位/计量单位。"), unitsPage);
    note->setObjectName(QStringLiteral("lblUnitNote"));
    v->addWidget(note);
    pgcPdt->addTab(unitsPage, QStringLiteral("拆零换算"));
    watch(&units);
    // Without this page licensePage() stays null in the counter's copy.
    if (!counterCopy)
        pgcPdt->addTab(makeLicensePage(nullptr), QStringLiteral("证照"));

    FirstControl = m_fields.value(k.key);
    setLastField(m_fields.value(k.lastField));
    updateKeyLock();
    UpdateCommands();
}

TfrmPdtDlg::~TfrmPdtDlg() { grdUnit->setModel(nullptr); }

void TfrmPdtDlg::commandTriggered(Cmd c)
{
    TfrmMasterDlg::commandTriggered(c);
    // A new drug starts on the first tab in "药品编号".
    if (c == Cmd::New && m_data.master().state() == RowSet::State::Insert) {
        pgcPdt->setCurrentIndex(0);
        if (FirstControl)
            FirstControl->setFocus();
    }
}

bool TfrmPdtDlg::event(QEvent* e)
{
    const bool r = TfrmMasterDlg::event(e);
    // Each time the window is activated on the first tab, focus goes back to the key editor.
    if (e->type() == QEvent::WindowActivate && pgcPdt->currentIndex() == 0 && FirstControl)
        FirstControl->setFocus();
    return r;
}

bool TfrmPdtDlg::eventFilter(QObject* o, QEvent* e)
{
    // Any key in the empty unit grid starts its first row.
    if (o == grdUnit && e->type() == QEvent::KeyPress && m_data.units()->isEmpty()) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab, Backtab and keys without text, such as arrows, do not start a row; the key is still
        // passed on to the base filter.
        if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab && !k->text().isEmpty() && grdUnit->canAppend())
            runCommand(Cmd::ItemNew);
    }
    return TfrmMasterDlg::eventFilter(o, e);
}
