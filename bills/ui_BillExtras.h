#pragma once
// What the purchase and sales bill windows add to the one-grid bill window: a header box for a
// column chosen from a fixed list (stop flag, refund mode), their own commands with keys, menu
// entries and tool buttons, and the dialogs their commands open (the selection of a bill to copy
// from, the stock view, the price history). Only widgets here; the rules are the data modules'.

#include "framework/ufrmBaseBill1.h"
#include "framework/ui_DBControls.h"
#include "bills/BillFamily.h"

#include <QComboBox>
#include <QToolButton>
#include <functional>

// A header column picked from a fixed list: shows the texts, stores the values.
class TBillChoiceBox : public QComboBox, public BoundControl {
    Q_OBJECT
public:
    TBillChoiceBox(RowSet* set, const QString& column, const billfamily::Choices& choices, QWidget* parent = nullptr);
    bool commit() override;
    void refresh() override;
    void setForcedReadOnly(bool ro) override;

private:
    FieldLink* m_link;
    billfamily::Choices m_choices;
};

namespace billui {

// Adds the labelled choice box after the header fields the bill declared.
TBillChoiceBox* addChoice(TfrmBaseBill1* w, const QString& column, const QString& label, const billfamily::Choices& choices);

// A command of the window ("mnuXxx"): in its menu, on a key (while the window or a child has
// focus) and, when asked, as a tool button ("btnXxx").
QAction* addCommand(TfrmBaseBill1* w, const char* objectName, const QString& caption, const QString& shortcut,
                    bool toolButton, std::function<void()> run);

// The payment or collection term's "天" after its box.
void addDaysLabel(TfrmBaseBill1* w);

// Enabling of the bill windows' own commands: copying rows while the bill takes rows, the stock
// view with a drug in the current row, the price history while its window is installed.
void updateCommands(TfrmBaseBill1* w, QAction* copyRows, QAction* priceHistory, const QString& priceCommand, QAction* stockView);

// A tool button of its own caption for an existing command of the window, enabled and shown as
// the command is.
QToolButton* addToolButton(TfrmBaseBill1* w, const char* objectName, QAction* command, const QString& caption);

// The advanced search over a selection catalogue; the chosen bill's number, empty when cancelled.
QString chooseBill(const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent);

// "库存状况": the stock view of the current row's drug, modal; nothing without a drug.
void showStockStatus(const QString& pdtNo, const QSqlDatabase& db, QWidget* parent);

// Opens the price-history window registered for the command ("查历史进价", "查历史售价") under
// its window class and fills it; nothing when none is installed.
void showPriceHistory(const QString& command, const billfamily::PriceHistoryRequest& request);

inline const QString kStockStatusCaption = QStringLiteral("库存状况");
inline const QString kBuyPriceCaption = QStringLiteral("查历史进价");
inline const QString kSalePriceCommand = QStringLiteral("查历史售价");

} // namespace billui
