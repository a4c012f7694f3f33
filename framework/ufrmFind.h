#pragma once
// The search windows, all captioned "模糊查找": TfrmFind lists everything and narrows as the user
// types; TfrmFindAdvanced (ufrmFindAdvanced.h) lists on request and offers "高级";
// TfrmFindSelect (ufrmFindSelect.h) ticks rows. What they query and filter is SearchSession's.

#include "framework/SearchCatalogue.h"

#include <QDialog>
#include <QSqlDatabase>
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TfrmSearchBase : public QDialog {
    Q_OBJECT
public:
    TfrmSearchBase(SearchSession::Mode mode, const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent);
    ~TfrmSearchBase() override;

    // Runs the base query with the text and the dates; false (after showing the database's
    // message) when the query failed.
    bool OpenSearch(const QString& text);
    bool confirmed() const { return m_confirmed; }
    QString resultKey() const { return m_key; }

    SearchSession& session() { return *m_session; }
    QLineEdit* textBox() const { return m_text; }
    QTableView* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }
    QDateEdit* fromDate(int i) const { return i == 0 ? m_from1 : m_from2; }
    QDateEdit* toDate(int i) const { return i == 0 ? m_to1 : m_to2; }

protected:
    void updateState();
    void showColumns();
    void accept() override;
    virtual void textChanged();
    virtual void datesChanged();
    void keyPressEvent(QKeyEvent* e) override;
    bool runSafely(const std::function<void()>& query);

    std::unique_ptr<SearchSession> m_session;
    QLabel* m_label;
    QLineEdit* m_text;
    QWidget* m_dateRow1;
    QWidget* m_dateRow2;
    QDateEdit *m_from1, *m_to1, *m_from2, *m_to2;
    QTableView* m_grid;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QWidget* m_buttons;
    bool m_confirmed = false;
    QString m_key;
    bool m_loading = false;
};

class TfrmFind : public TfrmSearchBase {
    Q_OBJECT
public:
    TfrmFind(const SearchCatalogue& catalogue, const QSqlDatabase& db, QWidget* parent = nullptr);
};

inline const QString kFindCaption = QStringLiteral("模糊查找");
