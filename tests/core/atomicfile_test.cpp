#include "atomicfile.h"
#include "binfixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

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
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(AtomicFile, UncommittedFileIsRemovedAndTheTargetKept)
{
    TTempDir dir;
    const std::filesystem::path target = dir.Path() / "kept.bin";
    ASSERT_EQ(WriteFileAtomically(target.string(), Bytes("old")), "");
    {
        TAtomicFile file(target.string());
        ASSERT_TRUE(file.Write("new, but never finished", 23));
        EXPECT_EQ(Entries(dir.Path()), 2u);
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(AtomicFile, FailureNamesTheSystemsReason)
{
    EXPECT_EQ(WriteFileAtomically("/nonexistent/folder/x.bin", Bytes("x")), "No such file or directory");
    TTempDir dir;
    EXPECT_EQ(WriteFileAtomically((dir.Path() / "a" / "b").string(), Bytes("x")), "No such file or directory");
    // a folder in the way of the rename
    std::filesystem::create_directory(dir.Path() / "folder");
    EXPECT_EQ(WriteFileAtomically((dir.Path() / "folder").string(), Bytes("x")), "Is a directory");
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(AtomicFile, StoppedWriterLeavesNoPartialFile)
{
    TTempDir dir;
    const std::filesystem::path target = dir.Path() / "stopped.bin";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TAtomicFile file(target.string());
        file.Write("partial", 7);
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
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Entries(dir.Path()), 0u);
}

} // namespace
