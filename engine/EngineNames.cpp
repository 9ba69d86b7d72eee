/*
 * Handles kit file names as text and as files on disk. Cutting and extracting an extension both
 * rest on ExtensionDot, so the two results joined give the name back. SameFile and
 * MakePrivateFolder consult the file system; the rest only transform strings.
 */
#include "engine/EngineNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/TextConversions.h"

namespace {

// Gives -1 without a separator, so the caller's added one yields 0, the start of the name.
int LastSeparator(const OdString& name) {
  const int slash = name.reverseFind(L'/');
  const int backslash = name.reverseFind(L'\\');
  return slash > backslash ? slash : backslash;
}

}  // namespace

int ExtensionDot(const OdString& name) {
  const int start = LastSeparator(name) + 1;
  const int dot = name.reverseFind(L'.');
  // In "a.b/c" the last dot is at 1 but the component starts at 4, so the folder's dot is ignored.
  return dot > start ? dot : -1;
}

OdString CutExtension(const OdString& name) {
  const int dot = ExtensionDot(name);
  return dot < 0 ? name : name.left(dot);
}

OdString ExtensionOf(const OdString& name) {
  const int dot = ExtensionDot(name);
  return dot < 0 ? OdString() : name.mid(dot);
}

OdString ViewNameEscape(const OdString& name) {
  return OdString(ToAsciiString(name, OdString(L"\\u"), OdString()).c_str());
}

std::string SystemFileName(const OdString& name) { return DecodeToUtf8(name); }

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa {}, sb {};
  const bool hasA = ::stat(a.c_str(), &sa) == 0;
  const bool hasB = ::stat(b.c_str(), &sb) == 0;
  // Hard or symbolic links to one file match here although their paths differ.
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec1, ec2;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec1), ec1);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec2), ec2);
  if (ec1 || ec2) return a == b;
  return pa == pb;
}

std::string MakePrivateFolder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "kv2025-XXXXXX").string();
  // mkdtemp fills in the X's within pattern's own buffer, which therefore must be writable.
  if (char* made = ::mkdtemp(pattern.data())) return made;
  return std::string();
}
