// Outputs that are whole or absent: a file is written under a temporary name beside its target
// and renamed to the target only when it is complete. The temporary names in use are known to the
// process, so that the handlers of fatal signals (and a run that fails) remove them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A temporary file beside a target. Commit renames it to the target; a file that is never
// committed is removed when the object goes. A target that is a link is written beside the file
// it names. A target that exists but is no regular file (a device such as /dev/null, a FIFO) is
// written directly: renaming would replace the device itself.
class PendingFile {
 public:
  explicit PendingFile(const std::string& target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // False when the temporary file could not be made (errno tells why).
  bool IsOpen() const { return m_direct || !m_temporary.empty(); }
  // The name to write under until Commit (the target itself when it is written directly).
  const std::string& TemporaryName() const { return m_direct ? m_target : m_temporary; }
  // Gives the file the permissions a new file gets (or those of the target it replaces) and
  // renames it to the target. False (the temporary file removed) when the rename failed.
  bool Commit();
  // Removes the temporary file now.
  void Discard();

 private:
  std::string m_target;
  std::string m_temporary;
  bool m_direct = false;
};

// Writes bytes to a file as a whole: false when any part failed, and then the target is as it
// was before (errno tells why).
bool WriteWholeFile(const std::string& target, const std::string& bytes);
// The same for bytes that lie in pieces, written in their order.
bool WriteWholeFile(const std::string& target, const std::vector<std::string_view>& pieces);

// Removes every temporary file still pending; safe inside a signal handler.
void RemovePendingFiles();

// Handlers for the signals that end a run from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT): they
// remove the pending temporary files, then end the process as the signal would have.
void InstallPendingFileCleanup();
