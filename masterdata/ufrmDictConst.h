#pragma once
// "常量字典": the flat dictionary (settlement modes) as a grid typed into directly, with its
// entry dialog. A grid edit is saved when its row is left, through the same checks as the
// dialog; "删除" removes the current entry at once.

#include "framework/ufrmBaseDialog.h"
#include "masterdata/udmDict.h"

#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class RowSetModel;
class TDBGrid;

// The entry dialog of a dictionary: "编号" and "名称" on the dictionary's entry set. Enter in
// "名称" saves and starts the next entry.
class TfrmDictEntryDlg : public TfrmBaseDialog {
    Q_OBJECT
public:
    TfrmDictEntryDlg(DictData& data, QWidget* parent = nullptr);
    QWidget* edtCode;
    QWidget* edtName;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    DictData& m_data;
};

class TfrmDictConstDlg : public TfrmDictEntryDlg {
    Q_OBJECT
public:
    TfrmDictConstDlg(DictData& data, QWidget* parent = nullptr);
    // A new settlement mode from a bill's lookup box: its code when it was saved.
    static std::optional<QString> newEntry(QWidget* parent);
};

class TfrmDictConst : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDictConst(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    ~TfrmDictConst() override;

    DictData& data() { return *m_data; }
    TMDataSet& buffer() { return m_mds; }
    QComboBox* cboDict;
    QTabWidget* pgcDict;
    TDBGrid* grdDict;
    QPushButton *btnAdd, *btnDelete, *btnRefresh, *btnClose;

    void add();
    void remove();
    void reload();
    // Saves what is typed in the grid; false (the row stays) when it is refused.
    bool postGrid();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void open(md::Dict dict);
    QSqlDatabase m_db;
    std::unique_ptr<DictData> m_data;
    TMDataSet m_mds;
    RowSetModel* m_model = nullptr;
    bool m_moving = false;
};
