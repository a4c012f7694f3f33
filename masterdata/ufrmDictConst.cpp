/*
 * Edits a flat dictionary in two ways: a grid typed into directly, and an entry dialog for new
 * entries. TfrmDictConst keeps one DictData for the chosen dictionary and one buffer, m_mds, wired
 * to it. A grid row is saved through m_mds when the cursor leaves it, and a refused save puts the
 * cursor back. Adding first saves the grid, then appends a row to the same entry set and hands it
 * to TfrmDictConstDlg, whose base TfrmDictEntryDlg shows 编号 and 名称 and makes the code read-only
 * once keyLocked reports it in use. TfrmDictConstDlg::newEntry runs that dialog on its own for a
 * settlement mode.
 */
#include "masterdata/ufrmDictConst.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/udmSys.h"
#include "framework/RowSetModel.h"
#include "framework/ui_DBControls.h"
#include "framework/ui_GridTools.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// ============================================================================ entry dialogs

TfrmDictEntryDlg::TfrmDictEntryDlg(DictData& data, QWidget* parent) : TfrmBaseDialog(parent), m_data(data)
{
    // Set in this shared constructor, so these commands are hidden in every entry dialog, the
    // const and grade dialogs alike.
    HiddenCommands = {Cmd::Modify, Cmd::Audit, Cmd::Cancel, Cmd::Find, Cmd::Custom, Cmd::Excel, Cmd::Preview, Cmd::Print};
    setConnection(data.database());
    setDataSet(&data.entries(), data.info().codeColumn);
    // The dictionary is wired into this dialog's own buffer, the same wiring TfrmDictConst::open
    // gives the grid's buffer, so both save through the same rules.
    data.wire(*MDataSet1);
    edtCode = addField(data.info().codeColumn, QStringLiteral("编号"));
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtName = addField(data.info().nameColumn, QStringLiteral("名称"));
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->installEventFilter(this);
    // Makes the code field read-only while keyLocked reports the current entry's code in use; a
    // database error during that check is only logged and leaves the code editable.
    auto lock = [this] {
        bool locked = false;
        try {
            locked = m_data.keyLocked();
        } catch (const DbError& e) {
            qWarning("code in use: %s", e.what());
        }
        if (auto* b = dynamic_cast<BoundControl*>(edtCode))
            b->setForcedReadOnly(locked);
    };
    // Re-checked whenever the current entry changes and after each buffer operation, and once now
    // for the starting row.
    connect(&data.entries(), &RowSet::currentChanged, this, lock);
    connect(MDataSet1, &TMDataSet::operationDone, this, lock);
    lock();
    UpdateCommands();
}

bool TfrmDictEntryDlg::eventFilter(QObject* o, QEvent* e)
{
    // Enter in "名称" saves the entry and starts the next one.
    if (o == edtName && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only a bare Enter, and only while 新增 is enabled; Enter with a modifier, or any other
        // key, goes on to the base filter.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier
            && commandStates().isEnabled(Cmd::New)) {
            runCommand(Cmd::New);
            // Returning true consumes the key, so the Enter does not also reach the name field.
            return true;
        }
    }
    return TfrmBaseDialog::eventFilter(o, e);
}

TfrmDictConstDlg::TfrmDictConstDlg(DictData& data, QWidget* parent) : TfrmDictEntryDlg(data, parent)
{
    setObjectName(QStringLiteral("frmDictConstDlg"));
    setWindowTitle(QStringLiteral("<") + data.info().caption + QStringLiteral("> 添加"));
}

std::optional<QString> TfrmDictConstDlg::newEntry(QWidget* parent)
{
    // Without the system module there is no connection to open the dictionary on.
    if (!dmSys)
        return std::nullopt;
    // Always the settlement-mode dictionary, on a DictData of its own that lives only for this
    // call.
    DictData data(md::Dict::PayMode, dmSys->cnn());
    data.open();
    // The dialog works on a row already appended; a refused append opens no dialog.
    if (!data.entries().append())
        return std::nullopt;
    TfrmDictConstDlg dlg(data, parent);
    // Only a result of 1 (accepted) yields a code, taken as it stands from SavedKey.
    if (dlg.exec() != 1)
        return std::nullopt;
    return dlg.SavedKey;
}

// ============================================================================ TfrmDictConst

TfrmDictConst::TfrmDictConst(const QSqlDatabase& db, QWidget* parent)
    : QWidget(parent), m_db(db.isValid() ? db : (dmSys ? dmSys->cnn() : QSqlDatabase()))
{
    setObjectName(QStringLiteral("frmDictConst"));
    setWindowTitle(QStringLiteral("常量字典"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择字典:"), this));
    cboDict = new QComboBox(this);
    cboDict->setObjectName(QStringLiteral("cboDict"));
    // Tree dictionaries are left out; each item carries its md::Dict value, which open and reload
    // read back.
    for (md::Dict d : md::allDicts())
        if (!md::dictInfo(d).tree)
            cboDict->addItem(md::dictInfo(d).caption, int(d));
    top->addWidget(cboDict, 1);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    pgcDict = new QTabWidget(this);
    pgcDict->setObjectName(QStringLiteral("pgcDict"));
    grdDict = new TDBGrid;
    grdDict->setObjectName(QStringLiteral("grdDict"));
    grdDict->setSelectionBehavior(QAbstractItemView::SelectItems);
    pgcDict->addTab(grdDict, QStringLiteral("字典编辑"));
    body->addWidget(pgcDict, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("+ 添加"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnRefresh = button("btnRefresh", QStringLiteral("刷新"));
    btnClose = button("btnClose", QStringLiteral("关闭"));
    buttons->addStretch(1);
    body->addLayout(buttons);
    v->addLayout(body, 1);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmDictConst::add);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmDictConst::remove);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmDictConst::reload);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cboDict, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    grdDict->leaveGrid = [this] { btnAdd->setFocus(); };

    open(md::Dict(cboDict->currentData().toInt()));
    resize(460, 360);
}

// Detaches the model first, so the grid holds no model while this widget's children, the model
// among them, are destroyed.
TfrmDictConst::~TfrmDictConst() { grdDict->setModel(nullptr); }

void TfrmDictConst::open(md::Dict dict)
{
    // The old model is detached and deleted before make_unique's assignment frees the old DictData
    // whose entry set that model points into.
    grdDict->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_data = std::make_unique<DictData>(dict, m_db);
    // The single buffer m_mds outlives each DictData and is re-wired to every new one.
    m_data->wire(m_mds);
    // A failed read is reported, and the grid still opens over whatever the entry set holds.
    try {
        m_data->open();
    } catch (const DbError& e) {
        ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
    }
    RowSet& set = m_data->entries();
    m_model = new RowSetModel(&set, this);
    grdDict->setModel(m_model);
    const md::DictInfo& d = m_data->info();
    applyGridLayout(grdDict, d.codeColumn + QStringLiteral("[80]") + d.nameColumn + QStringLiteral("[240]"));
    // Leaving a row writes what was typed into it; a refused row keeps the cursor.
    connect(grdDict->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, &set](const QModelIndex& cur, const QModelIndex& prev) {
                // Skipped while a refused move is being undone, and when the set already stands on
                // this row, as when the move came from the set through the handler below.
                if (m_moving || !cur.isValid() || cur.row() == set.current())
                    return;
                // Example: row 2 holds an edit the checks refuse and row 5 is clicked; Save fails,
                // the grid is put back on row 2 on the next event-loop pass, and the set never
                // leaves row 2.
                if (!postGrid()) {
                    m_moving = true;
                    QTimer::singleShot(0, this, [this, prev] {
                        if (prev.isValid())
                            grdDict->setCurrentIndex(prev);
                        m_moving = false;
                    });
                    return;
                }
                // The entry set follows the grid only after the row was saved.
                set.moveTo(cur.row());
            });
    // When the set's current row changes from elsewhere, the grid follows and keeps its column;
    // with no current index the column is -1, so qMax makes it 0.
    connect(&set, &RowSet::currentChanged, this, [this, &set](int row) {
        if (row >= 0 && grdDict->currentIndex().row() != row && m_model)
            grdDict->setCurrentIndex(m_model->index(row, qMax(0, grdDict->currentIndex().column())));
    });
}

bool TfrmDictConst::postGrid()
{
    // The open cell editor is committed first, or the text still being typed would not be in the
    // row that Save writes.
    grdDict->commitEditor();
    return m_mds.Save(m_db);
}

void TfrmDictConst::reload()
{
    // The result is not checked: whatever Save refused is dropped by Undo before the dictionary is
    // read again.
    postGrid();
    m_mds.Undo();
    open(md::Dict(cboDict->currentData().toInt()));
}

void TfrmDictConst::add()
{
    // A refused grid save stops the add, with the cursor left on the refused row.
    if (!postGrid())
        return;
    if (!m_data->entries().append())
        return;
    TfrmDictConstDlg dlg(*m_data, this);
    dlg.exec();
    // A new row the dialog left unsaved, as on cancel, is undone so it does not stay in the grid.
    if (m_data->entries().hasPendingChanges())
        m_mds.Undo();
}

void TfrmDictConst::remove()
{
    if (m_data->entries().isEmpty())
        return;
    grdDict->commitEditor();
    // Deleted at once, without a question.
    m_mds.Delete(m_db);
}

void TfrmDictConst::closeEvent(QCloseEvent* e)
{
    // A refused save keeps the window open.
    if (!postGrid()) {
        e->ignore();
        return;
    }
    e->accept();
}
