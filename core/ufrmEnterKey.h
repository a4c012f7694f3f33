#pragma once
// Enter in an edit field moves the focus to the next field, as the data-entry staff expect.

class QWidget;

// Installs the behaviour on every line edit, combo box and spin box inside form (now present).
void EnterMovesFocus(QWidget* form);
