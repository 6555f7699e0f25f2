#include "atomicfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> WatchedSignals{SIGINT, SIGTERM, SIGHUP};
constexpr int MaxLinks = 40;       // as the system itself follows at most
constexpr int MaxNameTries = 100;  // names taken already before giving up
constexpr mode_t ModeBits = 07777;
// The longest file name when the system cannot say, and what the new file's name adds to the
// target's: a dot before, a dot and six characters after.
constexpr long DefaultNameMax = 255;
constexpr std::size_t TempNameExtra = 8;

// The file being written, for the signal handler: a signal handler can only reach static
// storage, and unlink, sigaction and raise are safe to call from it.
char PendingPath[4096];
volatile std::sig_atomic_t Pending = 0;
// What each watched signal did before the file was begun, and whether ours replaced it.
std::array<struct sigaction, WatchedSignals.size()> Previous{};
std::array<bool, WatchedSignals.size()> Watching{};

extern "C" void RemovePendingAndPassOn(int signal)
{
    if (Pending) {
        ::unlink(PendingPath);
        Pending = 0;
    }
    for (std::size_t i = 0; i < WatchedSignals.size(); ++i)
        if (WatchedSignals[i] == signal)
            ::sigaction(signal, &Previous[i], nullptr);
    // Blocked until this handler returns, then taken by the handler that was there before (the
    // default one ends the process).
    std::raise(signal);
}

// The watched signals wait while it lives, so that a handler never sees a file half begun or half
// finished.
class TSignalsHeld {
public:
    TSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : WatchedSignals)
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &Old_);
    }
    ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &Old_, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t Old_;
};

// A signal that is ignored stays ignored (nohup).
void StartWatching()
{
    struct sigaction action {};
    action.sa_handler = RemovePendingAndPassOn;
    sigemptyset(&action.sa_mask);
    for (const int signal : WatchedSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < WatchedSignals.size(); ++i) {
        ::sigaction(WatchedSignals[i], nullptr, &Previous[i]);
        Watching[i] = Previous[i].sa_handler != SIG_IGN;
        if (Watching[i])
            ::sigaction(WatchedSignals[i], &action, nullptr);
    }
}

// Puts back what was there, unless someone has put in a handler of their own meanwhile.
void StopWatching()
{
    Pending = 0;
    for (std::size_t i = 0; i < WatchedSignals.size(); ++i) {
        struct sigaction current {};
        ::sigaction(WatchedSignals[i], nullptr, &current);
        if (Watching[i] && current.sa_handler == RemovePendingAndPassOn)
            ::sigaction(WatchedSignals[i], &Previous[i], nullptr);
        Watching[i] = false;
    }
}

// A name no file has yet, "prefix" and six characters, made and opened; the new file's mode
// is 0666 less the umask, as for any new file. -1 with errno set when none can be made.
int CreateUnique(const std::string& prefix, std::string& name)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long mix =
            (static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20)) +
            ++counter * 7919u;
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%06lx", mix & 0xFFFFFF);
        name = prefix + suffix;
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

std::string WriteTarget(const std::string& path)
{
    std::string target = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;  // the file, or where it will be (any fault is the writer's to report)
        if (links == MaxLinks) {
            errno = ELOOP;
            return {};
        }
        char link[4096];
        const ssize_t size = ::readlink(target.c_str(), link, sizeof link);
        if (size < 0)
            return {};
        if (static_cast<std::size_t>(size) == sizeof link) {
            errno = ENAMETOOLONG;
            return {};
        }
        std::string next(link, static_cast<std::size_t>(size));
        const std::size_t slash = target.rfind('/');
        if (next.front() != '/' && slash != std::string::npos)
            next = target.substr(0, slash + 1) + next;
        target = std::move(next);
    }
}

int DescriptorOf(const std::string& path)
{
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t length = std::strlen(prefix);
        if (path.compare(0, length, prefix) != 0 || path.size() == length || path.size() > length + 9)
            continue;
        int fd = 0;
        for (std::size_t i = length; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9')
                return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

TAtomicFile::TAtomicFile(const std::string& path)
{
    if (const int given = DescriptorOf(path); given >= 0) {
        Way_ = TWay::Descriptor;
        Fd_ = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
        if (Fd_ < 0)
            Error_ = std::strerror(errno);
        return;
    }
    Path_ = WriteTarget(path);
    if (Path_.empty()) {
        Error_ = std::strerror(errno);
        return;
    }
    struct stat existing {};
    if (::stat(Path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        Way_ = TWay::InPlace;
        Fd_ = ::open(Path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (Fd_ < 0)
            Error_ = std::strerror(errno);
        return;
    }
    BeginReplacing();
}

void TAtomicFile::BeginReplacing()
{
    const std::size_t slash = Path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : Path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? Path_ : Path_.substr(slash + 1);
    // "." + name + "." + six characters, within the longest name the folder takes.
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t room = static_cast<std::size_t>(longest > 0 ? longest : DefaultNameMax) - TempNameExtra;
    const std::string prefix = folder + "." + name.substr(0, std::min(name.size(), room)) + ".";
    if (prefix.size() + 6 >= sizeof PendingPath) {
        Error_ = std::strerror(ENAMETOOLONG);
        return;
    }
    struct stat old {};
    const bool replaces = ::stat(Path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    {
        TSignalsHeld held;
        StartWatching();
        Fd_ = CreateUnique(prefix, TempPath_);
        if (Fd_ >= 0) {
            std::memcpy(PendingPath, TempPath_.c_str(), TempPath_.size() + 1);
            Pending = 1;
        } else {
            Error_ = std::strerror(errno);
            StopWatching();
            return;
        }
    }
    if (!replaces)
        return;
    // The owner and group first: a change of owner clears the set-ID bits the mode then puts back.
    // Only root may give a file away; anyone else's new file stays theirs.
    struct stat made {};
    if (::fstat(Fd_, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(Fd_, old.st_uid, old.st_gid) != 0 && errno != EPERM)
        Fail();
    else if (::fchmod(Fd_, old.st_mode & ModeBits) != 0)
        Fail();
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
    if (Way_ != TWay::Replace) {
        ::close(Fd_);
        Fd_ = -1;
        return;
    }
    TSignalsHeld held;
    ::close(Fd_);
    Fd_ = -1;
    ::unlink(TempPath_.c_str());
    StopWatching();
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
    if (Way_ != TWay::Replace) {
        // A regular file behind a descriptor is flushed to disk, so that a full disk shows here;
        // a pipe or a device has nothing to flush.
        struct stat info {};
        if (::fstat(Fd_, &info) == 0 && S_ISREG(info.st_mode) && ::fsync(Fd_) != 0)
            return Fail();
        const int fd = Fd_;
        Fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            Error_ = std::strerror(errno);
            return false;
        }
        return true;
    }
    if (::fsync(Fd_) != 0)
        return Fail();
    TSignalsHeld held;
    if (::rename(TempPath_.c_str(), Path_.c_str()) != 0)
        return Fail();
    ::close(Fd_);
    Fd_ = -1;
    StopWatching();
    return true;
}

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    TAtomicFile file(path);
    if (file.Write(bytes.data(), bytes.size()) && file.Commit())
        return {};
    return file.Error();
}
