#pragma once
// How the rest of the programs reach the master-data windows: the commands' windows, the new
// buttons of the bills' lookup boxes, and the drug finder's "新增" and "更改".

#include <QString>
#include <QWidget>
#include <optional>

class RowSet;

// The back office: registers the nine commands' windows and the dialogs below.
void registerMasterDataWindows();
// Both programs: the new-record dialogs of the lookup boxes and the drug finder's buttons. The
// counter's copy of the drug dialog has no dosage form.
void registerMasterDataDialogs(bool counterCopy = false);

// A new drug in its dialog (right 12); its number when it was saved.
std::optional<QString> NewPdtDialog(QWidget* parent, bool counterCopy = false);
// The drug with this number in its dialog (right 12, refused with its message); the saved drug's
// number (it may have been renamed), or nothing when the drug is not there or nothing was saved.
std::optional<QString> EditPdtDialog(QWidget* parent, const QString& pdtNo, bool counterCopy = false);
// The drug named in the target column in its dialog (right 12); when saved, the target column
// gets the drug's number (it may have been renamed). False when nothing was saved.
bool EditPdt(RowSet& target, const QString& column, QWidget* parent = nullptr, bool counterCopy = false);
// A new drug for the target column (right 12); true when one was saved and put there.
bool NewPdt(RowSet& target, const QString& column, QWidget* parent = nullptr, bool counterCopy = false);
