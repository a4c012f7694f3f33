// Which commands an editing window enables in which state of its record.

#include "framework/Commands.h"
#include "tests/framework/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Builds an active SetState whose defaults describe a clean, writable set standing at both its
// first and its last record, so a case overrides only the flags it tests.
SetState set(bool notEmpty, bool pending = false, bool atBegin = true, bool atEnd = true, bool ro = false)
{
    SetState s;
    s.active = true;
    s.notEmpty = notEmpty;
    s.pending = pending;
    s.atBeginning = atBegin;
    s.atEnd = atEnd;
    s.readOnly = ro;
    return s;
}

// Turns the enabled array, indexed by each command's integer value from 0 to kCmdCount-1, into a
// set, so a case compares whole sets and a failure lists exactly which commands differ.
QSet<Cmd> enabledOf(const CommandStates& s)
{
    QSet<Cmd> out;
    for (int i = 0; i < kCmdCount; ++i)
        if (s.enabled[size_t(i)])
            out.insert(Cmd(i));
    return out;
}

} // namespace

TEST(CommandStates, TableOfRecordStates)
{
    using C = Cmd;
    // The commands enabled for a clean, writable, non-empty record: Save and Undo are absent
    // because nothing is pending, and Prior and Next are added per case from the position flags.
    const QSet<Cmd> browseAll = {C::New, C::Delete, C::Modify, C::First, C::Last, C::Audit, C::Cancel, C::Refresh,
                                 C::Find, C::Custom, C::Excel, C::Preview, C::Print, C::Close};
    struct Case {
        const char* name;
        RecordView view;
        QSet<Cmd> expected;
    };
    // Builds a bill view from a master and a first item grid; the item grid's state decides
    // ItemNew and ItemDel, and audited matters only because isBill is set.
    auto bill = [](SetState m, SetState items, bool audited) {
        RecordView v;
        v.master = m;
        v.item1 = items;
        v.isBill = true;
        v.audited = audited;
        return v;
    };
    // Each case lists the full set of enabled commands. A read-only list loses New, Delete and
    // Modify but keeps browsing and output; an approved bill loses only Delete; a read-only item
    // grid loses both item commands.
    const Case cases[] = {
        {"nothing open", RecordView{}, {C::Close}},
        {"no records", RecordView{set(false), {}, {}, false, false, {}}, {C::New, C::Refresh, C::Find, C::Custom, C::Close}},
        {"new unsaved record",
         RecordView{set(true, true), {}, {}, false, false, {}},
         {C::New, C::Save, C::Delete, C::Undo, C::Modify, C::First, C::Last, C::Audit, C::Refresh, C::Find, C::Custom,
          C::Excel, C::Preview, C::Print, C::Close}},
        {"clean record in the middle", RecordView{set(true, false, false, false), {}, {}, false, false, {}},
         browseAll + QSet<Cmd>{C::Prior, C::Next}},
        {"clean first of several", RecordView{set(true, false, true, false), {}, {}, false, false, {}},
         browseAll + QSet<Cmd>{C::Next}},
        {"read-only list",
         RecordView{set(true, false, true, true, true), {}, {}, false, false, {}},
         {C::First, C::Last, C::Audit, C::Cancel, C::Refresh, C::Find, C::Custom, C::Excel, C::Preview, C::Print, C::Close}},
        {"bill with rows", bill(set(true), set(true), false), browseAll + QSet<Cmd>{C::ItemNew, C::ItemDel}},
        {"bill without rows", bill(set(true), set(false), false), browseAll + QSet<Cmd>{C::ItemNew}},
        {"approved bill", bill(set(true), set(true), true), browseAll - QSet<Cmd>{C::Delete}},
        {"bill with read-only grid", bill(set(true), set(true, false, true, true, true), false), browseAll},
    };
    // SCOPED_TRACE labels any failing comparison with the case name, so one loop can cover every
    // row of the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandStates s = computeCommands(c.view);
        EXPECT_EQ(enabledOf(s), c.expected);
    }
}

TEST(CommandStates, HiddenCommandsAndTheAuditCaption)
{
    RecordView v;
    v.master = set(true);
    v.item1 = set(true);
    v.isBill = true;
    // Close and ItemNew stay visible and enabled even though they are listed here; the other three
    // lose both visibility and enablement.
    v.hidden = {Cmd::Modify, Cmd::Cancel, Cmd::Excel, Cmd::Close, Cmd::ItemNew};   // the last two cannot be hidden
    CommandStates s = computeCommands(v);
    for (Cmd c : {Cmd::Modify, Cmd::Cancel, Cmd::Excel}) {
        EXPECT_FALSE(s.isVisible(c));
        EXPECT_FALSE(s.isEnabled(c));
    }
    EXPECT_TRUE(s.isVisible(Cmd::Close) && s.isEnabled(Cmd::Close));
    EXPECT_TRUE(s.isVisible(Cmd::ItemNew) && s.isEnabled(Cmd::ItemNew));
    // The caption reads "反审" only for an audited bill; setting audited on a view that is not a
    // bill leaves "审核".
    EXPECT_EQ(s.auditCaption, "审核");
    v.audited = true;
    EXPECT_EQ(computeCommands(v).auditCaption, "反审");
    v.isBill = false;   // only bills know approval
    EXPECT_EQ(computeCommands(v).auditCaption, "审核");
}

TEST(CommandStates, MessagesNameTheirCommands)
{
    EXPECT_EQ(commandForMessage(0x040B), Cmd::New);
    EXPECT_EQ(commandForMessage(0x040D), Cmd::Delete);
    EXPECT_EQ(commandForMessage(0x0420), Cmd::Find);
    EXPECT_EQ(commandForMessage(0x0429), Cmd::Audit);
    EXPECT_EQ(commandForMessage(0x042B), Cmd::Close);
    // A message outside the mapping gives an empty optional rather than some default command.
    EXPECT_FALSE(commandForMessage(0x0410).has_value());
    EXPECT_EQ(commandInfo(Cmd::ItemNew).shortcut, "Shift+Ins");
    EXPECT_EQ(commandInfo(Cmd::Delete).shortcut, "Ctrl+Del");
}
