#pragma once
// Bound controls the clinic windows need beyond the framework's: a text column chosen from a
// short list of texts (the sex, "男"/"女") and a text of several lines (symptoms, diagnosis, the
// formatted page of a medical record).

#include "framework/ui_DBControls.h"

#include <QComboBox>
#include <QTextEdit>

class TTextChoiceBox : public QComboBox, public BoundControl {
    Q_OBJECT
public:
    TTextChoiceBox(RowSet* set, const QString& column, const QStringList& texts, QWidget* parent = nullptr);
    bool commit() override;
    void refresh() override;
    void setForcedReadOnly(bool ro) override;

private:
    FieldLink* m_link;
};

// Plain: the column holds the typed text; rich: the page's formatted text as HTML.
class TZtDBMemo : public QTextEdit, public BoundControl {
    Q_OBJECT
public:
    TZtDBMemo(RowSet* set, const QString& column, bool rich, QWidget* parent = nullptr);
    bool commit() override;
    void refresh() override;
    void setForcedReadOnly(bool ro) override;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    FieldLink* m_link;
    bool m_rich;
    bool m_typed = false;
};
