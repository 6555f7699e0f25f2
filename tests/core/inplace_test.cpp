// Targets that are not regular files are written in place, and descriptors as they were given;
// long names and other users' files are replaced like any other.

#include "atomicfile.h"
#include "binfixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string FdPath(int fd)
{
    return "/dev/fd/" + std::to_string(fd);
}

// All a descriptor gives until its other end is closed.
std::string ReadAll(int fd)
{
    std::string all;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        all.append(chunk, static_cast<std::size_t>(got));
    return all;
}

TEST(AtomicFileInPlace, ADescriptorOpenedToAppendIsAppendedTo)
{
    TTempDir dir;
    const fs::path log = dir.Path() / "log";
    std::ofstream(log) << "earlier\n";
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteFileAtomically(FdPath(fd), Bytes("more\n")), "");
    EXPECT_EQ(WriteFileAtomically("/proc/self/fd/" + std::to_string(fd), Bytes("again\n")), "");
    ::close(fd);
    EXPECT_EQ(Contents(log), "earlier\nmore\nagain\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

TEST(AtomicFileInPlace, APipeBehindADescriptorGetsTheBytes)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string read;
    std::thread reader([&] { read = ReadAll(ends[0]); });
    const std::string error = WriteFileAtomically(FdPath(ends[1]), Bytes("through the pipe"));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(error, "");
    EXPECT_EQ(read, "through the pipe");
}

TEST(AtomicFileInPlace, AFifoIsWrittenAndStaysAFifo)
{
    TTempDir dir;
    const fs::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        read = ReadAll(fd);
        ::close(fd);
    });
    const std::string error = WriteFileAtomically(fifo.string(), Bytes("into the fifo"));
    reader.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(read, "into the fifo");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

// The error of writing path, from a child process that runs as nobody when the tests run as
// root: a writer that wrongly replaced a device could then not touch /dev.
std::string ErrorAsNobody(const std::string& path)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t Nobody = 65534;
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(1);
        const std::string error = WriteFileAtomically(path, Bytes("x"));
        (void)!::write(ends[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    const std::string error = ReadAll(ends[0]);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return error;
}

TEST(AtomicFileInPlace, AFullDeviceAndAClosedDescriptorAreFailures)
{
    EXPECT_EQ(ErrorAsNobody("/dev/full"), std::strerror(ENOSPC));
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // a descriptor that is not open
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(WriteFileAtomically(FdPath(ends[1]), Bytes("x")), std::strerror(EBADF));
}

// Names up to the longest a folder takes: the new file's name beside them is shortened to fit.
TEST(AtomicFileNames, TheLongestNamesCanBeWritten)
{
    TTempDir dir;
    const long longest = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 8);
    for (const long length : {longest - 8, longest - 7, longest - 1, longest}) {
        const fs::path target = dir.Path() / std::string(static_cast<std::size_t>(length), 'n');
        EXPECT_EQ(WriteFileAtomically(target.string(), Bytes("first")), "") << length;
        EXPECT_EQ(WriteFileAtomically(target.string(), Bytes("second")), "") << length;
        EXPECT_EQ(Contents(target), "second");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 4);
    EXPECT_EQ(WriteFileAtomically((dir.Path() / std::string(static_cast<std::size_t>(longest + 1), 'n')).string(),
                                  Bytes("x")),
              std::strerror(ENAMETOOLONG));
}

// Root replacing another user's file leaves it theirs, with its mode and set-ID bits.
TEST(AtomicFileOwners, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TTempDir dir;
    const fs::path target = dir.Path() / "theirs";
    std::ofstream(target) << "old";
    constexpr uid_t Owner = 4321;
    constexpr gid_t Group = 8765;
    ASSERT_EQ(::chown(target.c_str(), Owner, Group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02750), 0);
    ASSERT_EQ(WriteFileAtomically(target.string(), Bytes("new")), "");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, Owner);
    EXPECT_EQ(info.st_gid, Group);
    EXPECT_EQ(info.st_mode & 07777, 02750u);
    EXPECT_EQ(Contents(target), "new");
}

}  // namespace
