// Helpers of the data-mining JSON reports: string values escaped as JSON and written as UTF-8,
// numbers in the stream's default form, report names made from the run's file names, and
// reports written whole or not at all.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "kit/kernel/OdString.h"

// Text as the body of a JSON string: quotes, backslashes and control characters escaped;
// bytes that are no UTF-8 are taken as Latin-1 characters.
std::string EscapeJsonText(const std::string& utf8);
// A quoted JSON string of UTF-8 text or of a kit string.
std::string JsonString(const std::string& utf8);
std::string JsonString(const OdString& text);
// A number as the standard stream writes it (at most six significant digits).
std::string JsonNumber(double value);

// The name with its final extension (the part after the last "." of the file name) replaced by
// the replacement (which brings its own "."), or with the replacement appended when it has none.
OdString ReplaceFinalExtension(const OdString& name, const OdString& replacement);
// The final extension of a name without its ".", empty when there is none.
OdString FinalExtension(const OdString& name);

// Writes the report under a temporary name beside it and renames it into place. On failure the
// message "Unable to write report" with the name, no file, and false.
bool WriteReportFile(const OdString& name, const std::string& text);
// The same for a report written piece by piece into the stream (a large report is never held in
// memory whole).
bool WriteReportFile(const OdString& name, const std::function<void(std::ostream&)>& write);
