#include "atomicfile.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file being written, for the signal handler: a signal handler can only reach static
// storage, and unlink and raise are safe to call from it.
char PendingPath[4096];
volatile std::sig_atomic_t Pending = 0;

extern "C" void RemovePendingAndDie(int signal)
{
    if (Pending)
        ::unlink(PendingPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WatchSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = RemovePendingAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        if (old.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

TAtomicFile::TAtomicFile(std::string path) : Path_(std::move(path))
{
    const std::size_t slash = Path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : Path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? Path_ : Path_.substr(slash + 1);
    TempPath_ = folder + "." + name + ".XXXXXX";
    if (TempPath_.size() >= sizeof PendingPath) {
        Error_ = std::strerror(ENAMETOOLONG);
        return;
    }
    WatchSignals();
    std::memcpy(PendingPath, TempPath_.c_str(), TempPath_.size() + 1);
    Fd_ = ::mkostemp(PendingPath, O_CLOEXEC);
    if (Fd_ < 0) {
        Fail();
        return;
    }
    TempPath_ = PendingPath;
    Pending = 1;
    ::fchmod(Fd_, NewFileMode());
}

TAtomicFile::~TAtomicFile()
{
    Discard();
}

bool TAtomicFile::Fail()
{
    if (Error_.empty())
        Error_ = std::strerror(errno);
    Discard();
    return false;
}

void TAtomicFile::Discard()
{
    if (Fd_ < 0)
        return;
    ::close(Fd_);
    Fd_ = -1;
    ::unlink(TempPath_.c_str());
    Pending = 0;
}

bool TAtomicFile::Write(const void* bytes, std::size_t size)
{
    if (Fd_ < 0)
        return false;
    const auto* next = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t put = ::write(Fd_, next, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return Fail();
        next += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool TAtomicFile::Commit()
{
    if (Fd_ < 0)
        return false;
    if (::fsync(Fd_) != 0 || ::rename(TempPath_.c_str(), Path_.c_str()) != 0)
        return Fail();
    Pending = 0;
    ::close(Fd_);
    Fd_ = -1;
    return true;
}

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    TAtomicFile file(path);
    if (file.Write(bytes.data(), bytes.size()))
        file.Commit();
    return file.Error();
}
