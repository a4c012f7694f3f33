#pragma once
// The column chooser: tick the columns a grid shows.

#include <QDialog>

class QListWidget;
class QTableView;

class TfrmPrintCustom : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintCustom(QWidget* parent = nullptr);

    // Empties the list and fills it with one line per title, ticked as given.
    void prepare(const QStringList& titles, const QList<bool>& ticked);
    QList<bool> ticks() const;
    QListWidget* list() const { return m_list; }

private:
    void setAll(bool on);

    QListWidget* m_list;
};

// Shows the chooser with one ticked line per visible column of the grid; "确定" applies the ticks
// to the columns' visibility. Returns whether it was confirmed.
bool ChooseGridColumns(QTableView* grid);
