/*
 * Tests WriteFileAtomically and TAtomicFile. Bytes go to a pending file beside the target, which
 * replaces the target only on Commit. Otherwise the pending file is removed when the object goes
 * away, or by the handlers it installs for SIGINT, SIGTERM and SIGHUP. Failures come back as the
 * system's error text and success as an empty string. Forked children cover a writer killed
 * mid-write and a signal raised while a file is pending. Parameterised cases cover permission bits
 * under a fixed umask and writes through symbolic links.
 */
#include "atomicfile.h"
#include "binfixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A view over the string's bytes with no copy; the string must outlive the call it is passed to.
std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Counts only the folder's direct entries, not what is inside subfolders.
std::size_t Entries(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(AtomicFile, ReplacesTheTargetWholeAndLeavesNothingElse)
{
    TTempDir dir;
    const std::filesystem::path target = dir.Path() / "out.bin";
    EXPECT_EQ(WriteFileAtomically(target.string(), Bytes("first")), "");
    EXPECT_EQ(WriteFileAtomically(target.string(), Bytes("second")), "");
    EXPECT_EQ(Contents(target), "second");
    // One entry means no pending file is left beside the target after two replacements.
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(AtomicFile, UncommittedFileIsRemovedAndTheTargetKept)
{
    TTempDir dir;
    const std::filesystem::path target = dir.Path() / "kept.bin";
    ASSERT_EQ(WriteFileAtomically(target.string(), Bytes("old")), "");
    {
        TAtomicFile file(target.string());
        // 23 is the length of the text, so the whole string is written.
        ASSERT_TRUE(file.Write("new, but never finished", 23));
        // Before commit the pending file sits in the same folder as the target, hence two entries.
        EXPECT_EQ(Entries(dir.Path()), 2u);
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(AtomicFile, FailureNamesTheSystemsReason)
{
    // The text is the system's message for a missing folder on the way to the target.
    EXPECT_EQ(WriteFileAtomically("/nonexistent/folder/x.bin", Bytes("x")), "No such file or directory");
    TTempDir dir;
    EXPECT_EQ(WriteFileAtomically((dir.Path() / "a" / "b").string(), Bytes("x")), "No such file or directory");
    // a folder in the way of the rename
    std::filesystem::create_directory(dir.Path() / "folder");
    // The single entry left is the folder itself; no pending file remains after the failed rename.
    EXPECT_EQ(WriteFileAtomically((dir.Path() / "folder").string(), Bytes("x")), "Is a directory");
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(AtomicFile, StoppedWriterLeavesNoPartialFile)
{
    TTempDir dir;
    const std::filesystem::path target = dir.Path() / "stopped.bin";
    // The pipe makes the parent wait until the child has written its pending file, so the kill
    // always lands while the file is pending.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TAtomicFile file(target.string());
        if (!file.Write("partial", 7))
            ::_exit(1);
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // WIFSIGNALED shows the signal still ended the child after the file's handler ran, rather than
    // being swallowed.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Entries(dir.Path()), 0u);
}

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    // Keeps the permission, set-id and sticky bits; a path that cannot be stat'ed reads as 0.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void MakeFile(const fs::path& path, mode_t mode)
{
    // The temporary stream is closed at the end of this statement, so chmod acts on a finished
    // file.
    std::ofstream(path) << "old";
    ::chmod(path.c_str(), mode);
}

std::size_t AllEntries(const fs::path& folder)
{
    // Walks subfolders too, counting folders and links as entries, so the linked-folder cases can
    // check for leftovers anywhere.
    return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(folder), {}));
}

// The umask for one test, the old one put back after.
class TUmask {
public:
    // umask returns the mask it replaces, which the destructor puts back.
    explicit TUmask(mode_t mask) : Old_(::umask(mask)) {}
    ~TUmask() { ::umask(Old_); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    // The mask in force before this object changed it.
    mode_t Old_;
};

// A write to Target lands in Lands (Target stays a link when the two differ) with Mode, and
// nothing else is left in the folder (Entries, folders and links counted).
struct TTargetCase {
    // Shown as the test's name through PrintTo and the name generator below.
    const char* Name;
    // Builds the files and links in the test folder before the write.
    void (*Setup)(const fs::path& dir);
    const char* Target;
    const char* Lands;
    mode_t Mode;
    std::size_t Entries;
};

void PrintTo(const TTargetCase& row, std::ostream* out)
{
    *out << row.Name;
}

class AtomicTargets : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(AtomicTargets, WriteThroughLinksAndKeepTheMode)
{
    const TTargetCase& c = GetParam();
    TTempDir dir;
    // With mask 027 a newly made file is expected at 0640, which is 0666 with group write and all
    // other-user bits cleared; existing files must keep their own mode instead.
    const TUmask mask(027);
    c.Setup(dir.Path());
    ASSERT_EQ(WriteFileAtomically((dir.Path() / c.Target).string(), Bytes("new")), "");
    EXPECT_EQ(Contents(dir.Path() / c.Lands), "new");
    EXPECT_EQ(ModeOf(dir.Path() / c.Lands), c.Mode);
    // When Target and Lands differ, Target must still be a link afterwards, showing that the write
    // followed the link and did not replace it with a file.
    if (std::string(c.Target) != c.Lands) {
        EXPECT_TRUE(fs::is_symlink(dir.Path() / c.Target));
    }
    EXPECT_EQ(AllEntries(dir.Path()), c.Entries);
}

INSTANTIATE_TEST_SUITE_P(
    AtomicFile, AtomicTargets,
    ::testing::Values(TTargetCase{"NewFileTakesTheUmask", [](const fs::path&) {}, "out", "out", 0640, 1},
                      TTargetCase{"PrivateFileStaysPrivate", [](const fs::path& d) { MakeFile(d / "out", 0600); },
                                  "out", "out", 0600, 1},
                      TTargetCase{"OddModeKept", [](const fs::path& d) { MakeFile(d / "out", 0751); }, "out", "out",
                                  0751, 1},
                      TTargetCase{"LinkToAFile",
                                  [](const fs::path& d) {
                                      MakeFile(d / "real", 0604);
                                      fs::create_symlink("real", d / "out");
                                  },
                                  "out", "real", 0604, 2},
                      TTargetCase{"RelativeLinkToAnotherFolder",
                                  [](const fs::path& d) {
                                      fs::create_directories(d / "a");
                                      fs::create_directories(d / "b");
                                      MakeFile(d / "b" / "real", 0600);
                                      // The link is relative to a, so it resolves to b/real. The
                                      // four entries are a, a/out, b and b/real.
                                      fs::create_symlink("../b/real", d / "a" / "out");
                                  },
                                  "a/out", "b/real", 0600, 4},
                      TTargetCase{"AbsoluteLink",
                                  [](const fs::path& d) {
                                      MakeFile(d / "real", 0600);
                                      fs::create_symlink(d / "real", d / "out");
                                  },
                                  "out", "real", 0600, 2},
                      TTargetCase{"ChainOfLinks",
                                  [](const fs::path& d) {
                                      MakeFile(d / "real", 0660);
                                      fs::create_symlink("real", d / "middle");
                                      fs::create_symlink("middle", d / "out");
                                  },
                                  "out", "real", 0660, 3},
                      TTargetCase{"LinkToNoFileYet", [](const fs::path& d) { fs::create_symlink("made", d / "out"); },
                                  "out", "made", 0640, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(AtomicFile, LinksGoingRoundAreRefused)
{
    TTempDir dir;
    fs::create_symlink("b", dir.Path() / "a");
    fs::create_symlink("a", dir.Path() / "b");
    // A loop of two links must fail with the system's text for too many levels of links.
    EXPECT_EQ(WriteFileAtomically((dir.Path() / "a").string(), Bytes("x")), std::strerror(ELOOP));
    // Only the two links remain; the refused write left no pending file.
    EXPECT_EQ(AllEntries(dir.Path()), 2u);
}

// Counts calls to CountSignal; a child checks that the signal reached it exactly once.
int Caught = 0;
extern "C" void CountSignal(int)
{
    ++Caught;
}

// Passing a null new action reads the current handler without changing it.
void (*HandlerOf(int signal))(int)
{
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// The three signals as a test sets them, and as they were put back after it.
class TSignalsSet {
public:
    // Saves all three full sigaction records before std::signal changes the handlers, so the
    // destructor restores each exactly as it was.
    TSignalsSet(void (*interrupt)(int), void (*terminate)(int), void (*hangUp)(int))
    {
        ::sigaction(SIGINT, nullptr, &Old_[0]);
        ::sigaction(SIGTERM, nullptr, &Old_[1]);
        ::sigaction(SIGHUP, nullptr, &Old_[2]);
        std::signal(SIGINT, interrupt);
        std::signal(SIGTERM, terminate);
        std::signal(SIGHUP, hangUp);
    }
    ~TSignalsSet()
    {
        ::sigaction(SIGINT, &Old_[0], nullptr);
        ::sigaction(SIGTERM, &Old_[1], nullptr);
        ::sigaction(SIGHUP, &Old_[2], nullptr);
    }
    TSignalsSet(const TSignalsSet&) = delete;
    TSignalsSet& operator=(const TSignalsSet&) = delete;

private:
    // Old settings in the order SIGINT, SIGTERM, SIGHUP.
    struct sigaction Old_[3];
};

// The handlers are the file's only while it is pending; what was there before comes back, and an
// ignored signal stays ignored.
TEST(AtomicFile, SignalsAreCaughtOnlyWhileAFileIsPending)
{
    TTempDir dir;
    const TSignalsSet set(CountSignal, SIG_DFL, SIG_IGN);
    for (const bool commit : {true, false}) {
        {
            TAtomicFile file((dir.Path() / "out").string());
            ASSERT_TRUE(file.Write("x", 1));
            // While a file is pending, SIGINT and SIGTERM must have handlers other than the ones
            // set before, but SIGHUP must stay ignored.
            EXPECT_NE(HandlerOf(SIGINT), CountSignal);
            EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
            EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
            if (commit) {
                EXPECT_TRUE(file.Commit());
            }
        }
        // After both commit and plain destruction, each signal must have its earlier handler
        // again; streaming commit names which pass failed.
        EXPECT_EQ(HandlerOf(SIGINT), CountSignal) << commit;
        EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL) << commit;
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN) << commit;
    }
    // a file that cannot be begun holds nothing either
    EXPECT_NE(WriteFileAtomically((dir.Path() / "none" / "out").string(), Bytes("x")), "");
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
}

// A signal while a file is pending removes it, then reaches the handler that was there before; a
// process that goes on then cannot commit the file.
TEST(AtomicFile, SignalRemovesThePendingFileAndIsPassedOn)
{
    TTempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // CountSignal is set before the file exists, so it is the earlier handler that the file's
        // handler must pass SIGINT on to.
        std::signal(SIGINT, CountSignal);
        TAtomicFile file((dir.Path() / "out").string());
        if (!file.Write("partial", 7))
            ::_exit(1);
        const bool pendingBefore = Entries(dir.Path()) == 1;
        // raise returns only after the handler has run, so the checks that follow see its effects.
        std::raise(SIGINT);
        const bool removed = Entries(dir.Path()) == 0;
        // The pending file is already gone, so Commit must fail.
        const bool committed = file.Commit();
        ::_exit(pendingBefore && Caught == 1 && removed && !committed && HandlerOf(SIGINT) == CountSignal ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child reports every check through its exit code, 0 only when all of them held, because
    // expectations in a forked child would not reach the parent's results.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Checked again from the parent: nothing is left in the folder after the child exits.
    EXPECT_EQ(Entries(dir.Path()), 0u);
}

}  // namespace
