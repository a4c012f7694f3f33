#include "core/Question.h"

#include "core/MessageSink.h"

namespace {
QuestionHandler& handler()
{
    static QuestionHandler h;
    return h;
}
} // namespace

void setQuestionHandler(QuestionHandler h) { handler() = std::move(h); }
bool hasQuestionHandler() { return bool(handler()); }

Answer AskYesNoCancel(const QString& text, const QString& caption, Answer preselected)
{
    if (handler())
        return handler()(text, caption, preselected);
    // No window to ask in: say it where messages go, and take the preselected answer.
    messageSink()->show(text, caption, MsgIcon::Question);
    return preselected;
}

ScopedQuestionHandler::ScopedQuestionHandler(QuestionHandler h) : m_prev(handler()) { handler() = std::move(h); }
ScopedQuestionHandler::~ScopedQuestionHandler() { handler() = std::move(m_prev); }
