// Outputs that are whole or absent: the temporary file beside the target, its rename when
// complete, and its removal when the write fails, when it is given up and when a signal ends
// the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/WholeFiles.h"

namespace {

namespace fs = std::filesystem;

class WholeFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::string(KV_BINARY_DIR) + "/kvwhole-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) folder_ = made;
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder_;
};

TEST_F(WholeFiles, AFileIsWrittenBesideItsTargetAndRenamedWhenComplete) {
  const std::string target = folder_ + "/out.svg";
  std::ofstream(target) << "old";
  {
    PendingFile pending(target);
    ASSERT_TRUE(pending.IsOpen());
    EXPECT_EQ(fs::path(pending.TemporaryName()).parent_path(), fs::path(folder_));
    std::ofstream(pending.TemporaryName()) << "new";
    // Until the rename the target keeps what it had.
    EXPECT_EQ(Read(target), "old");
    EXPECT_TRUE(pending.Commit());
  }
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.svg"});
}

TEST_F(WholeFiles, AFileNeverCommittedIsRemoved) {
  const std::string target = folder_ + "/out.svg";
  {
    PendingFile pending(target);
    std::ofstream(pending.TemporaryName()) << "half";
  }
  EXPECT_EQ(Names(), std::vector<std::string>());
}

TEST_F(WholeFiles, AWriteThatCannotFinishLeavesNothing) {
  // The target is a folder: the rename fails, and neither target nor temporary file changes.
  fs::create_directory(folder_ + "/taken");
  EXPECT_FALSE(WriteWholeFile(folder_ + "/taken", "text"));
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
  // A folder that does not exist: nothing can be made.
  EXPECT_FALSE(WriteWholeFile(folder_ + "/missing/out.svg", "text"));
  EXPECT_TRUE(WriteWholeFile(folder_ + "/out.svg", "text"));
  EXPECT_EQ(Read(folder_ + "/out.svg"), "text");
}

// A link is kept and the file it names replaced; a device is written directly, never replaced.
TEST_F(WholeFiles, LinksAndDevicesStayWhatTheyAre) {
  std::ofstream(folder_ + "/real.svg") << "old";
  fs::create_symlink("real.svg", folder_ + "/link.svg");
  EXPECT_TRUE(WriteWholeFile(folder_ + "/link.svg", "new"));
  EXPECT_TRUE(fs::is_symlink(folder_ + "/link.svg"));
  EXPECT_EQ(Read(folder_ + "/real.svg"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.svg", "real.svg"}));

  EXPECT_TRUE(WriteWholeFile("/dev/null", "text"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  PendingFile device("/dev/null");
  EXPECT_EQ(device.TemporaryName(), "/dev/null");
}

// A process ended by a signal it handles removes its pending files; the signal still ends it.
TEST_F(WholeFiles, ASignalThatEndsTheRunRemovesPendingFiles) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string target = folder_ + "/out.svg";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      InstallPendingFileCleanup();
      PendingFile pending(target);
      std::ofstream(pending.TemporaryName()) << "half";
      const char go = 1;
      if (::write(ready[1], &go, 1) != 1) ::_exit(3);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(Names().size(), 1u);  // the temporary file, while the child writes
    ::kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber;
    EXPECT_EQ(Names(), std::vector<std::string>()) << signalNumber;
  }
}

}  // namespace
