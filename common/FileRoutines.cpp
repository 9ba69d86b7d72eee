/*
 * Wraps the POSIX calls for paths, files and child processes behind plain strings and simple
 * results. Paths are narrow strings; the OdString overloads of the existence test, the move and
 * the whole-file read decode to UTF-8 and pass on to them. Case-insensitive lookup splits a path,
 * lists the folder and compares upper-cased names, refusing an ambiguous match. Both ways of
 * running a program go through the same spawn and wait helpers, without a shell, so arguments
 * reach the program exactly as given.
 */
#include "common/FileRoutines.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "log/Messages.h"

extern char** environ;

namespace {

std::string Upper(std::string text) {
  MakeUpper(text);
  return text;
}

// parent + "/" + name, without doubling a separator the parent already ends in.
std::string JoinPath(const std::string& parent, const std::string& name) {
  if (!parent.empty() && parent.back() == '/') return parent + name;
  return parent + "/" + name;
}

// The entries of a folder whose upper-cased names equal the wanted name.
bool MatchingEntries(const std::string& folder, const std::string& wanted, std::vector<std::string>& matches) {
  // False means that the folder could not be opened; a folder without a match gives true and adds
  // nothing. Only the entry names are upper-cased here, so the wanted name must come in upper
  // case.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (Upper(name) == wanted) matches.push_back(name);
  }
  ::closedir(dir);
  return true;
}

// Starts a program with the argument vector; standard input from /dev/null and, when outFd is
// not negative, standard output into outFd. The process id, or -1 with errno's text in reason.
pid_t Spawn(const std::vector<std::string>& arguments, int outFd, int closeFd, std::string& reason) {
  // The program name is read from the first element below, so an empty vector must stop here.
  if (arguments.empty() || arguments[0].empty()) {
    reason = "no program given";
    return -1;
  }
  std::vector<char*> argv;
  // The pointers refer to the caller's strings, which must stay unchanged until the spawn call
  // returns; the cast is needed because the call takes non-const pointers.
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The order matters: the descriptor is first duplicated onto standard output and only then
  // closed under its old number.
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_addclose(&actions, outFd);
  }
  if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
  pid_t pid = -1;
  // posix_spawnp searches PATH for a name without a slash. It returns the error number itself
  // instead of setting errno, so the reason is taken from rc.
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    reason = std::strerror(rc);
    return -1;
  }
  return pid;
}

// Gives the exit code, or 128 plus the signal number as shells do: a program ended by signal 9
// gives 137. A failed wait gives -1.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A signal handled in this process can interrupt the wait; it is then repeated, or the child
    // would be left uncollected.
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void ReportStartFailure(const std::vector<std::string>& arguments, const std::string& reason) {
  std::string program = arguments.empty() ? std::string() : arguments[0];
  PrintMessage("Unable to run command", program + ": " + reason);
}

}  // namespace

// Anything that stat can reach counts, folders included. Links are followed, so a link to a
// missing target does not exist here.
bool fileExists(const std::string& path, bool verbose) {
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (verbose) {
    const char* what = !exists ? " does not exist" : S_ISDIR(st.st_mode) ? " is a directory" : " is a file";
    WriteStdoutLine("FileName \"" + path + "\"" + what);
  }
  return exists;
}

// A null pointer becomes the empty path, which does not exist.
bool fileExists(const char* path, bool verbose) { return fileExists(std::string(path ? path : ""), verbose); }

bool fileExists(const OdString& path) { return fileExists(DecodeToUtf8(path), false); }

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Devices and pipes count as files too; only folders are excluded.
bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool StatFile(const std::string& path, int& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return true;
  error = errno;
  return false;
}

// The error is written only when stat fails. False with the error unchanged means that the path
// exists but is no folder, so set it to 0 before the call to tell the cases apart.
bool IsDirectoryErr(const std::string& path, int& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  return S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string path) {
  if (path.empty()) return false;
  ReplaceString(path, "//", "/");
  // The length test keeps the root "/" from becoming an empty path.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  // Opens the folder instead of asking stat, so an existing folder that may not be read gives
  // false and a message, unlike IsDirectory.
  DIR* dir = ::opendir(path.c_str());
  if (dir) {
    ::closedir(dir);
    return true;
  }
  if (errno == ENOENT)
    WriteStdoutLine("Directory " + path + " not found.");
  else if (errno == EINVAL)
    WriteStdoutLine("Invalid parameter to opendir.");
  else
    WriteStdoutLine("Unexpected error in opendir.");
  return false;
}

// -1 marks a failure, which keeps it apart from an empty file's 0.
long long GetFileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

long long GetFileSize(int descriptor) {
  struct stat st;
  return ::fstat(descriptor, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Only the last component is matched without regard to case; the folder part must be spelled as on
// disk. ResolveDirectoryCase does the same for folders.
bool FindFileNoCase(const std::string& path, std::string& found) {
  found.clear();
  if (fileExists(path, false)) {
    found = path;
    return true;
  }
  std::string folder, name, extension;
  bool hasExtension = SplitPath(path, folder, name, extension);
  // The flag, not an empty extension, decides on the dot, so a name that ends in a dot keeps it.
  std::string wanted = Upper(hasExtension ? name + "." + extension : name);
  if (folder.empty()) folder = ".";
  std::vector<std::string> matches;
  if (!MatchingEntries(folder, wanted, matches)) {
    PrintMessage("Unable to open directory", folder);
    return false;
  }
  if (matches.size() > 1) {
    PrintMessage("Multiple matching files found", path);
    return false;
  }
  if (matches.empty()) return false;
  // SplitPath leaves the separator on the folder, so it is the "." set above that needs one:
  // "plan.dwg" may be found as "./Plan.DWG".
  found = folder.back() == '/' || folder.back() == '\\' ? folder + matches[0] : folder + "/" + matches[0];
  return true;
}

bool FindDirectoryNoCase(const std::string& parent, const std::string& name, std::string& found) {
  std::string folder = parent.empty() ? "/" : parent;
  std::vector<std::string> candidates;
  if (!MatchingEntries(folder, Upper(name), candidates)) {
    PrintMessage("Unable to open directory", folder);
    return false;
  }
  std::vector<std::string> matches;
  // Files are dropped before the matches are counted, so a file with the same letters does not
  // make a folder ambiguous.
  for (const auto& c : candidates)
    if (IsDirectory(JoinPath(folder, c))) matches.push_back(c);
  if (matches.size() > 1) {
    PrintMessage("Multiple matching files found", name);
    return false;
  }
  if (matches.empty()) return false;
  found = JoinPath(folder, matches[0]);
  return true;
}

// Corrects one component at a time, scanning a folder only where the given spelling fails. With
// "/data/Out" on disk, "/Data/out" becomes "/data" and then "/data/Out". The path is changed only
// after each component has been found.
bool ResolveDirectoryCase(std::string& path) {
  if (IsDirectory(path)) return true;
  std::vector<std::string> components;
  SplitAnyOf(components, path, "\\/");
  // An absolute path is resolved from the root, a relative one from the working folder.
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  // An empty start stands for the root: joining adds the slash, and FindDirectoryNoCase reads an
  // empty parent as "/".
  std::string built = absolute ? std::string() : std::string(".");
  for (const auto& component : components) {
    if (component.empty()) continue;
    std::string parent = built;
    built = JoinPath(built, component);
    if (!IsDirectory(built)) {
      std::string found;
      if (!FindDirectoryNoCase(parent, component, found)) return false;
      built = found;
    }
  }
  // Takes off the "./" that the start value put in front, so a relative path comes back in the
  // form it was given.
  if (!absolute && built.rfind("./", 0) == 0) built.erase(0, 2);
  path = built;
  return IsDirectory(path);
}

bool SplitPath(const OdString& path, OdString& folder, OdString& name, OdString& extension) {
  // Hide escapes so that their backslashes never count as separators.
  std::wstring masked = path.str();
  // Each masked backslash is replaced by one character, so positions in the copy also hold in the
  // path. In "dir\U+0041b.dwg" the backslash is masked, no separator is found and the whole text
  // is the file name.
  for (size_t i = 0; i + 2 < masked.size(); ++i) {
    if (masked[i] != L'\\') continue;
    bool prefixed = (masked[i + 1] == L'U' || masked[i + 1] == L'M') && masked[i + 2] == L'+';
    bool plain = masked[i + 1] == L'u' && i + 5 < masked.size();
    // The test against 128 comes first because isxdigit is defined only for values in the unsigned
    // char range.
    for (size_t k = i + 2; plain && k < i + 6; ++k) plain = masked[k] < 128 && std::isxdigit(static_cast<int>(masked[k]));
    if (prefixed || plain) masked[i] = L'*';
  }
  size_t sep = masked.find_last_of(L"\\/");
  OdString file;
  if (sep == std::wstring::npos) {
    // On an OdString, empty() clears the text; it is not the test that std::string has under that
    // name.
    folder.empty();
    file = path;
  } else {
    folder = path.left(static_cast<int>(sep) + 1);
    file = path.mid(static_cast<int>(sep) + 1);
  }
  int dot = file.reverseFind(L'.');
  if (dot < 0) {
    name = file;
    extension.empty();
    return false;
  }
  name = file.left(dot);
  extension = file.mid(dot + 1);
  return true;
}

// Has no masking of escapes: each backslash separates. The folder keeps its separator and the dot
// is looked for only after it, so "out.d/plan.v2.dwg" gives "out.d/", "plan.v2" and "dwg". A name
// ending in a dot gives true with an empty extension.
bool SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& extension) {
  size_t sep = path.find_last_of("/\\");
  std::string file;
  if (sep == std::string::npos) {
    folder.clear();
    file = path;
  } else {
    folder = path.substr(0, sep + 1);
    file = path.substr(sep + 1);
  }
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    name = file;
    extension.clear();
    return false;
  }
  name = file.substr(0, dot);
  extension = file.substr(dot + 1);
  return true;
}

// The dot stays in the result, unlike the extension from SplitPath; GetFileTypeCode compares with
// it included.
std::string GetLowerExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = name.substr(dot);
  MakeLower(ext);
  return ext;
}

bool copyFile(const std::string& source, const std::string& destination, bool binary) {
  if (!fileExists(source, false)) return false;
  std::ios::openmode mode = binary ? std::ios::binary : std::ios::openmode();
  std::ifstream in(source, std::ios::in | mode);
  std::ofstream out(destination, std::ios::out | std::ios::trunc | mode);
  if (!in.is_open() || !out.is_open()) return false;
  // Inserting a stream buffer that yields no characters sets the fail bit, so an empty source is
  // skipped here to count as a good copy.
  if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
  bool readOk = !in.bad();
  in.close();
  // Closing writes out what is still buffered, so the check for failure has to come after it to
  // notice a full disk.
  out.close();
  if (!readOk || out.fail()) {
    // A copy that could not be completed is not left behind as if it were the file.
    RemovePartialFile(destination);
    return false;
  }
  return fileExists(destination, false);
}

void RemovePartialFile(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so links, devices and pipes named as output stay in place.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

bool CanReplaceByRename(const std::string& path) {
  struct stat st;
  // A missing path can be replaced, as there is nothing to lose. A rename would put a plain file
  // in the place of a link or device instead of writing through it, so those give false.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

bool MoveFile(const std::string& source, const std::string& destination) {
  bool copied = copyFile(source, destination, false);
  // The source goes only after a complete copy. Copying instead of renaming also works between
  // file systems.
  if (copied) std::remove(source.c_str());
  return copied;
}

bool MoveFile(const OdString& source, const OdString& destination) {
  return MoveFile(DecodeToUtf8(source), DecodeToUtf8(destination));
}

long long ReadWholeFile(const std::string& path, std::string& text) {
  // Only regular files: a folder or a device has no meaningful size and can't be read whole.
  struct stat st;
  // On failure the text stays as it was. An empty file also returns 0, but sets the text to a
  // single NUL.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) return 0;
  std::string content;
  content.reserve(static_cast<size_t>(st.st_size) + 1);
  // The last read comes up short and fails, yet gcount still tells how much arrived: 70000 bytes
  // come as 65536 and then 4464.
  char buffer[1 << 16];
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) content.append(buffer, static_cast<size_t>(in.gcount()));
  long long size = static_cast<long long>(content.size());
  // The NUL is for callers that use the text as a C string. It is not in the returned size: a file
  // of 3 bytes returns 3 with a text of length 4.
  content.push_back('\0');
  text = std::move(content);
  return size;
}

long long ReadWholeFile(const OdString& path, std::string& text) { return ReadWholeFile(DecodeToUtf8(path), text); }

std::string RunCommand(const std::vector<std::string>& arguments) {
  int fds[2];
  // Close-on-exec keeps the pipe ends out of other children; a stray copy of the write end would
  // keep the read loop from seeing the end of the output.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ReportStartFailure(arguments, std::strerror(errno));
    return std::string();
  }
  std::string reason;
  // The child gets the write end as its standard output. This process must then close its own
  // copy, or the reading below would never end.
  pid_t pid = Spawn(arguments, fds[1], fds[0], reason);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    ReportStartFailure(arguments, reason);
    return std::string();
  }
  std::string output;
  char buffer[4096];
  // Output is read to its end before the wait. A child that fills the pipe blocks until someone
  // reads, so waiting first could hang both.
  while (true) {
    ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fds[0]);
  WaitFor(pid);
  return output;
}

int RunProgram(const std::vector<std::string>& arguments) {
  std::string reason;
  // The child writes to the same standard output, so text still in the stdio buffer is sent first
  // to keep the order.
  std::fflush(stdout);
  pid_t pid = Spawn(arguments, -1, -1, reason);
  if (pid < 0) {
    ReportStartFailure(arguments, reason);
    return -1;
  }
  return WaitFor(pid);
}

std::string GetPermissionText(const std::string& path) {
  struct stat st;
  // On failure the result is the error's text in place of the nine letters.
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  const mode_t bits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
  const char letters[] = "rwxrwxrwx";
  std::string text;
  // Bits and letters run in step, so mode 0640 gives "rw-r-----".
  for (int i = 0; i < 9; ++i) text += (st.st_mode & bits[i]) ? letters[i] : '-';
  return text;
}

// The name ends in a newline, as the command prints it; the result is empty if neither source
// gives one.
std::string GetCurrentUser() {
  std::string user = RunCommand({"whoami"});
  if (user.empty()) {
    // Without "whoami" the name comes from the user data base, in the same form.
    if (const passwd* pw = ::getpwuid(::geteuid())) user = std::string(pw->pw_name) + "\n";
  }
  return user;
}

bool IsInsideFolders(const std::string& path, const std::vector<std::string>& folders) {
  // Links and ".." are resolved on both sides before comparing, so the comparison is between real
  // locations. A path that does not exist cannot be resolved and gives false.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  const std::string file = resolved;
  std::free(resolved);
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    char* root = ::realpath(folder.c_str(), nullptr);
    if (!root) continue;
    std::string prefix = root;
    std::free(root);
    // The closing slash makes the match end at a component: "/data/in" does not take in
    // "/data/input/a.dwg". The folder itself does not count as inside.
    if (prefix.back() != '/') prefix += '/';
    if (file.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}
