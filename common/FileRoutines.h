// Files, folders and paths on Linux: existence, case-blind look-up, splitting names, copying,
// reading whole files, running programs and permission texts.
//
// Narrow paths are UTF-8. The OdString forms take a name in any of the program's forms (escaped
// or not) and reach the file system with its decoded UTF-8 name.
#pragma once

#include <string>
#include <vector>

#include "kit/kernel/OdString.h"

// True when stat succeeds (a folder counts). With verbose set, one line on standard output:
// FileName "<path>" does not exist / is a directory / is a file.
bool fileExists(const std::string& path, bool verbose = false);
bool fileExists(const char* path, bool verbose = false);
bool fileExists(const OdString& path);
bool IsDirectory(const std::string& path);
bool IsFile(const std::string& path);
// Whether a file, with every link on its way followed, lies inside one of the folders (each
// resolved the same way). False for a file that does not exist.
bool IsInsideFolders(const std::string& path, const std::vector<std::string>& folders);
bool StatFile(const std::string& path, int& error);
bool IsDirectoryErr(const std::string& path, int& error);
bool DirectoryExists(std::string path);
long long GetFileSize(const std::string& path);
long long GetFileSize(int descriptor);

// Case-blind look-ups (drawings name their files without regard to case).
bool FindFileNoCase(const std::string& path, std::string& found);
bool FindDirectoryNoCase(const std::string& parent, const std::string& name, std::string& found);
bool ResolveDirectoryCase(std::string& path);

// Folder (with its trailing separator), name and extension (without the dot); true when the
// name has an extension. The backslash of a character escape is never a separator.
bool SplitPath(const OdString& path, OdString& folder, OdString& name, OdString& extension);
bool SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& extension);
// From the last "." to the end, dot included, lower-cased; empty without a dot.
std::string GetLowerExtension(const std::string& name);

// Copies the whole file; true when the destination was written completely. A missing source
// writes nothing; a failed write leaves no destination behind.
bool copyFile(const std::string& source, const std::string& destination, bool binary);
bool MoveFile(const std::string& source, const std::string& destination);
bool MoveFile(const OdString& source, const OdString& destination);

// Removes a half-written output file. Only a regular file is removed: a device or a pipe
// named as output (/dev/stdout, a FIFO) stays.
void RemovePartialFile(const std::string& path);
// Whether a finished file may be renamed into place at the path: nothing is there yet, or a
// regular file (not a link, a device or a pipe, which are written through instead).
bool CanReplaceByRename(const std::string& path);

// The whole file followed by one zero byte; the result is the file size, 0 when the file cannot
// be opened (the text then stays as it was).
long long ReadWholeFile(const std::string& path, std::string& text);
long long ReadWholeFile(const OdString& path, std::string& text);

// Runs a program found through the search path with the given argument vector (no shell, so no
// argument can change the command) and returns its standard output. When the program cannot be
// started, "Unable to run command" is printed with the reason and the result is empty.
std::string RunCommand(const std::vector<std::string>& arguments);
// Runs a program and waits for it: its exit status, or -1 when it could not be started (with
// the same message). Its standard input is empty; its output goes where the program's goes.
int RunProgram(const std::vector<std::string>& arguments);

// Nine characters rwx for owner, group and others ("-" for a missing right), or the system's
// error text when the path cannot be examined.
std::string GetPermissionText(const std::string& path);
// The output of "whoami" (its line end included); without that program, the name from the user
// data base in the same form.
std::string GetCurrentUser();
