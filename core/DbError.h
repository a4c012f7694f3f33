#pragma once
#include <QString>
#include <stdexcept>

// A failed database statement or a refused operation. Carries the text to show the user
// (the system's own message where there is one) and, separately, the engine's detail.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& detail = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail) {}
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// A rule of the system refused the operation; message() is the text for the user.
class BusinessError : public DbError {
public:
    explicit BusinessError(const QString& message, const QString& caption = QStringLiteral("提示"))
        : DbError(message), m_caption(caption) {}
    QString caption() const { return m_caption; }

private:
    QString m_caption;
};
