// File-name routines of the conversion engine.
#pragma once

#include <string>

#include "kit/kernel/OdString.h"

// The position of the "." that starts the extension of the name's last path component, or -1
// when that component has none (a leading "." starts no extension: ".hidden" has none).
int ExtensionDot(const OdString& name);
// The name without the extension of its last path component.
OdString CutExtension(const OdString& name);
// The extension of the last path component from its "." on ("" when none).
OdString ExtensionOf(const OdString& name);

// A view or layout name in its escaped text form: characters outside 32..127 become "\u" and
// four upper-case hexadecimal digits.
OdString ViewNameEscape(const OdString& name);

// The operating-system form (UTF-8, escapes resolved) of a kit file name.
std::string SystemFileName(const OdString& name);
// Whether two names are the same file: the same device and inode when both exist, otherwise the
// same absolute path with "." and ".." resolved and links followed as far as they exist.
bool SameFile(const std::string& a, const std::string& b);

// A writable scratch folder of this process below the system's temporary folder; empty when
// none can be made. The caller removes it.
std::string MakePrivateFolder();
