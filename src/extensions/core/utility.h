#pragma once
// The small file, folder and process routines the extensions share. Paths
// use "/"; a relative path is always taken below a folder the caller names
// (the program folder unless said otherwise), never below the process's
// current folder, and no routine here changes the current folder except
// blnSetCurrentFolder, which nothing of the extensions calls.

#include <QMap>
#include <QString>
#include <QStringList>

// The program folder with its trailing "/" (element 0 of g_arrPath; the
// program home before the environment is read).
QString strProgramFolder();

// path itself when it is absolute (QDir::isAbsolutePath), else base with a
// "/" and path; "" for an empty path. base "" means the program folder.
QString strResolvePath(const QString &path, const QString &base = {});

// Makes folder the process's current folder; true when it did.
bool blnSetCurrentFolder(const QString &folder);

// The path up to and including its last "/", or "" when it has none.
QString strParentFolder(const QString &path);

// The path with one trailing "/" added (add) or one removed (!add); "" stays "".
QString strTrailingBackslash(const QString &path, bool add);

// Deletes the file (a relative path below the program folder); every
// failure is ignored.
void subDeleteFile(const QString &path);

// Makes every level of the folder path that is missing (a relative path
// below the program folder). 0 when the whole path is a folder afterwards;
// -1 for an empty path, a level that is a file or a level that cannot be
// made. The levels made before a failure stay.
int intCreateFolderPath(const QString &path);

// True when ":" occurs anywhere in the text. The extensions' own test for
// an absolute path is QDir::isAbsolutePath.
bool blnHasDriveColon(const QString &text);

// Deletes the folder with everything in it; force also takes what is
// read-only (without it a read-only file or folder anywhere refuses the
// whole delete before anything goes). Refused (false, nothing touched): an
// empty path, the file-system root, the program folder or a folder holding
// it, and any folder that is not strictly inside root (symbolic links
// resolved). A relative folder lies below the program folder. False also
// when the folder is missing or something could not be deleted.
bool blnDeleteFolder(const QString &folder, bool force, const QString &root);

// Starts program with the arguments, no shell between, and waits until it
// has ended (no time-out, as the updater hand-off needs). A relative
// program path with a "/" lies below the program folder; a bare name is
// looked up on PATH. The child writes to this process's output. 0 when it
// was started and has ended; -1 when it could not be started, with the
// reason in *errorText. showStyle is the caller's window style, which has no
// meaning here. The environment's entries are added to the child's
// environment only (how a secret reaches a child: never on its command line).
int intShellAndWait(const QString &program, const QStringList &arguments, int showStyle = 1,
                    QString *errorText = nullptr,
                    const QMap<QString, QString> &environment = {});
