/*
 * Describes the common window commands in one fixed table and works out which of them are enabled
 * and visible. stateOf reads a RowSet into a SetState, and the caller builds a RecordView from the
 * master and item sets. computeCommands then works only from that view, so one rule serves menus,
 * buttons and messages. The table rows must stay in Cmd order, because commandInfo and
 * computeCommands index it by size_t(id).
 */
#include "framework/Commands.h"

#include "framework/RowSet.h"

namespace {
// Base of the message numbers. Each entry adds its own offset, so Save gets kUser + 12 = 0x040C,
// and entries with message 0 have no number.
constexpr int kUser = 0x0400;
}

const std::array<CommandInfo, kCmdCount>& commandTable()
{
    // Built once, on the first call. Close and the four item commands are not hideable, so a
    // window's hidden set cannot remove them.
    static const std::array<CommandInfo, kCmdCount> table = {{
        {Cmd::New, "mnuNew", QStringLiteral("新增"), QStringLiteral("Ctrl+N"), kUser + 11, true, true},
        {Cmd::Save, "mnuSave", QStringLiteral("保存"), QStringLiteral("Ctrl+S"), kUser + 12, true, true},
        {Cmd::Delete, "mnuDelete", QStringLiteral("删除"), QStringLiteral("Ctrl+Del"), kUser + 13, true, true},
        {Cmd::Undo, "mnuUndo", QStringLiteral("撤消"), QStringLiteral("Ctrl+U"), kUser + 14, true, true},
        {Cmd::Modify, "mnuModify", QStringLiteral("更改"), QStringLiteral("Ctrl+M"), kUser + 15, true, false},
        {Cmd::First, "mnuFirst", QStringLiteral("最前"), QStringLiteral("F6"), kUser + 21, true, true},
        {Cmd::Prior, "mnuPrior", QStringLiteral("向前"), QStringLiteral("F7"), kUser + 22, true, true},
        {Cmd::Next, "mnuNext", QStringLiteral("向后"), QStringLiteral("F8"), kUser + 23, true, true},
        {Cmd::Last, "mnuLast", QStringLiteral("最后"), QStringLiteral("F9"), kUser + 24, true, true},
        {Cmd::Audit, "mnuAudit", QStringLiteral("审核"), QStringLiteral("Ctrl+A"), kUser + 41, true, true},
        {Cmd::Cancel, "mnuCancel", QStringLiteral("作废"), QStringLiteral("Ctrl+L"), kUser + 42, true, false},
        {Cmd::Refresh, "mnuRefresh", QStringLiteral("刷新"), QStringLiteral("F5"), kUser + 31, true, true},
        {Cmd::Find, "mnuFind", QStringLiteral("查找"), QStringLiteral("Ctrl+F"), kUser + 32, true, true},
        {Cmd::Custom, "mnuCustom", QStringLiteral("定制"), QStringLiteral("F4"), 0, true, false},
        {Cmd::Excel, "mnuExcel", QStringLiteral("导到Excel"), QStringLiteral("Ctrl+E"), 0, true, false},
        {Cmd::Preview, "mnuPreview", QStringLiteral("预览"), QStringLiteral("Ctrl+W"), kUser + 33, true, true},
        {Cmd::Print, "mnuPrint", QStringLiteral("打印"), QStringLiteral("Ctrl+P"), kUser + 34, true, true},
        {Cmd::Close, "mnuClose", QStringLiteral("关闭"), QStringLiteral("Ctrl+F4"), kUser + 43, false, false},
        {Cmd::ItemNew, "mnuItemNew", QStringLiteral("新增明细(&N)"), QStringLiteral("Shift+Ins"), 0, false, false},
        {Cmd::ItemDel, "mnuItemDel", QStringLiteral("删除明细(&D)"), QStringLiteral("Shift+Del"), 0, false, false},
        {Cmd::Item2New, "mnuItem2New", QStringLiteral("新增明细(&N)"), QStringLiteral("Shift+Ins"), 0, false, false},
        {Cmd::Item2Del, "mnuItem2Del", QStringLiteral("删除明细(&D)"), QStringLiteral("Shift+Del"), 0, false, false},
    }};
    return table;
}

// Indexes by enum value, which is only correct while the table rows follow the Cmd order.
const CommandInfo& commandInfo(Cmd c) { return commandTable()[size_t(c)]; }

std::optional<Cmd> commandForMessage(int message)
{
    // Linear scan. Entries with message 0 are skipped, so commandForMessage(0) and any unknown
    // number give nullopt.
    for (const CommandInfo& i : commandTable())
        if (i.message != 0 && i.message == message)
            return i.id;
    return std::nullopt;
}

SetState stateOf(const RowSet* set)
{
    SetState s;
    // A null or inactive set keeps the defaults: inactive, with atBeginning and atEnd true. That
    // leaves every rule depending on this set off, Prior and Next included.
    if (!set || !set->isActive())
        return s;
    s.active = true;
    s.readOnly = set->isReadOnly();
    s.notEmpty = !set->isEmpty();
    s.pending = set->hasPendingChanges();
    s.atBeginning = set->atBeginning();
    s.atEnd = set->atEnd();
    return s;
}

CommandStates computeCommands(const RecordView& v)
{
    CommandStates out;
    const SetState& m = v.master;
    // Short aliases for the master set's active, readOnly, notEmpty and pending flags, used by the
    // rules below.
    const bool A = m.active, R = m.readOnly, N = m.notEmpty, M = m.pending;
    auto set = [&](Cmd c, bool on) { out.enabled[size_t(c)] = on; };

    set(Cmd::New, A && !R);
    set(Cmd::Save, A && !R && N && M);
    set(Cmd::Delete, A && !R && N && !(v.isBill && v.audited));
    set(Cmd::Undo, A && !R && N && M);
    set(Cmd::Modify, A && !R && N);
    set(Cmd::First, A && N);
    set(Cmd::Prior, A && !m.atBeginning);
    set(Cmd::Next, A && !m.atEnd);
    set(Cmd::Last, A && N);
    set(Cmd::Audit, A && N);
    set(Cmd::Cancel, A && N && !M);
    set(Cmd::Refresh, A);
    set(Cmd::Find, A);
    set(Cmd::Custom, A);
    set(Cmd::Excel, A && N);
    set(Cmd::Preview, A && N);
    set(Cmd::Print, A && N);
    set(Cmd::Close, true);

    // The item commands follow Delete, so a read-only master or an audited bill also blocks item
    // editing. This is read before the hiding loop, so a window that hides Delete keeps its item
    // commands enabled.
    const bool del = out.isEnabled(Cmd::Delete);
    set(Cmd::ItemNew, v.item1.active && del && !v.item1.readOnly);
    set(Cmd::ItemDel, v.item1.active && del && !v.item1.readOnly && v.item1.notEmpty);
    set(Cmd::Item2New, v.item2.active && del && !v.item2.readOnly);
    set(Cmd::Item2Del, v.item2.active && del && !v.item2.readOnly && v.item2.notEmpty);

    // Every command starts visible. Only a hideable command named in v.hidden is both hidden and
    // disabled, whatever the rules above gave it.
    for (const CommandInfo& i : commandTable()) {
        const size_t k = size_t(i.id);
        out.visible[k] = true;
        if (i.hideable && v.hidden.contains(i.id)) {
            out.enabled[k] = false;
            out.visible[k] = false;
        }
    }
    // The caption switches only for bill windows; a non-bill view with audited set still gets
    // kAuditCaption.
    out.auditCaption = v.isBill && v.audited ? kUnauditCaption : kAuditCaption;
    return out;
}
