#pragma once
// TfrmTraceExport: the day's sold trace codes as a CSV file for the medical insurance platform's
// upload (the user sends the file; nothing goes over the network from here).

#include <QDialog>
#include <QSqlDatabase>

class QDateEdit;
class QLineEdit;

class TfrmTraceExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTraceExport(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    QDateEdit* dtpDay = nullptr;
    QLineEdit* edtFile = nullptr;

    // Writes the file; shows how many codes it holds, or why it failed.
    bool exportFile();

private:
    QSqlDatabase m_db;
};
