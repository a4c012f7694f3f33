#pragma once
// Who may read the data files. dat.db, inf.db, tmp.db, their -wal/-shm/-journal files, the log
// file and the backups hold operators' password hashes, patients' names and prescriptions, so
// nobody but their owner reads them, whatever the umask of the program that made them:
//
// - A folder is group-shared when it grants its group write access and others none (e.g. chgrp
//   pharmacy DIR; chmod 2770 DIR): that is how several system accounts of one group work on one
//   data folder. A folder anyone may write to is not shared.
// - Everything the system creates gets the owner's read and write (folders also search), plus
//   the group's when the folder it is created in is group-shared; never any access for others.
// - At start-up the data folder, the data files, the log, the backups in the data folder and its
//   backup/ folder lose every access for others; the group's access is taken away too, unless the
//   data folder is group-shared, where whatever the group was given is kept as set up.
//
// Start-up only takes access away, never gives it (setgid and the owner's bits are kept, so a file
// made read-only stays read-only); a file or folder the program's user does not own is left alone.

#include <QString>

namespace filemodes {

// Whether the folder grants its group write access and others no write access.
bool groupShared(const QString& folder);

// Creates the file empty, with the mode above, when it does not exist yet; an existing file is
// left as it is. SQLite gives a new database's -wal and -shm files the database file's mode, so
// creating the database file this way before SQLite opens it covers them too.
void createPrivateFile(const QString& path);
// Creates the folder (and its missing parents) like mkpath, the last one with the mode above.
bool makePrivateFolder(const QString& path);

// Narrows an existing file or folder as start-up does: no access for others; the group's kept only
// when shared.
void narrow(const QString& path, bool shared);

// The start-up pass over the data folder. The folder itself is left alone when it is the folder
// of the program (other accounts may need to run the program from it); its files are narrowed.
void narrowDataFolder(const QString& dataDir, const QString& programDir);

} // namespace filemodes
