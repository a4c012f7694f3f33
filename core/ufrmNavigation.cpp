/*
 * Builds the navigation window: a header with the title and a clickable web-site label, a row of
 * checkable group buttons, and a stack with one page per entry of commands::navigationGroups().
 * Each page holds an optional grid of bill buttons, then a row of sub-page buttons with markers
 * above a second stack of command grids. Command buttons pass their text to the run callback,
 * while group and sub-page buttons switch stacks through showGroup and showSubPage. Colours come
 * from a navcolors scheme and are applied to the widget lists kept as members.
 */
#include "core/ufrmNavigation.h"

#include "core/ufrmMenu.h"
#include "core/ui_Desktop.h"

#include "core/CommandTable.h"
#include "core/DbError.h"
#include "core/uPublic_Var.h"
#include "core/ufrmColorSetting.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Grids fill row by row: item i sits at row i / 4 and column i % 4, so i = 5 lands at row 1,
// column 1.
constexpr int kButtonsPerRow = 4;

// Setting both the active and inactive groups keeps the colours when the window loses focus. The
// disabled group is left unchanged.
void setRole(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Active, role, c);
    p.setColor(QPalette::Inactive, role, c);
    w->setPalette(p);
}

// Creates a 2-pixel separator painted with its Window colour and records it in lines, so
// applyColors can later give every separator the line colour.
QWidget* lineWidget(QWidget* parent, QList<QWidget*>& lines)
{
    auto* l = new QWidget(parent);
    l->setObjectName(QStringLiteral("pnlLine%1").arg(lines.size()));
    l->setFixedHeight(2);
    l->setAutoFillBackground(true);
    lines << l;
    return l;
}
} // namespace

TfrmNavigation::TfrmNavigation(const QSqlDatabase& info, RunFn run, QWidget* parent)
    : QWidget(parent), m_info(info), m_run(std::move(run))
{
    setObjectName(QStringLiteral("TfrmNavigation"));
    setWindowTitle(QStringLiteral("导航图"));
    setAutoFillBackground(true);

    m_title = new QLabel(ProductName + QLatin1Char(' '), this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = m_title->font();
    tf.setPointSize(tf.pointSize() + 8);
    tf.setBold(true);
    m_title->setFont(tf);
    m_link = new QLabel(MakerWebSite, this);
    m_link->setObjectName(QStringLiteral("lblWebSite"));
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->installEventFilter(this);
    auto* head = new QHBoxLayout;
    head->addWidget(m_title);
    head->addStretch(1);
    head->addWidget(m_link, 0, Qt::AlignBottom);

    auto* groupRow = new QHBoxLayout;
    const auto& groups = commands::navigationGroups();
    for (int g = 0; g < groups.size(); ++g) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("btnGroup%1").arg(g));
        b->setText(groups[g].caption);
        b->setCheckable(true);
        b->setAutoRaise(true);
        QFont f = b->font();
        f.setPointSize(f.pointSize() + 3);
        f.setBold(true);
        b->setFont(f);
        b->setMinimumWidth(110);
        // Index g matches the page index in m_pages, because pages are added below in the same
        // order.
        connect(b, &QToolButton::clicked, this, [this, g] { showGroup(g); });
        m_groupButtons << b;
        groupRow->addWidget(b);
    }
    groupRow->addStretch(1);

    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("lblSubtitle"));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcGroups"));
    // A button's text is both its caption and the command passed to m_run. An empty callback makes
    // clicks do nothing.
    auto makeCommandButton = [this](QWidget* parent, const QString& command) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QStringLiteral("btnCmd_") + command);
        b->setText(command);
        b->setAutoRaise(true);
        b->setMinimumWidth(140);
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, [this, command] {
            if (m_run)
                m_run(command);
        });
        m_commandButtons << b;
        return b;
    };
    for (int g = 0; g < groups.size(); ++g) {
        const commands::NavGroup& grp = groups[g];
        auto* page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("pnlGroup%1").arg(g));
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(0, 6, 0, 0);
        if (!grp.bills.isEmpty()) {
            auto* bills = new QGridLayout;
            for (int i = 0; i < grp.bills.size(); ++i)
                bills->addWidget(makeCommandButton(page, grp.bills[i]), i / kButtonsPerRow, i % kButtonsPerRow);
            v->addLayout(bills);
            v->addWidget(lineWidget(page, m_lines));
        }
        Page parts;
        auto* subRow = new QGridLayout;
        parts.subStack = new QStackedWidget(page);
        parts.subStack->setObjectName(QStringLiteral("pgcSub%1").arg(g));
        for (int s = 0; s < grp.subPages.size(); ++s) {
            auto* b = new QToolButton(page);
            b->setObjectName(QStringLiteral("btnSub%1_%2").arg(g).arg(s));
            b->setText(grp.subPages[s].caption);
            b->setAutoRaise(true);
            b->setMinimumWidth(110);
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
            connect(b, &QToolButton::clicked, this, [this, g, s] { showSubPage(g, s); });
            auto* marker = new QLabel(page);
            marker->setObjectName(QStringLiteral("lblMarker%1_%2").arg(g).arg(s));
            marker->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            marker->setMinimumHeight(marker->fontMetrics().height());
            subRow->addWidget(b, 0, s);
            // Row 0 holds the sub-page buttons and row 1 their markers, in column s. The minimum
            // height keeps row 1 from collapsing when it shows no arrow.
            subRow->addWidget(marker, 1, s);
            parts.subButtons << b;
            parts.markers << marker;

            auto* sub = new QWidget(parts.subStack);
            auto* cmds = new QGridLayout(sub);
            cmds->setContentsMargins(0, 4, 0, 0);
            const QStringList& list = grp.subPages[s].commands;
            for (int i = 0; i < list.size(); ++i)
                cmds->addWidget(makeCommandButton(sub, list[i]), i / kButtonsPerRow, i % kButtonsPerRow);
            // Stretching the first empty row pushes the buttons up. For 5 commands that row is (5
            // + 3) / 4 = 2.
            cmds->setRowStretch(int((list.size() + kButtonsPerRow - 1) / kButtonsPerRow), 1);
            parts.subStack->addWidget(sub);
        }
        // The column after the last sub-page button takes the spare width, packing the buttons to
        // the left.
        subRow->setColumnStretch(int(grp.subPages.size()), 1);
        v->addLayout(subRow);
        v->addWidget(parts.subStack, 1);
        m_pageParts << parts;
        m_pages->addWidget(page);
        // Marks the first sub-page of each group. A group with no sub-pages is left unchanged,
        // because showSubPage rejects index 0 there.
        showSubPage(g, 0);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(head);
    layout->addWidget(lineWidget(this, m_lines));
    layout->addLayout(groupRow);
    layout->addWidget(m_subtitle);
    layout->addWidget(lineWidget(this, m_lines));
    layout->addWidget(m_pages, 1);
    resize(720, 460);

    // reloadColors runs last because applyColors walks every widget list, and the lists are
    // complete only now.
    showGroup(0);
    reloadColors();
}

bool TfrmNavigation::eventFilter(QObject* obj, QEvent* e)
{
    // Only mouse releases on the link label are handled, and only when MakerWebSite is not empty.
    // The event is then consumed.
    if (obj == m_link && e->type() == QEvent::MouseButtonRelease && !MakerWebSite.isEmpty()) {
        desktop::open(QUrl(MakerWebSite), kWebSiteFailedMsg + MakerWebSite, kHelpMissingCaption);
        return true;
    }
    return QWidget::eventFilter(obj, e);
}

void TfrmNavigation::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange || e->type() == QEvent::WindowActivate)
        m_title->setText(ProductName + QLatin1Char(' '));
    QWidget::changeEvent(e);
}

void TfrmNavigation::showGroup(int index)
{
    // Out-of-range indices are ignored. Only the button at index stays checked, so the group
    // buttons behave as one exclusive set.
    if (index < 0 || index >= m_groupButtons.size())
        return;
    m_pages->setCurrentIndex(index);
    for (int i = 0; i < m_groupButtons.size(); ++i)
        m_groupButtons[i]->setChecked(i == index);
    m_subtitle->setText(QStringLiteral("  >> 当前位置：") + commands::navigationGroups()[index].caption);
}

void TfrmNavigation::showSubPage(int group, int subPage)
{
    if (group < 0 || group >= m_pageParts.size())
        return;
    Page& p = m_pageParts[group];
    // The markers list has one entry per page of subStack, so it bounds the valid sub-page
    // indices.
    if (subPage < 0 || subPage >= p.markers.size())
        return;
    p.subStack->setCurrentIndex(subPage);
    for (int i = 0; i < p.markers.size(); ++i)
        p.markers[i]->setText(i == subPage ? QStringLiteral("▲") : QString());
}

int TfrmNavigation::currentGroup() const { return m_pages->currentIndex(); }
int TfrmNavigation::currentSubPage(int group) const
{
    // Returns -1 for a group outside the built pages.
    return group >= 0 && group < m_pageParts.size() ? m_pageParts[group].subStack->currentIndex() : -1;
}

QToolButton* TfrmNavigation::commandButton(const QString& command) const
{
    QToolButton* any = nullptr;
    // Several pages can hold the same command. A button visible within this window wins; otherwise
    // the first match in creation order is returned, or null if none matches.
    for (QToolButton* b : m_commandButtons) {
        if (b->text() != command)
            continue;
        if (b->isVisibleTo(const_cast<TfrmNavigation*>(this)))
            return b;
        if (!any)
            any = b;
    }
    return any;
}

void TfrmNavigation::reloadColors()
{
    try {
        // A DbError is only logged, and the colours already applied stay in place.
        applyColors(navcolors::read(m_info, 0));
    } catch (const DbError& e) {
        qWarning("navigation colours: %s", qPrintable(e.detail()));
    }
}

void TfrmNavigation::applyColors(const navcolors::Scheme& s)
{
    // The scheme is kept for colors(). Background and text colour the window, line colours the
    // separators, title and link, the class colour marks group and sub-page buttons, markers and
    // subtitle, and command buttons use the text colour.
    m_colors = s;
    const QColor bk = colorOfValue(s.background);
    const QColor text = colorOfValue(s.text);
    const QColor line = colorOfValue(s.line);
    const QColor cls = colorOfValue(s.classColor);
    setRole(this, QPalette::Window, bk);
    setRole(this, QPalette::Button, bk);
    setRole(this, QPalette::WindowText, text);
    setRole(this, QPalette::ButtonText, text);
    for (QWidget* l : m_lines)
        setRole(l, QPalette::Window, line);
    setRole(m_title, QPalette::WindowText, line);
    setRole(m_link, QPalette::WindowText, line);
    setRole(m_subtitle, QPalette::WindowText, cls);
    for (QToolButton* b : m_groupButtons)
        setRole(b, QPalette::ButtonText, cls);
    for (const Page& p : m_pageParts) {
        for (QToolButton* b : p.subButtons)
            setRole(b, QPalette::ButtonText, cls);
        for (QLabel* m : p.markers)
            setRole(m, QPalette::WindowText, cls);
    }
    for (QToolButton* b : m_commandButtons)
        setRole(b, QPalette::ButtonText, text);
}
