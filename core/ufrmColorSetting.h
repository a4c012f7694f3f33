#pragma once
// The navigation window's colours: four colour fields, the two preset schemes and the user's.

#include "core/NavColors.h"

#include <QColor>
#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QLabel;

// A stored colour value as a colour: system colours (negative values) come from the palette.
QColor colorOfValue(qint64 value);
// A colour as a stored value (blue-green-red).
qint64 valueOfColor(const QColor& c);

class TfrmColorSetting : public QDialog {
    Q_OBJECT
public:
    TfrmColorSetting(const QSqlDatabase& info, QWidget* parent = nullptr);

    navcolors::Scheme colors() const { return m_colors; }
    void setColors(const navcolors::Scheme& s);
    // Called after "确定" stored the colours in use (the navigation window recolours itself).
    void setOnApplied(std::function<void()> f) { m_onApplied = std::move(f); }

    // The colour chooser; replaceable so tests can answer it.
    using ChooseFn = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;
    static void setChooser(ChooseFn f);

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void loadScheme(int scheme);
    void saveUserScheme();
    void onOk();
    void paintFields();

    QSqlDatabase m_info;
    navcolors::Scheme m_colors;
    QList<QLabel*> m_fields;
    std::function<void()> m_onApplied;
};
