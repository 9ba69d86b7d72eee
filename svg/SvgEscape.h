// Escaping of everything the SVG writer puts into its documents: attribute values, element
// text, link addresses, JSON inside metadata texts, the content of XML comments, and the names
// of per-layer files.
//
// Narrow texts are UTF-8; a byte that does not start a valid UTF-8 sequence is read as the
// Latin-1 character of that byte, so whatever reaches a document is valid UTF-8. Characters
// that XML does not allow become "_".
#pragma once

#include <string>

#include "kit/kernel/OdString.h"

// Resolves the references XML knows (&amp; &lt; &gt; &quot; &apos; &#N; &#xH;); anything that
// is not a complete reference stays as it is. A reference to a character XML does not allow
// becomes "_".
std::string XmlDecodeReferences(const std::string& text);

// The value escaped for an attribute (& < > " ' as references; tab, line feed and carriage
// return as character references). The text is taken literally: nothing is decoded.
std::string XmlEscapeAttr(const std::string& text);
// The value for an attribute, where a text that was already escaped stays escaped once:
// references are resolved first, then the result is escaped.
std::string XmlAttr(const std::string& text);
// A CSS font-family value from a comma-separated list of font names. A name that is not a plain
// sequence of words (letters, digits, blanks, "-" and "_", not starting with a digit) is quoted,
// its quotes, backslashes and control characters escaped, so that a font name from a drawing
// can never end the declaration or start another.
std::string CssFontFamilies(const std::string& list);
// The same for element text (& < > escaped; quotes stay).
std::string XmlText(const std::string& text);
// Element text taken literally: & < > escaped, nothing decoded.
std::string XmlEscapeText(const std::string& text);
// An attribute value in which the references already present are kept as they are written.
std::string XmlAttrKeepReferences(const std::string& text);

// Whether a link may go into href or xlink:href: http, https and mailto addresses and relative
// addresses (no scheme). The link is taken as the browser reads it (references resolved).
bool IsAcceptedLink(const std::string& decodedLink);
// The attribute text of a link, or empty with accepted false when the link is not accepted
// (reported in verbose mode). An empty link gives empty text and accepted true.
std::string LinkAttr(const std::string& link, bool& accepted);

// The content of a JSON string (without the quotes): " \ and control characters escaped.
std::string JsonEscape(const std::string& utf8);

// Text safe inside an XML comment: a "-" that would follow another "-" or end the text is
// written "&#x002D;", so "--" never occurs and the comment cannot end early.
std::string CommentSafe(const std::string& text);

// "\uXXXX" and "\U+XXXX" escapes (four hexadecimal digits) turned into their characters.
OdString ResolveUnicodeEscapes(const OdString& text);

// A name of metadata JSON: escapes resolved, JSON-escaped, characters outside ASCII as "\u"
// escapes, then escaped for element text.
std::string MetadataJsonText(const OdString& name);

// A layer name made fit to be part of a file name in the output folder: "/", "\" and NUL
// become "_", and so does every leading ".". An empty name becomes "_".
OdString SafeFileNamePart(const OdString& name);

// The characters XML allows.
inline bool IsXmlChar(unsigned int c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, unsigned int code);
// Reads the code point at pos of a narrow text (advancing pos); invalid UTF-8 gives the byte.
unsigned int NextCodePoint(const std::string& text, std::size_t& pos);
