#pragma once
// TfrmPosSetting ("收银小票格式设计"): the receipt designer of the back office. The design page
// shows the receipt's bands with their items; clicking an item, or choosing it in the drop-down,
// opens the item dialog. The eight page boxes take digits only; a box that is empty or 0 where
// 0 makes no receipt leaves its value as it was. "确定" writes every row back in one
// transaction; a failure keeps the window open with its edits.

#include "pos/PosBillLayout.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// The design report: the three bands once each, every item drawn at its place with its caption.
class ReceiptDesignView : public QWidget {
public:
    explicit ReceiptDesignView(QWidget* parent = nullptr);
    void setLayoutData(const pos::BillLayout* layout);
    std::function<void(const QString& itemName)> onItemClicked;
    QSize sizeHint() const override;
    // The item under a point of the widget; empty when none.
    QString itemAt(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    const pos::BillLayout* m_layout = nullptr;
};

class TfrmPosSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPosSetting(const QSqlDatabase& db, QWidget* parent = nullptr);

    const pos::BillLayout& billLayout() const { return m_layout; }
    QLineEdit* pageBox(const QString& pageName) const;
    QComboBox* itemList() const { return m_items; }
    ReceiptDesignView* designView() const { return m_design; }
    QTabWidget* pages() const { return m_tabs; }
    // The item dialog on one item (what a click on it opens); true when confirmed.
    bool editItem(const QString& itemName);
    // "确定": saves; false (and the window stays) when the save failed.
    bool save();

    // Opens an item dialog (tests replace it to answer without a modal loop).
    using ItemEditor = std::function<std::optional<pos::BillItem>(const pos::BillItem& item, QWidget* parent)>;
    static void setItemEditor(ItemEditor editor);

private:
    void load();
    void pageBoxChanged();
    void refresh();

    QSqlDatabase m_db;
    pos::BillLayout m_layout;
    bool m_loading = false;
    QTabWidget* m_tabs;
    ReceiptDesignView* m_design;
    QLabel* m_preview;
    QComboBox* m_items;
    QList<QLineEdit*> m_boxes;   // in BillLayout::pageNames() order
};

namespace pos {
// Makes "设计小票格式" of the back office's settings window open the designer on the business
// database of dmSys. Call once at start-up of the back office.
void RegisterPosSettingWindow();
}
