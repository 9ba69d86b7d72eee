// Conversions between the kit's wide strings and narrow text, and the escape forms of names.
//
// Escape forms of one character (always four hexadecimal digits): "\u" (names in messages, logs,
// parameters), "\U+" (read as "\u"), "_u" (names of files the program writes) and "&#x" + ";"
// (text in SVG). Escaped names are for messages and logs: every call that reaches the file
// system uses the decoded UTF-8 name (DecodeToUtf8).
#pragma once

#include <string>

#include "kit/kernel/OdString.h"

// Each character outside 32..127 (32..255 when extended) becomes prefix, four upper-case hex
// digits and the suffix. A character above U+FFFF is written as its UTF-16 surrogate pair, two
// escapes that DecodeUnicodeEscapes joins again. With the prefix "&#x", "\U"/"\u" escapes that
// were already in the text are rewritten into the reference form.
std::string ToAsciiString(const OdString& text, const OdString& prefix, const OdString& suffix, bool extended = false);
// Whether every character is one ToAsciiString writes as itself without extended (32..127): such
// a text's ASCII form read back character by character is the text again.
inline bool IsPlainAscii(const std::wstring& text) {
  for (const wchar_t c : text)
    if (c < 32 || c > 127) return false;
  return true;
}

// Resolves "\u" and "\U+" escapes. Without escapes the text is decoded as UTF-8 (wide text is
// first taken byte by byte).
OdString DecodeUnicodeEscapes(const std::string& text);
OdString DecodeUnicodeEscapes(OdString text);

// The name as UTF-8 bytes for the operating system: the escapes resolved, and a name whose
// characters are the bytes of UTF-8 text (the kit's byte-preserving form) kept as those bytes.
std::string DecodeToUtf8(OdString name);
// DecodeToUtf8, then the name replaced by those bytes read back through the default conversion.
void DecodeInPlace(OdString& name);

// ToAsciiString(text, "\u", "").
std::string ToStdString(OdString text);
std::string ToStdString2(OdString text);

// UTF-8 encoding of 32-bit text; a value above U+10FFFF (or negative) becomes "?".
void WideToUtf8(std::string& out, const std::wstring& text);
std::string WideToUtf8(const std::wstring& text);

// ASCII copied; 0xC2 x -> x; 0xC3 x -> x + 0x40; every other byte of 0x80 or more dropped.
std::string Utf8ToLatin1(const std::string& text);
// Rewrites high bytes as 0xC2/0xC3 pairs (see the printing of each rewrite on standard output).
std::string NormalizeHighBytes(const std::string& text);
// The text decoded as UTF-8, up to its first zero character.
OdString Utf8ToOdString(const std::string& text);

// Accented Latin letters (as the bytes-as-characters form of UTF-8) replaced by plain letters.
bool RemoveAccents(OdString& text);
// The same on single Latin-1 bytes.
bool RemoveAccents(std::string& text);

// Cuts the text before its first "<"; true when something was cut.
bool stripScript(OdString& text);

// UTF-8 of the text, each byte of 0x80 or more as prefix + two lower-case hex digits.
std::string EscapeUtf8Bytes(OdString text, OdString prefix);
// "00" and two hex digits per byte, upper case.
std::string ToUtf16Hex(const std::string& text);
// The kit's default wide-to-narrow conversion.
std::string WideToAnsi(const std::wstring& text);
// Letters, digits and "-_.~" kept; every other byte as "%XX".
std::string UrlEncode(const std::string& text);
// True when a character is 256 or more, or when the drawing's code page is a wide one.
bool HasWideChars(const OdString& text);

// Set by the engine when the drawing's code page is one of the multi-byte code pages.
extern bool DrawingCodePageIsWide;
