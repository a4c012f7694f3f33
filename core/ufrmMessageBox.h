#pragma once
// Shows the system's messages as message boxes owned by the active window.

#include "core/MessageSink.h"

class BoxSink : public MessageSink {
public:
    void show(const QString& text, const QString& caption, MsgIcon icon) override;
    bool ask(const QString& text, const QString& caption, bool defaultNo) override;
};
