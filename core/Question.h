#pragma once
// A question with three answers (Yes, No, Cancel), asked before unsaved changes are lost.
// Like ShowMsg it goes through a replaceable handler: the programs show a message box, tests
// answer from a queue. Without a handler the preselected answer is taken.

#include <QString>
#include <functional>

enum class Answer { Yes, No, Cancel };

using QuestionHandler = std::function<Answer(const QString& text, const QString& caption, Answer preselected)>;

void setQuestionHandler(QuestionHandler handler);   // an empty handler restores the default
bool hasQuestionHandler();
Answer AskYesNoCancel(const QString& text, const QString& caption, Answer preselected);

// Sets a handler for the life of a scope and restores the previous one.
class ScopedQuestionHandler {
public:
    explicit ScopedQuestionHandler(QuestionHandler handler);
    ~ScopedQuestionHandler();

private:
    QuestionHandler m_prev;
};
