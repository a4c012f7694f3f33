#pragma once
// The common commands of the editing windows and when each is enabled: a pure function of the
// state of the record (and of its item sets), so the rule is the same for a menu, a tool
// button, a shortcut and a command sent to the window, and it can be tested as a table.

#include <QSet>
#include <QString>
#include <array>
#include <optional>

class RowSet;

enum class Cmd {
    New,
    Save,
    Delete,
    Undo,
    Modify,
    First,
    Prior,
    Next,
    Last,
    Audit,
    Cancel,
    Refresh,
    Find,
    Custom,
    Excel,
    Preview,
    Print,
    Close,
    ItemNew,
    ItemDel,
    Item2New,
    Item2Del,
};
inline constexpr int kCmdCount = int(Cmd::Item2Del) + 1;

struct CommandInfo {
    Cmd id;
    const char* objectName;   // "mnuNew"
    QString caption;          // "新增"
    QString shortcut;         // "Ctrl+N" (portable text of a key sequence); empty for none
    int message;              // the command number a window accepts (0x040B ...), 0 for none
    bool hideable;            // may be hidden by a window (not Close, not the item commands)
    bool commitsField;        // the text being typed reaches the record before the command runs
};

const std::array<CommandInfo, kCmdCount>& commandTable();
const CommandInfo& commandInfo(Cmd c);
// The command a window message number names (WM_USER+11 ... WM_USER+43).
std::optional<Cmd> commandForMessage(int message);

// What the enabling rules look at in one row set.
struct SetState {
    bool active = false;
    bool readOnly = false;
    bool notEmpty = false;
    bool pending = false;
    bool atBeginning = true;
    bool atEnd = true;
};
SetState stateOf(const RowSet* set);

struct RecordView {
    SetState master;
    SetState item1;   // inactive when the window has no item set
    SetState item2;
    bool isBill = false;    // bill windows: approval makes the record read-only
    bool audited = false;   // IsAudit of the current bill
    QSet<Cmd> hidden;       // commands the window does not offer
};

struct CommandStates {
    std::array<bool, kCmdCount> enabled{};
    std::array<bool, kCmdCount> visible{};
    QString auditCaption;   // "审核", or "反审" for an approved bill
    bool isEnabled(Cmd c) const { return enabled[size_t(c)]; }
    bool isVisible(Cmd c) const { return visible[size_t(c)]; }
};

CommandStates computeCommands(const RecordView& view);

inline const QString kAuditCaption = QStringLiteral("审核");
inline const QString kUnauditCaption = QStringLiteral("反审");
