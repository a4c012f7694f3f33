#pragma once
// The navigation window: four groups of command buttons, coloured from the workstation settings.

#include "core/NavColors.h"

#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;

class TfrmNavigation : public QWidget {
    Q_OBJECT
public:
    using RunFn = std::function<void(const QString& command)>;
    TfrmNavigation(const QSqlDatabase& info, RunFn run, QWidget* parent = nullptr);

    // Reads the colours in use again and applies them.
    void reloadColors();
    void applyColors(const navcolors::Scheme& s);
    navcolors::Scheme colors() const { return m_colors; }

    void showGroup(int index);
    void showSubPage(int group, int subPage);
    int currentGroup() const;
    int currentSubPage(int group) const;
    // The button that runs a command on the visible pages, or on any page (for tests).
    QToolButton* commandButton(const QString& command) const;

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    struct Page {
        QStackedWidget* subStack = nullptr;
        QList<QToolButton*> subButtons;
        QList<QLabel*> markers;
    };

    QSqlDatabase m_info;
    RunFn m_run;
    navcolors::Scheme m_colors;
    QLabel* m_title;
    QLabel* m_link;
    QLabel* m_subtitle;
    QStackedWidget* m_pages;
    QList<QToolButton*> m_groupButtons;
    QList<QWidget*> m_lines;
    QList<QToolButton*> m_commandButtons;
    QList<Page> m_pageParts;
};
