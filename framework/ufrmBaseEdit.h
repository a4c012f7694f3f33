#pragma once
// TfrmBaseEdit: the base of every window that edits stored records. It holds the editing
// buffer, the common commands with their keys and enabling rules, and asks before unsaved
// changes are lost. Every way of running a command (menu, button, shortcut, the numbered
// window message) goes through runCommand(), which runs it only when it is enabled.
//
// Shortcuts belong to the window and its children only, so in the main window's MDI area they
// reach the active child and no other.

#include "framework/Commands.h"
#include "framework/Conditions.h"
#include "framework/MDataSet.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>
#include <array>

class QAction;
class QKeyEvent;
class QMenu;
class TDBGrid;

class TfrmBaseEdit : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBaseEdit(QWidget* parent = nullptr);
    ~TfrmBaseEdit() override;

    TMDataSet* MDataSet1;
    QMenu* mnuAct;
    QMenu* mnuItemAct;
    QMenu* mnuItem2Act;
    QPointer<QWidget> FirstControl;
    QPointer<QWidget> LastControl;
    // The list windows' current filter ("AND (...)" joined to their own condition) and the
    // conditions it was built from, kept so the user edits them next time.
    SqlCondition FilterClause;
    ConditionList Conditions;
    // Commands this window does not offer: disabled and hidden.
    QSet<Cmd> HiddenCommands;

    // The business connection (TdmSys::cnn() unless set).
    void setConnection(const QSqlDatabase& db) { m_db = db; }
    QSqlDatabase connection() const;

    QAction* commandAction(Cmd c) const { return m_actions[size_t(c)]; }
    CommandStates commandStates() const;
    // Runs the command only when it is enabled now; true when it ran.
    bool runCommand(Cmd c);
    // Whether the key is the shortcut of one of the window's enabled commands (item commands
    // aside: the grid handles those); such a key wins over a text field's own use of it.
    bool ownsKey(const QKeyEvent* key) const;
    // The numbered window messages (0x040B new ... 0x042B close).
    bool runMessage(int message);

    virtual void UpdateCommands();
    virtual void SetControlsReadOnly(QWidget* container, bool flag);
    virtual void PrintOut(bool print);
    virtual bool QuerySave();

    // What the user is typing reaches the record.
    void commitFocusedField();
    // Connects the row sets' changes to UpdateCommands.
    void watch(RowSet* set);
    // The item grid whose item commands Shift+Ins and Shift+Del run.
    void attachItemGrid(TDBGrid* grid, bool second = false);

protected:
    // The base effect of a command; windows extend it (run the base first, then their own).
    virtual void commandTriggered(Cmd c);
    // Reopens the window's lookup lists (the buffer's RefreshLookUp).
    virtual void MDataSet1RefreshLookUp() {}
    virtual RecordView recordView() const;
    // Navigation after a successful save.
    void navigate(Cmd c);

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    std::array<QAction*, kCmdCount> m_actions{};
    QSqlDatabase m_db;
    bool m_closing = false;
};

inline const QString kDeleteQuestion = QStringLiteral("删除的数据将不能恢复，真的删除？");
inline const QString kDeleteQuestionCaption = QStringLiteral("删除询问");
inline const QString kQuerySaveQuestion = QStringLiteral("数据未保存，保存吗？");
inline const QString kQuerySaveCaption = QStringLiteral("查找");
inline const QString kCloseQuestion = QStringLiteral("数据已被更改,保存吗?");
inline const QString kCloseCaption = QStringLiteral("提醒");

// A tool bar holds a button through its own action: the button shows and hides with the
// command it runs.
void mirrorVisibility(QAction* command, QAction* holder);

// The message box behind three-way questions, installed by the first editing window when the
// program has none.
void installQuestionBox();
