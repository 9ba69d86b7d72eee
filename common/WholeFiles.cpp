// Temporary outputs beside their targets, renamed when whole, removed on failure and on signals.
#include "common/WholeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary names in use, in fixed storage that a signal handler may read. A run has only a
// few outputs open at a time; beyond the slots a name is simply not removed on a signal.
constexpr int kSlots = 16;
// The length includes the terminating zero, so a name of 4096 bytes or more gets no slot.
constexpr size_t kNameLength = 4096;
char PendingNames[kSlots][kNameLength];
// A slot's name may be read only while its flag is set. The flags are sig_atomic_t because a
// handler can interrupt the code that changes them.
volatile sig_atomic_t PendingUsed[kSlots];

int Register(const std::string& name) {
  if (name.size() >= kNameLength) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (PendingUsed[i]) continue;
    std::memcpy(PendingNames[i], name.c_str(), name.size() + 1);
    // The flag follows the copy, so that RemovePendingFiles does not pass a half-copied name to
    // unlink.
    PendingUsed[i] = 1;
    return i;
  }
  return -1;
}

void Unregister(const std::string& name) {
  for (int i = 0; i < kSlots; ++i)
    if (PendingUsed[i] && name == PendingNames[i]) PendingUsed[i] = 0;
}

void HandleEndingSignal(int signalNumber) {
  RemovePendingFiles();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

PendingFile::PendingFile(const std::string& target) : m_target(target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // The file a link names is the one replaced; the link stays.
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
      m_target = resolved;
      std::free(resolved);
    }
  }
  // A target that does not exist fails stat and goes on to the temporary file like a regular one.
  if (::stat(m_target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    m_direct = true;
    return;
  }
  // The name stays in the target's directory because rename works only within one file system.
  // mkstemp replaces the six X's in place and creates the file for its owner alone, which is why
  // Commit sets the permissions.
  std::string name = m_target + ".kvpart-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return;
  ::close(fd);
  m_temporary = name;
  Register(m_temporary);
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() {
  if (m_temporary.empty()) return;
  // unlink may change errno, and callers read the cause of the earlier failure from it.
  const int saved = errno;
  ::unlink(m_temporary.c_str());
  // Unregistering comes after unlink: a signal between the two merely unlinks again, while the
  // opposite order could leave the file behind.
  Unregister(m_temporary);
  m_temporary.clear();
  errno = saved;
}

bool PendingFile::Commit() {
  if (m_direct) return true;
  if (m_temporary.empty()) return false;
  struct stat existing {};
  mode_t mode = 0666;
  if (::stat(m_target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 turns 0666
    // into 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::chmod(m_temporary.c_str(), mode);
  if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    Discard();
    return false;
  }
  Unregister(m_temporary);
  m_temporary.clear();
  return true;
}

bool WriteWholeFile(const std::string& target, const std::string& bytes) {
  return WriteWholeFile(target, std::vector<std::string_view>{bytes});
}

bool WriteWholeFile(const std::string& target, const std::vector<std::string_view>& pieces) {
  PendingFile pending(target);
  // Each early return leaves the removal of the temporary file to the destructor.
  if (!pending.IsOpen()) return false;
  std::FILE* file = std::fopen(pending.TemporaryName().c_str(), "wb");
  if (!file) return false;
  bool ok = true;
  for (std::string_view piece : pieces)
    ok = ok && (piece.empty() || std::fwrite(piece.data(), 1, piece.size(), file) == piece.size());
  // fclose stands first so that it runs even after a failed write. It also flushes the buffer, so
  // a full disk may show up only here.
  ok = std::fclose(file) == 0 && ok;
  return ok && pending.Commit();
}

void RemovePendingFiles() {
  for (int i = 0; i < kSlots; ++i) {
    if (!PendingUsed[i]) continue;
    ::unlink(PendingNames[i]);
    PendingUsed[i] = 0;
  }
}

void InstallPendingFileCleanup() {
  struct sigaction action {};
  action.sa_handler = HandleEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signalNumber, &action, nullptr);
}
