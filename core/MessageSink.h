#pragma once
// Every message the system shows goes through one sink. The windows install a sink that shows
// message boxes owned by the main window; medictl prints to stderr; tests record.

#include <QString>
#include <QStringList>
#include <functional>

enum class MsgIcon { None, Information, Warning, Error, Question };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(const QString& text, const QString& caption, MsgIcon icon) = 0;
    // A Yes/No question; true for Yes. defaultNo preselects No.
    virtual bool ask(const QString& text, const QString& caption, bool defaultNo) = 0;
};

// Prints "caption: text" to stderr and answers every question with its default.
class StderrSink : public MessageSink {
public:
    void show(const QString& text, const QString& caption, MsgIcon icon) override;
    bool ask(const QString& text, const QString& caption, bool defaultNo) override;
};

// Keeps what was shown; answers questions from a queue (then with the default).
class RecordingSink : public MessageSink {
public:
    struct Entry {
        QString text;
        QString caption;
        MsgIcon icon;
        bool question;
    };
    void show(const QString& text, const QString& caption, MsgIcon icon) override;
    bool ask(const QString& text, const QString& caption, bool defaultNo) override;
    QList<Entry> entries;
    QList<bool> answers;
    QStringList texts() const;
    void clear() { entries.clear(); }
};

void setMessageSink(MessageSink* sink);   // nullptr restores the stderr sink
MessageSink* messageSink();

// Sets a sink for the life of a scope and restores the previous one.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink* sink);
    ~ScopedMessageSink();

private:
    MessageSink* m_prev;
};

// A plain OK box: text and caption.
void ShowMsg(const QString& text, const QString& caption = QStringLiteral("提示"), MsgIcon icon = MsgIcon::None);
bool AskYesNo(const QString& text, const QString& caption, bool defaultNo = true);

// The message of a missing right, everywhere.
inline const QString kNoRightMsg = QStringLiteral("您没有执行该功能的权限,请与管理员联系!");
inline const QString kNoRightCaption = QStringLiteral("警告");
