/*
 * Opens drawings by content rather than by name: a reader is chosen from the first bytes of a
 * stream and fills a new database. The choice comes from one process-wide, mutex-guarded registry,
 * so a format must be registered before a file of that kind is opened. File look-up tries name
 * variants over a list of folders. File access and environment variables go through the installed
 * system services, or a local implementation when there are none. Progress and audit text goes to
 * standard output.
 */
#include "kit/db/DbHostAppServices.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdDbBaseHostAppServices, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdDbHostAppServices, OdDbBaseHostAppServices, L"")
ODRX_DEFINE_MEMBERS(OdDbHostAppServices2, OdDbHostAppServices, L"")

// ---- Progress and audit ---------------------------------------------------------------------

void OdDbHostAppProgressMeter::start(const OdString& displayString) {
  // Restarting the count here lets one meter serve several operations in turn; the limit is left
  // as it was.
  m_count = 0;
  if (!m_disabled && !displayString.isEmpty()) std::printf("%s\n", OdCharMapper::wideToUtf8(displayString).c_str());
}

void OdDbHostAppProgressMeter::stop() {}
void OdDbHostAppProgressMeter::meterProgress() { ++m_count; }
void OdDbHostAppProgressMeter::setLimit(int max) { m_limit = max; }

void OdAuditInfo::printError(const OdString& name, const OdString& value, const OdString& validation,
                             const OdString& defaultValue) {
  // Empty parts are left out with their punctuation. Name "Layer", value "X", validation "Invalid"
  // and default "0" give "Layer: X (Invalid) -> 0".
  OdString line = name;
  if (!value.isEmpty()) line += L": " + value;
  if (!validation.isEmpty()) line += L" (" + validation + L")";
  if (!defaultValue.isEmpty()) line += L" -> " + defaultValue;
  m_messages.append(line);
  m_last.strName = name;
  m_last.strValue = value;
  m_last.strValidation = validation;
  m_last.strDefaultValue = defaultValue;
  m_last.bIsError = true;
  if (m_dest == kCommandLine || m_dest == kBoth) std::printf("%s\n", OdCharMapper::wideToUtf8(line).c_str());
}

void OdAuditInfo::printInfo(const OdString& info) {
  m_messages.append(info);
  // Starting from a fresh record drops the value, validation and default text that an earlier
  // printError left behind.
  m_last = MsgInfo();
  m_last.strName = info;
  if (m_dest == kCommandLine || m_dest == kBoth) std::printf("%s\n", OdCharMapper::wideToUtf8(info).c_str());
}

// ---- File look-up ---------------------------------------------------------------------------

namespace {

OdString folderOf(const OdString& path) {
  // Both separators count and the later one wins. The slash stays in the result, so a file name
  // can be appended directly; a bare file name gives an empty folder.
  int slash = std::max(path.reverseFind(L'/'), path.reverseFind(L'\\'));
  return slash >= 0 ? path.left(slash + 1) : OdString();
}

OdString fileOf(const OdString& path) {
  int slash = std::max(path.reverseFind(L'/'), path.reverseFind(L'\\'));
  return slash >= 0 ? path.mid(slash + 1) : path;
}

bool hasExtension(const OdString& name) {
  OdString file = fileOf(name);
  // Looking only at the file part keeps a dot in a folder name from counting. A leading dot
  // (".shx") or a trailing one ("name.") is no extension either.
  int dot = file.reverseFind(L'.');
  return dot > 0 && dot < file.getLength() - 1;
}

bool readable(const OdString& name) {
  if (name.isEmpty()) return false;
  if (OdRxSystemServices* s = odrxSystemServices()) return s->accessFile(name, Oda::kFileRead);
  RxSystemServicesImpl local;
  return local.accessFile(name, Oda::kFileRead);
}

}  // namespace

// Returns the first readable candidate, or an empty string. All names are tried in one folder
// before the next folder, so folder order outranks name order.
OdString OdDbBaseHostAppServices::findFile(const OdString& fileName, OdDbBaseDatabase* database, FindFileHint hint) {
  if (fileName.isEmpty()) return OdString();
  std::vector<OdString> names{fileName};
  // Names written on another system may use backslashes.
  OdString slashed(fileName);
  if (slashed.replace(L'\\', L'/') > 0) names.push_back(slashed);
  // The name as given stays first in the list. With kFontFile, "txt" is tried as "txt", "txt.shx"
  // and then "txt.ttf".
  if (!hasExtension(fileName)) {
    if (hint == kFontFile || hint == kCompiledShapeFile) names.push_back(fileName + L".shx");
    if (hint == kFontFile || hint == kTrueTypeFontFile) names.push_back(fileName + L".ttf");
    if (hint == kXRefDrawing) names.push_back(fileName + L".dwg");
    if (hint == kPatternFile) names.push_back(fileName + L".pat");
  }
  // The empty entry stands for the name exactly as given, with its own path if it has one.
  std::vector<OdString> folders{OdString()};
  // The cast yields null for a null database or another kind, and the drawing's folder is then not
  // searched.
  if (auto* db = dynamic_cast<OdDbDatabase*>(database)) {
    OdString folder = folderOf(db->getFilename());
    if (!folder.isEmpty()) folders.push_back(folder);
  }
  OdString acad = getEnvVar(L"ACAD");
  // Splits at colons and skips empty entries: "/a::/b/" adds "/a/" and "/b/". Each folder must end
  // in a slash because the file name is joined on without one.
  for (int start = 0; start < acad.getLength();) {
    int sep = acad.find(L':', start);
    if (sep < 0) sep = acad.getLength();
    OdString dir = acad.mid(start, sep - start);
    if (!dir.isEmpty()) folders.push_back(dir.right(1) == L"/" ? dir : dir + L"/");
    start = sep + 1;
  }
  for (const OdString& folder : folders)
    for (const OdString& name : names) {
      // In the search folders only the file part is used, so a path stored on another machine can
      // still be found by its last component.
      OdString candidate = folder.isEmpty() ? name : folder + fileOf(name);
      if (readable(candidate)) return candidate;
    }
  return OdString();
}

OdDbHostAppProgressMeter* OdDbBaseHostAppServices::newProgressMeter() {
  // Every caller gets this same static object, so it must not be deleted, and releasing it does
  // nothing.
  static OdDbHostAppProgressMeter meter;
  return &meter;
}

void OdDbBaseHostAppServices::releaseProgressMeter(OdDbHostAppProgressMeter*) {}

OdString OdDbBaseHostAppServices::getEnvVar(const OdString& name) {
  if (OdRxSystemServices* s = odrxSystemServices()) return s->getEnvVar(name);
  RxSystemServicesImpl local;
  return local.getEnvVar(name);
}

// ---- Databases ------------------------------------------------------------------------------

OdDbDatabasePtr OdDbHostAppServices::createDatabase(bool createDefault, OdDb::MeasurementValue measurement) const {
  OdDbDatabasePtr db(new OdDbDatabase);
  db->setAppServices(const_cast<OdDbHostAppServices*>(this));
  if (createDefault) db->initialize(measurement);
  return db;
}

OdDbDatabasePtr OdDbHostAppServices::readFile(const OdString& fileName, bool allowCPConversion, bool partialLoad,
                                              Oda::FileShareMode shareMode, const OdPassword& password) {
  if (fileName.isEmpty()) throw OdError(eFileNotFound, L"no file name");
  OdStreamBufPtr stream;
  if (OdRxSystemServices* s = odrxSystemServices())
    stream = s->createFile(fileName, Oda::kFileRead, shareMode, Oda::kOpenExisting);
  else
    stream = OdRdFileBuf::createObject(fileName);
  OdDbDatabasePtr db = readFile(stream, allowCPConversion, partialLoad, password);
  // Replaces the name taken from the stream with the path the caller gave.
  db->setFilename(fileName);
  return db;
}

OdDbDatabasePtr OdDbHostAppServices::readFile(OdStreamBuf* stream, bool, bool partialLoad, const OdPassword&) {
  if (!stream) throw OdError(eNullObjectPointer, L"no input stream");
  OdString name = stream->fileName();
  OdUInt64 length = stream->length();
  char head[128] = {0};
  // Short input is read only to its length: a 50-byte stream gives n = 50, and the rest of the
  // buffer stays zero.
  size_t n = static_cast<size_t>(std::min<OdUInt64>(length, sizeof(head)));
  stream->seek(0, OdDb::kSeekFromStart);
  if (n) stream->getBytes(head, static_cast<OdUInt32>(n));
  // The reader needs the stream back at its first byte after this peek.
  stream->seek(0, OdDb::kSeekFromStart);
  OdString format;
  OdDbFileFormats::Reader reader = OdDbFileFormats::findReader(head, n, &format);
  if (!reader) {
    OdString what = name.isEmpty() ? OdString(L"the input") : name;
    if (n == 0) throw OdError(eNotADrawing, what + L" is empty");
    // Reached only when no registered reader accepted the bytes, so a registered DWG reader would
    // take precedence over this message.
    if (n >= 6 && head[0] == 'A' && head[1] == 'C' && head[2] == '1' && head[3] == '0')
      throw OdError(eUnsupportedFileFormat, what + L" is a DWG file, which this build cannot read");
    throw OdError(eNotADrawing, what + L" is not a DXF or DWG drawing");
  }
  OdDbDatabasePtr db(new OdDbDatabase);
  // Services and file name are set before the reader runs, so both are available to it while it
  // fills the database.
  db->setAppServices(this);
  db->setFilename(name);
  reader(db, stream, partialLoad, nullptr);
  return db;
}

OdDbDatabasePtr OdDbHostAppServices::recoverFile(OdStreamBuf* stream, OdDbAuditInfo* auditInfo, const OdPassword& password) {
  if (!stream) throw OdError(eNullObjectPointer, L"no input stream");
  char head[128] = {0};
  size_t n = static_cast<size_t>(std::min<OdUInt64>(stream->length(), sizeof(head)));
  stream->seek(0, OdDb::kSeekFromStart);
  if (n) stream->getBytes(head, static_cast<OdUInt32>(n));
  stream->seek(0, OdDb::kSeekFromStart);
  OdDbFileFormats::Reader reader = OdDbFileFormats::findReader(head, n);
  if (!reader) return readFile(stream, false, false, password);  // raises the reason
  OdDbDatabasePtr db(new OdDbDatabase);
  db->setAppServices(this);
  db->setFilename(stream->fileName());
  // Reading with audit information recovers what it can and reports what it repaired.
  OdDbAuditInfo local;
  // The local object stands in when the caller passes none, since a null here would request an
  // ordinary read, as in readFile.
  reader(db, stream, false, auditInfo ? auditInfo : &local);
  return db;
}

// ---- Formats --------------------------------------------------------------------------------

namespace {

struct Formats {
  struct ReaderEntry {
    OdString name;
    OdDbFileFormats::Recognizer recognizer;
    OdDbFileFormats::Reader reader;
  };
  std::mutex lock;
  std::vector<ReaderEntry> readers;
  std::vector<std::pair<OdDb::SaveType, OdDbFileFormats::Writer>> writers;
};

// Created on first use, so registration from static initializers works in any order. It is never
// deleted, so it also stays valid during program exit.
Formats& formats() {
  static Formats* f = new Formats;
  return *f;
}

}  // namespace

void OdDbFileFormats::registerReader(const OdString& formatName, Recognizer recognizer, Reader reader) {
  Formats& f = formats();
  std::lock_guard<std::mutex> guard(f.lock);
  // Registering a known name again replaces its functions in place, and the entry keeps its
  // position in the search order.
  for (auto& r : f.readers)
    if (r.name == formatName) {
      r.recognizer = recognizer;
      r.reader = reader;
      return;
    }
  f.readers.push_back({formatName, recognizer, reader});
}

void OdDbFileFormats::registerWriter(OdDb::SaveType type, Writer writer) {
  Formats& f = formats();
  std::lock_guard<std::mutex> guard(f.lock);
  for (auto& w : f.writers)
    if (w.first == type) {
      w.second = writer;
      return;
    }
  f.writers.emplace_back(type, writer);
}

OdDbFileFormats::Reader OdDbFileFormats::findReader(const char* head, size_t length, OdString* formatName) {
  Formats& f = formats();
  std::lock_guard<std::mutex> guard(f.lock);
  // Recognizers run in registration order and the first match wins. They run with the lock held,
  // so a recognizer must not call back into this registry: the mutex is not recursive.
  for (auto& r : f.readers)
    if (r.recognizer(head, length)) {
      if (formatName) *formatName = r.name;
      return r.reader;
    }
  return nullptr;
}

OdDbFileFormats::Writer OdDbFileFormats::findWriter(OdDb::SaveType type) {
  Formats& f = formats();
  std::lock_guard<std::mutex> guard(f.lock);
  // Each save type has at most one writer, as registerWriter overwrites an existing entry. Callers
  // must handle the null returned for an unregistered type.
  for (auto& w : f.writers)
    if (w.first == type) return w.second;
  return nullptr;
}
