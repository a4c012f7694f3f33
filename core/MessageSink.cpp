/*
 * Sends ShowMsg and AskYesNo to one process-wide sink pointer, and uses the static StderrSink
 * whenever that pointer is null. ScopedMessageSink saves the pointer it replaces, so nested scopes
 * have to end in reverse order.
 */
#include "core/MessageSink.h"

#include <cstdio>

namespace {
StderrSink g_stderr;
MessageSink* g_sink = nullptr;
}

void StderrSink::show(const QString& text, const QString& caption, MsgIcon)
{
    // With caption "提示" and text "x" this prints "提示: x"; with an empty caption it prints the text
    // alone.
    const QByteArray s = (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", s.constData());
}

bool StderrSink::ask(const QString& text, const QString& caption, bool defaultNo)
{
    show(text, caption, MsgIcon::Question);
    // Nobody can answer here, so the answer is Yes unless defaultNo is set.
    return !defaultNo;
}

void RecordingSink::show(const QString& text, const QString& caption, MsgIcon icon)
{
    entries.append({text, caption, icon, false});
}

bool RecordingSink::ask(const QString& text, const QString& caption, bool defaultNo)
{
    entries.append({text, caption, MsgIcon::Question, true});
    // Queued answers are used from the front; once the queue is empty, the default applies.
    if (!answers.isEmpty())
        return answers.takeFirst();
    return !defaultNo;
}

QStringList RecordingSink::texts() const
{
    QStringList out;
    for (const auto& e : entries)
        out << e.text;
    return out;
}

void setMessageSink(MessageSink* sink) { g_sink = sink; }
MessageSink* messageSink() { return g_sink ? g_sink : &g_stderr; }

ScopedMessageSink::ScopedMessageSink(MessageSink* sink) : m_prev(g_sink) { g_sink = sink; }
ScopedMessageSink::~ScopedMessageSink() { g_sink = m_prev; }

void ShowMsg(const QString& text, const QString& caption, MsgIcon icon) { messageSink()->show(text, caption, icon); }
bool AskYesNo(const QString& text, const QString& caption, bool defaultNo)
{
    return messageSink()->ask(text, caption, defaultNo);
}
