/*
 * Shows a receipt layout as a clickable design view and wraps it in a dialog that edits a
 * BillLayout in memory before writing it to the database. The dialog owns m_layout; the design
 * view only holds a pointer to it, set again on each refresh, and reports clicks by item name.
 * Page boxes write numbers into m_layout as they are typed, items change through a replaceable
 * ItemEditor, and the preview tab renders sample data with the current layout. Nothing reaches the
 * database until save succeeds.
 */
#include "pos/ufrmPosSetting.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/udmSys.h"
#include "core/ufrmSetup.h"
#include "core/ufrmShowChild.h"
#include "pos/ufrmPosSettingItem.h"
#include "pos/urptPosBill.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

using pos::Band;
using pos::BillItem;
using pos::BillLayout;

// ---- design view ----

ReceiptDesignView::ReceiptDesignView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("viewDesign"));
    setAutoFillBackground(false);
}

void ReceiptDesignView::setLayoutData(const BillLayout* layout)
{
    m_layout = layout;
    // The view sits in a scroll area that does not resize it, so its size must follow sizeHint by
    // hand whenever the page size may have changed.
    updateGeometry();
    resize(sizeHint());
    update();
}

QSize ReceiptDesignView::sizeHint() const
{
    if (!m_layout)
        return QSize(240, 400);
    // The paper is at least 1 mm wide and as long as a receipt with one line, plus two pixels each
    // way.
    return QSize(int(std::ceil(pos::mmToPx(std::max(m_layout->pageWidth, 1)))) + 2,
                 int(std::ceil(pos::mmToPx(m_layout->pageLengthMm(1)))) + 2);
}

QString ReceiptDesignView::itemAt(const QPoint& p) const
{
    if (!m_layout)
        return {};
    // The last drawn is on top.
    for (auto it = m_layout->items.crbegin(); it != m_layout->items.crend(); ++it)
        if (pos::itemRect(*m_layout, *it).contains(p))
            return it->name;
    return {};
}

void ReceiptDesignView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_layout)
        return;
    const BillLayout& l = *m_layout;
    const QRectF paper(0, 0, pos::mmToPx(std::max(l.pageWidth, 1)), pos::mmToPx(l.pageLengthMm(1)));
    p.fillRect(paper, Qt::white);
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    // Band outlines: header, one line band, footer.
    const double left = pos::mmToPx(l.leftMargin);
    const double width = paper.width() - left - pos::mmToPx(l.rightMargin);
    double y = pos::mmToPx(l.topMargin);
    for (int h : {l.headerHeight, l.lineHeight, l.footerHeight}) {
        p.drawRect(QRectF(left, y, width, h));
        y += h;
    }
    // Each item gets a dotted outline, then its caption in its own font, colour and alignment,
    // kept to a single line.
    for (const BillItem& it : l.items) {
        const QRectF r = pos::itemRect(l, it);
        p.setPen(QPen(QColor(0x80, 0x80, 0xff), 1, Qt::DotLine));
        p.drawRect(r);
        p.setFont(pos::fontOf(it));
        p.setPen(pos::colorOf(it));
        p.drawText(r, int(pos::alignmentOf(it)) | Qt::TextSingleLine, it.caption);
    }
}

void ReceiptDesignView::mousePressEvent(QMouseEvent* e)
{
    // Only a hit on an item with a callback set reports anything; clicks on empty paper are
    // ignored.
    const QString name = itemAt(e->position().toPoint());
    if (!name.isEmpty() && onItemClicked)
        onItemClicked(name);
}

// ---- the designer ----

namespace {
TfrmPosSetting::ItemEditor& itemEditor()
{
    // A function-local static holds the default dialog editor; setItemEditor replaces it for every
    // later edit in every designer instance.
    static TfrmPosSetting::ItemEditor e = [](const BillItem& item, QWidget* parent) -> std::optional<BillItem> {
        TfrmPosSettingItem dlg(item, parent);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.item();
    };
    return e;
}

// The eight boxes in page-name order with their captions.
const char* const kBoxCaptions[] = {"纸宽", "左边", "右边", "页眉", "页脚", "行高", "表头", "表尾"};
const char* const kBoxNames[] = {"edtWidth", "edtLeft", "edtRight", "edtTop", "edtBottom", "edtLine", "edtHeader", "edtFooter"};
} // namespace

void TfrmPosSetting::setItemEditor(ItemEditor editor) { itemEditor() = std::move(editor); }

TfrmPosSetting::TfrmPosSetting(const QSqlDatabase& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TfrmPosSetting"));
    setWindowTitle(QStringLiteral("收银小票格式设计"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgcPages"));
    auto* designPage = new QWidget(m_tabs);
    // Created without a parent; setWidget makes the scroll area its owner.
    m_design = new ReceiptDesignView;
    auto* scroll = new QScrollArea(designPage);
    scroll->setWidget(m_design);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* note = new QLabel(QStringLiteral("请单击小票上要设置的区域，或在下面的下拉框中选择要设置的项目。"), designPage);
    note->setWordWrap(true);
    m_items = new QComboBox(designPage);
    m_items->setObjectName(QStringLiteral("cmbUID"));
    m_items->setEditable(false);

    auto* pageGroup = new QGroupBox(QStringLiteral("页面设置（单位：毫米）"), designPage);
    auto* grid = new QGridLayout(pageGroup);
    const QStringList pageNames = BillLayout::pageNames();
    for (int i = 0; i < pageNames.size(); ++i) {
        auto* box = new QLineEdit(pageGroup);
        box->setObjectName(QString::fromLatin1(kBoxNames[i]));
        // Digits only: anything else is dropped as it is typed.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), box));
        box->setMaximumWidth(70);
        // Four boxes per grid row, each label in an even column and its box just right of it; for
        // example i = 5 lands on row 1, label in column 2, box in column 3.
        grid->addWidget(new QLabel(QString::fromUtf8(kBoxCaptions[i]), pageGroup), i / 4, (i % 4) * 2);
        grid->addWidget(box, i / 4, (i % 4) * 2 + 1);
        m_boxes << box;
        connect(box, &QLineEdit::textChanged, this, [this] { pageBoxChanged(); });
    }

    auto* designLayout = new QVBoxLayout(designPage);
    designLayout->addWidget(scroll, 1);
    designLayout->addWidget(note);
    designLayout->addWidget(m_items);
    designLayout->addWidget(pageGroup);
    m_tabs->addTab(designPage, QStringLiteral("格式设计"));

    auto* previewPage = new QWidget(m_tabs);
    m_preview = new QLabel(previewPage);
    m_preview->setObjectName(QStringLiteral("lblPreview"));
    m_preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* previewScroll = new QScrollArea(previewPage);
    previewScroll->setWidget(m_preview);
    previewScroll->setWidgetResizable(true);
    auto* previewLayout = new QVBoxLayout(previewPage);
    previewLayout->addWidget(previewScroll);
    m_tabs->addTab(previewPage, QStringLiteral("格式预览"));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* v = new QVBoxLayout(this);
    v->addWidget(m_tabs, 1);
    v->addLayout(buttons);
    resize(620, 720);

    m_design->onItemClicked = [this](const QString& name) { editItem(name); };
    connect(m_items, &QComboBox::activated, this, [this](int i) {
        const QString name = m_items->itemText(i);
        // The page rows are set in the boxes below; only the items open the dialog.
        if (BillLayout::bandOf(name) != Band::None)
            editItem(name);
    });
    // Switching tabs refreshes, so the preview is rendered when its tab is shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { refresh(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Only a successful save closes the dialog; a failed one keeps every edit for another try.
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

void TfrmPosSetting::load()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_tabs->setCurrentIndex(0);
    QStringList names;
    try {
        pos::EnsurePosBillSetting(m_db);
        m_layout = pos::loadBillLayout(m_db);
        names = pos::settingNames(m_db);
    } catch (const DbError& e) {
        // The wait cursor is dropped while the message shows and set again so the restore at the
        // end stays balanced; the dialog then opens with whatever m_layout and names hold at that
        // point.
        QApplication::restoreOverrideCursor();
        ShowMsg(e.message(), QStringLiteral("错误"), MsgIcon::Error);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // m_loading keeps pageBoxChanged from acting on each setText, which would otherwise refresh
    // once per box and write back values while later boxes still hold old text.
    m_loading = true;
    const QStringList pageNames = BillLayout::pageNames();
    for (int i = 0; i < pageNames.size(); ++i)
        m_boxes[i]->setText(QString::number(m_layout.pageValue(pageNames[i])));
    m_loading = false;
    m_items->clear();
    m_items->addItems(names);
    // An empty name list leaves the drop-down with no current item.
    m_items->setCurrentIndex(names.isEmpty() ? -1 : 0);
    m_design->setLayoutData(&m_layout);
    refresh();
    QApplication::restoreOverrideCursor();
}

QLineEdit* TfrmPosSetting::pageBox(const QString& pageName) const
{
    const int i = int(BillLayout::pageNames().indexOf(pageName));
    return i >= 0 ? m_boxes[i] : nullptr;
}

void TfrmPosSetting::pageBoxChanged()
{
    if (m_loading)
        return;
    const QStringList pageNames = BillLayout::pageNames();
    for (int i = 0; i < pageNames.size(); ++i) {
        bool ok = false;
        // Every box is read again on each change, not only the one that changed; toInt fails on
        // empty text, so ok is false there.
        const int v = m_boxes[i]->text().trimmed().toInt(&ok);
        // An empty box, or a 0 where 0 makes no receipt, keeps the value it had.
        if (ok)
            m_layout.setPageValue(pageNames[i], v);
    }
    refresh();
}

void TfrmPosSetting::refresh()
{
    m_design->setLayoutData(&m_layout);
    // Only the preview tab, index 1, renders the sample image, so edits on the design tab do not
    // build it.
    if (m_tabs->currentIndex() == 1) {
        pos::ReceiptData sample;
        sample.billNo = QStringLiteral("LS200801000001");
        sample.printedAt = QDateTime::currentDateTime();
        sample.lines = pos::sampleLines();
        for (const pos::PosLine& l : sample.lines)
            sample.due += l.amt;
        sample.tendered = sample.due;
        m_preview->setPixmap(QPixmap::fromImage(pos::receiptImage(m_layout, sample)));
    }
}

bool TfrmPosSetting::editItem(const QString& itemName)
{
    BillItem* it = m_layout.item(itemName);
    if (!it)
        return false;
    const std::optional<BillItem> changed = itemEditor()(*it, this);
    if (!changed)
        return false;
    *it = *changed;
    // The name is put back after the copy, so the editor cannot rename an item and later item()
    // lookups by that name keep working.
    it->name = itemName;
    refresh();
    return true;
}

bool TfrmPosSetting::save()
{
    try {
        pos::saveBillLayout(m_db, m_layout);
    } catch (const DbError&) {
        ShowMsg(pos::kLayoutSaveFailedMsg, QString());
        return false;
    }
    return true;
}

void pos::RegisterPosSettingWindow()
{
    WindowRegistry::instance().add(kPosDesignCommand, [] {
        // Without dmSys the designer gets a default-constructed QSqlDatabase.
        return static_cast<QWidget*>(new TfrmPosSetting(dmSys ? dmSys->cnn() : QSqlDatabase()));
    });
}
