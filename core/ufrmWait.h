#pragma once
// The wait window long operations show while they work.

#include <QDialog>

class QTimer;

class TfrmWait : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWait(QWidget* parent = nullptr);
    bool animating() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void start();
    void stop();

    QTimer* m_timer;
    int m_step = 0;
    bool m_cursor = false;
};

// Shows the shared wait window (or a fresh one) for the life of a scope and repaints it at once.
class WaitScope {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    TfrmWait* m_wait = nullptr;
    bool m_own = false;
};

inline const QString kWaitText = QStringLiteral("正在处理数据，请稍候 ...");
