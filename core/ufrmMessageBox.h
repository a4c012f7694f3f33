#pragma once
// Shows the system's messages as message boxes owned by the active window.

#include "core/MessageSink.h"
#include "core/Question.h"

class BoxSink : public MessageSink {
public:
    void show(const QString& text, const QString& caption, MsgIcon icon) override;
    bool ask(const QString& text, const QString& caption, bool defaultNo) override;
};

// The three-way question as a message box with the system's buttons 是(Y), 否(N), 取消 (Esc
// cancels), owned by the active window; the handler the editing windows install.
Answer AskBoxYesNoCancel(const QString& text, const QString& caption, Answer preselected);
