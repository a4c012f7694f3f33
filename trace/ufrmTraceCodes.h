#pragma once
// TfrmTraceCodes: the trace codes of one bill row. The scanner types a code and Enter: it is
// checked (twenty digits, not listed already, no more codes than the row's packages) and added;
// Delete removes the selected code; Ctrl+Enter (or 确定) takes the list. An approved bill's row is
// shown read-only.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmTraceCodes : public QDialog {
    Q_OBJECT
public:
    // packages: how many codes the row can take at most.
    TfrmTraceCodes(const QString& drugText, const QStringList& codes, double packages, bool readOnly, QWidget* parent = nullptr);

    QStringList codes() const;
    QLineEdit* edtCode = nullptr;
    QListWidget* lstCodes = nullptr;

    // Adds a scanned code after the checks; the refusal is shown and false returned.
    bool addCode(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCount();

    double m_packages = 0;
    QLabel* m_count = nullptr;
};
