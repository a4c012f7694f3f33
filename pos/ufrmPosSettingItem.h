#pragma once
// TfrmPosSettingItem ("格式"): caption, position, size, alignment and font of one receipt item.
// Nothing changes on the item without "确定".

#include "pos/PosBillLayout.h"

#include <QDialog>
#include <QFont>
#include <functional>
#include <optional>

class QLineEdit;
class QRadioButton;
class QSpinBox;

class TfrmPosSettingItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPosSettingItem(const pos::BillItem& item, QWidget* parent = nullptr);
    // The item as the dialog holds it now.
    pos::BillItem item() const;

    // The font dialog behind "..." (tests replace it): the font chosen, or nothing.
    using FontChooser = std::function<std::optional<QFont>(const QFont& start, QWidget* parent)>;
    static void setFontChooser(FontChooser chooser);

private:
    void chooseFont();

    pos::BillItem m_item;
    QLineEdit* m_caption;
    QSpinBox* m_left;
    QSpinBox* m_top;
    QSpinBox* m_width;
    QSpinBox* m_height;
    QRadioButton* m_alignLeft;
    QRadioButton* m_alignRight;
    QRadioButton* m_alignCenter;
    QLineEdit* m_fontName;
    QSpinBox* m_fontSize;
};
