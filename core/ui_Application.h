#pragma once
// The application object of the windowed programs: the event loop's boundary. An exception that
// leaves an event handler (a key, a click, a timer) is shown as the system's message and its
// cause (the detail goes to the log file) and the program goes on; none ends the program.

#include <QApplication>

class TMediApplication : public QApplication {
public:
    TMediApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    bool m_showing = false;
};
