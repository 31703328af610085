#include "w32/file.h"

#include "w32/kernel.h"
#include "w32/names.h"
#include "w32/pipe.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A write past the system's limit on a file's size (RLIMIT_FSIZE, `ulimit
// -f`) ends the process by SIGXFSZ unless the signal is ignored, taking the
// user's unsaved edits with it; ignored, the write fails with EFBIG as a
// write to a full disk fails, and is told so (ERROR_FILE_TOO_LARGE). Set
// as the library loads, before any thread, the interpreter's included,
// writes a file; a handler the program installed first is left alone.
struct WritesPastTheSizeLimitFail {
    WritesPastTheSizeLimitFail()
    {
        struct sigaction now {};
        if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
            return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
} const writes_past_the_size_limit_fail;

// An open file: its descriptor and its system name (deleted on closing
// when asked).
class FileObject : public W32_KernelObject {
public:
    int fd = -1;
    bool delete_on_close = false;
    std::string name;

    bool Release() override
    {
        bool ok = true;
        if (delete_on_close)
            ::unlink(name.c_str());
        // A close can tell of a write that failed late.
        if (fd >= 0 && ::close(fd) != 0) {
            SetLastError(W32_ErrorOfErrno(errno));
            ok = false;
        }
        fd = -1;
        return ok;
    }
    int Kind() const override { return W32_KIND_FILE; }
};

// A section: a descriptor of its own (a duplicate of the file's, a shared
// memory object, or an anonymous memory file), its size and its protection.
class MappingObject : public W32_KernelObject {
public:
    int fd = -1;
    uint64_t size = 0;
    DWORD protect = PAGE_READONLY;
    std::string shm_name; // set when this handle created the named object

    bool Release() override
    {
        if (!shm_name.empty())
            ::shm_unlink(shm_name.c_str());
        bool ok = fd < 0 || ::close(fd) == 0;
        fd = -1;
        return ok;
    }
    int Kind() const override { return W32_KIND_MAPPING; }
};

FileObject* AsFile(HANDLE h)
{
    return static_cast<FileObject*>(W32_KernelObject::FromHandle(h, W32_KIND_FILE));
}

MappingObject* AsMapping(HANDLE h)
{
    return static_cast<MappingObject*>(W32_KernelObject::FromHandle(h, W32_KIND_MAPPING));
}

// The views mapped so far: the address handed out, with the page-aligned
// block that really was mapped.
struct View {
    void* base;
    size_t length;
};
std::mutex views_mutex;
std::map<const void*, View>& Views()
{
    static std::map<const void*, View> views;
    return views;
}

// Shared-memory object names have one leading "/" and no other; long or odd
// logical names are folded into a hash.
std::string ShmName(const char* name)
{
    std::string out = "/zuvi-" + std::to_string(::getuid()) + "-";
    std::string logical(name);
    bool plain = logical.size() <= 120;
    for (char c : logical)
        if (c == '/' || c == '\\' || c == '\0')
            plain = false;
    if (plain)
        return out + logical;
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : logical) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return out + "h" + hex;
}

const uint64_t kEpochDelta = 11644473600ull; // seconds from 1601 to 1970

uint64_t FileTimeValue(const FILETIME* ft)
{
    return (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
}

void SetFileTimeValue(FILETIME* ft, uint64_t v)
{
    ft->dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
    ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

// The name a replacement of the system's name lands on: where its chain
// of symbolic links ends; empty for a chain that does not end.
std::string LandingName(const std::string& system_name)
{
    std::string name = system_name;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return name;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.c_str(), &link[0], link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size())
            return std::string();
        link.resize(static_cast<size_t>(n));
        const std::string::size_type slash = name.rfind('/');
        if (link[0] != '/' && slash != std::string::npos)
            link = name.substr(0, slash + 1) + link;
        name = link;
    }
    return std::string();
}

// Gives the file about to replace another that file's owner and group
// where the caller may, then its permission bits; false when the bits
// could not be set (the new file would otherwise show what the old one
// kept private). A group that could not be kept takes its bits along: the
// file's group is then the user's own, which the old file did not let in.
bool TakeOwnerAndMode(const std::string& file, const struct stat& old)
{
    if (::lchown(file.c_str(), old.st_uid, old.st_gid) != 0)
        (void)::lchown(file.c_str(), static_cast<uid_t>(-1), old.st_gid);
    struct stat now;
    if (::lstat(file.c_str(), &now) != 0)
        return false;
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (now.st_gid != old.st_gid)
        mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
    return ::chmod(file.c_str(), mode) == 0;
}

// The temporary files W32_CreateTemporaryFile made that were neither moved
// nor deleted yet, by system name, with the file each name was given: a
// file put under the name since is no temporary file. A file written
// without a name on the disk is held by its descriptor (-1 once named).
struct Temporary {
    dev_t device;
    ino_t inode;
    int unnamed;
};
std::mutex temporaries_mutex;
std::map<std::string, Temporary>& Temporaries()
{
    static std::map<std::string, Temporary> temporaries;
    return temporaries;
}

bool IsTemporary(const std::string& system_name, const struct stat& st)
{
    std::lock_guard<std::mutex> hold(temporaries_mutex);
    const auto it = Temporaries().find(system_name);
    return it != Temporaries().end() && it->second.device == st.st_dev &&
           it->second.inode == st.st_ino;
}

void ForgetTemporary(const std::string& system_name)
{
    std::lock_guard<std::mutex> hold(temporaries_mutex);
    Temporaries().erase(system_name);
}

// The name the system reaches a file by: a temporary file without a name
// on the disk through the descriptor that holds it.
std::string Reachable(const std::string& system_name)
{
    std::lock_guard<std::mutex> hold(temporaries_mutex);
    const auto it = Temporaries().find(system_name);
    if (it == Temporaries().end() || it->second.unnamed < 0)
        return system_name;
    return "/proc/self/fd/" + std::to_string(it->second.unnamed);
}

// Gives a temporary file written without a name its name on the disk, for
// its move: false (errno set) when it cannot be given.
bool NameTemporary(const std::string& system_name)
{
    std::lock_guard<std::mutex> hold(temporaries_mutex);
    const auto it = Temporaries().find(system_name);
    if (it == Temporaries().end() || it->second.unnamed < 0)
        return true;
    const std::string held = "/proc/self/fd/" + std::to_string(it->second.unnamed);
    if (::linkat(AT_FDCWD, held.c_str(), AT_FDCWD, system_name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    ::close(it->second.unnamed);
    it->second.unnamed = -1;
    return true;
}

// Lets go of a temporary file written without a name: it is gone with its
// descriptor. False for any other file.
bool DropUnnamed(const std::string& system_name)
{
    std::lock_guard<std::mutex> hold(temporaries_mutex);
    const auto it = Temporaries().find(system_name);
    if (it == Temporaries().end() || it->second.unnamed < 0)
        return false;
    ::close(it->second.unnamed);
    Temporaries().erase(it);
    return true;
}

// The permission bits of a new file of the user's: 0666 less the umask,
// read without setting it (another thread may be creating a file).
mode_t NewFileMode()
{
    unsigned mask = 077; // the safe side, should the system not tell
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

// ---- Failures ------------------------------------------------------------------

// What a call does with a name, for the failures a faulty disk gives it.
enum class Step { MAKE, OPEN_WRITE, WRITE, SYNC, READ, REMOVE, RENAME };

// The disk fault a test simulates (W32_SimulateDiskFault).
struct DiskFault {
    std::mutex lock;
    std::atomic<bool> active{false};
    std::string folder; // absolute, as the system reads it
    int error = 0;
};

DiskFault& TheDiskFault()
{
    static DiskFault fault;
    return fault;
}

std::string Absolute(const std::string& system_name)
{
    if (!system_name.empty() && system_name[0] == '/')
        return system_name;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return system_name;
    return std::string(cwd) + "/" + system_name;
}

// The error a simulated faulty disk gives the step on the name; 0 when it
// gives none.
int SimulatedFault(const std::string& system_name, Step step)
{
    DiskFault& fault = TheDiskFault();
    if (!fault.active.load(std::memory_order_acquire))
        return 0;
    std::lock_guard<std::mutex> hold(fault.lock);
    const std::string name = Absolute(system_name);
    const std::string& folder = fault.folder;
    if (fault.error == 0 || name.compare(0, folder.size(), folder) != 0 ||
        (name.size() > folder.size() && name[folder.size()] != '/'))
        return 0;
    switch (fault.error) {
    case ENOSPC:
    case EDQUOT:
        return step == Step::WRITE || step == Step::SYNC ? fault.error : 0;
    case EIO:
        return step == Step::READ || step == Step::WRITE || step == Step::SYNC ? EIO : 0;
    case EROFS:
        return step == Step::READ ? 0 : EROFS;
    default:
        return fault.error;
    }
}

// What a refusal of the system is about: the file itself, or the folders
// on the way to it.
enum class Access { NONE, READ, WRITE };

// Whether the folder that holds the name is there.
bool FolderIsThere(const std::string& system_name)
{
    const std::string::size_type slash = system_name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : system_name.substr(0, slash);
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets the last error from the system's error number of a call that failed
// on the name (none: the plain code of the number) and answers FALSE. A
// missing name is a missing file when its folder is there, else a missing
// folder. A refusal (EACCES, EPERM) of an access to the name is the file's
// own when the file is there for the caller to see (read-only, or
// unreadable), else its folder's (not to be entered, or not to be written).
BOOL Fail(int error, const std::string& system_name = std::string(), Access access = Access::NONE)
{
    DWORD code = W32_ErrorOfErrno(error);
    if (!system_name.empty()) {
        struct stat st;
        if (error == ENOENT)
            code = FolderIsThere(system_name) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        else if ((error == EACCES || error == EPERM) && access != Access::NONE &&
                 ::stat(system_name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            code = access == Access::WRITE ? ERROR_FILE_READ_ONLY : W32_ERROR_FILE_UNREADABLE;
    }
    SetLastError(code);
    return FALSE;
}

// The simulated fault of the step on the name, told as the system's
// failure; FALSE when there is one.
BOOL Faulty(const std::string& system_name, Step step, Access access = Access::NONE)
{
    const int error = SimulatedFault(system_name, step);
    return error == 0 ? TRUE : Fail(error, system_name, access);
}

} // namespace

DWORD W32_ErrorOfErrno(int error)
{
    switch (error) {
    case 0:
        return 0;
    case ENOENT:
        return DWORD(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return ERROR_DIRECTORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EISDIR:
        return ERROR_DIRECTORY_NOT_SUPPORTED;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EDQUOT:
        return ERROR_DISK_QUOTA_EXCEEDED;
    case EIO:
        return ERROR_IO_DEVICE;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EWOULDBLOCK:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return DWORD(ERROR_INVALID_HANDLE);
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
        return ERROR_BUSY;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

void W32_SimulateDiskFault(LPCSTR folder, int error)
{
    DiskFault& fault = TheDiskFault();
    std::lock_guard<std::mutex> hold(fault.lock);
    fault.error = folder != nullptr && *folder != '\0' ? error : 0;
    fault.folder = fault.error != 0 ? Absolute(W32_SystemName(folder)) : std::string();
    while (fault.folder.size() > 1 && fault.folder.back() == '/')
        fault.folder.pop_back();
    fault.active.store(fault.error != 0, std::memory_order_release);
}

// ---- Files -------------------------------------------------------------------

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void*, DWORD creation, DWORD flags,
                   HANDLE)
{
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Pipe names ignore case, as the pipe calls do.
    if (::strncasecmp(name, W32_PIPE_PREFIX, sizeof(W32_PIPE_PREFIX) - 1) == 0)
        return W32_PipeOpenClient(name);
    bool want_read = (access & GENERIC_READ) != 0;
    bool want_write = (access & GENERIC_WRITE) != 0;
    int oflags = O_CLOEXEC;
    if (want_read && want_write)
        oflags |= O_RDWR;
    else if (want_write)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    bool truncate = false;
    switch (creation) {
    case CREATE_NEW:
        oflags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        oflags |= O_CREAT;
        truncate = true;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        oflags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!want_write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        truncate = true;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (flags & FILE_FLAG_WRITE_THROUGH)
        oflags |= O_DSYNC;

    // Opened without waiting: a named pipe of the file system would hold
    // the caller in open() until some other process opened its other end.
    // Once open, the descriptor waits again as any file's does; a pipe that
    // nobody writes to then reads as an empty file.
    const std::string system_name = W32_SystemName(name);
    const Access asked = want_write ? Access::WRITE : Access::READ;
    if ((want_write || (oflags & O_CREAT) != 0) &&
        !Faulty(system_name, Step::OPEN_WRITE, Access::WRITE))
        return INVALID_HANDLE_VALUE;
    const std::string reached = Reachable(system_name);
    int fd;
    do
        fd = ::open(reached.c_str(), oflags | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail(errno, system_name, asked);
        return INVALID_HANDLE_VALUE;
    }
    // Whatever fails from here is told as it failed, the descriptor closed.
    const auto given_up = [fd](int error) {
        ::close(fd);
        Fail(error);
        return INVALID_HANDLE_VALUE;
    };

    struct stat st;
    if (::fstat(fd, &st) != 0)
        return given_up(errno);
    if (S_ISDIR(st.st_mode))
        return given_up(EISDIR);
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return given_up(errno);
    int lock = share == 0 ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lock | LOCK_NB) != 0)
        return given_up(errno);
    if (truncate && want_write && ::ftruncate(fd, 0) != 0)
        return given_up(errno);
    FileObject* file = new FileObject;
    file->fd = fd;
    file->name = system_name;
    file->delete_on_close = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    return W32_KernelObject::Open(file, INVALID_HANDLE_VALUE);
}

BOOL ReadFile(HANDLE h, LPVOID data, DWORD size, DWORD* done, void*)
{
    if (W32_KernelObject::FromHandle(h, W32_KIND_PIPE))
        return W32_PipeRead(h, data, size, done);
    if (done)
        *done = 0;
    FileObject* file = AsFile(h);
    if (file == nullptr)
        return Fail(EBADF);
    if (data == nullptr && size != 0)
        return Fail(EINVAL);
    if (size != 0 && !Faulty(file->name, Step::READ))
        return FALSE;
    DWORD total = 0;
    while (total < size) {
        ssize_t n = ::read(file->fd, static_cast<char*>(data) + total, size - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (done)
                *done = total;
            return Fail(errno);
        }
        if (n == 0)
            break; // end of the file
        total += static_cast<DWORD>(n);
    }
    if (done)
        *done = total;
    return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID data, DWORD size, DWORD* done, void*)
{
    if (W32_KernelObject::FromHandle(h, W32_KIND_PIPE))
        return W32_PipeWrite(h, data, size, done);
    if (done)
        *done = 0;
    FileObject* file = AsFile(h);
    if (file == nullptr)
        return Fail(EBADF);
    if (data == nullptr && size != 0)
        return Fail(EINVAL);
    if (size != 0 && !Faulty(file->name, Step::WRITE))
        return FALSE;
    DWORD total = 0;
    while (total < size) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(data) + total, size - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (done)
                *done = total;
            return Fail(errno);
        }
        total += static_cast<DWORD>(n);
    }
    if (done)
        *done = total;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* new_pos, DWORD method)
{
    FileObject* file = AsFile(h);
    if (file == nullptr)
        return Fail(EBADF);
    int whence;
    switch (method) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        return Fail(EINVAL);
    }
    off_t pos = ::lseek(file->fd, static_cast<off_t>(distance.QuadPart), whence);
    if (pos < 0)
        return Fail(errno); // EINVAL for a position before the start
    if (new_pos)
        new_pos->QuadPart = pos;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size)
{
    FileObject* file = AsFile(h);
    struct stat st;
    if (file == nullptr)
        return Fail(EBADF);
    if (size == nullptr)
        return Fail(EINVAL);
    if (::fstat(file->fd, &st) != 0)
        return Fail(errno);
    size->QuadPart = st.st_size;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE h)
{
    FileObject* file = AsFile(h);
    if (file == nullptr)
        return Fail(EBADF);
    off_t pos = ::lseek(file->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(file->fd, pos) != 0)
        return Fail(errno);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE h)
{
    // Pipe messages leave with each write: nothing to flush.
    if (W32_KernelObject::FromHandle(h, W32_KIND_PIPE))
        return W32_PipeDescriptor(h) >= 0;
    FileObject* file = AsFile(h);
    if (file == nullptr)
        return Fail(EBADF);
    if (!Faulty(file->name, Step::SYNC))
        return FALSE;
    return ::fsync(file->fd) == 0 ? TRUE : Fail(errno);
}

// ---- Sections ----------------------------------------------------------------

HANDLE CreateFileMappingA(HANDLE file_handle, void*, DWORD protect, DWORD size_high, DWORD size_low,
                          LPCSTR name)
{
    uint64_t size = (static_cast<uint64_t>(size_high) << 32) | size_low;
    bool writable = protect == PAGE_READWRITE;
    MappingObject* map = new MappingObject;
    map->protect = protect;
    if (file_handle == INVALID_HANDLE_VALUE) {
        if (size == 0) {
            delete map;
            return nullptr;
        }
        int fd;
        if (name != nullptr && *name != '\0') {
            std::string shm = ShmName(name);
            fd = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                map->shm_name = shm;
            } else if (errno == EEXIST) {
                fd = ::shm_open(shm.c_str(), O_RDWR, 0600);
            }
        } else {
            fd = ::memfd_create("zuvi-section", MFD_CLOEXEC);
        }
        if (fd < 0) {
            delete map;
            return nullptr;
        }
        map->fd = fd;
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            map->Release();
            delete map;
            return nullptr;
        }
        if (static_cast<uint64_t>(st.st_size) < size &&
            ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            map->Release();
            delete map;
            return nullptr;
        }
        map->size =
            size > static_cast<uint64_t>(st.st_size) ? size : static_cast<uint64_t>(st.st_size);
        return W32_KernelObject::Open(map, nullptr);
    }

    FileObject* file = AsFile(file_handle);
    if (file == nullptr) {
        delete map;
        return nullptr;
    }
    struct stat st;
    if (::fstat(file->fd, &st) != 0) {
        delete map;
        return nullptr;
    }
    uint64_t file_size = static_cast<uint64_t>(st.st_size);
    if (size == 0)
        size = file_size;
    if (size == 0 || (size > file_size && !writable)) {
        delete map;
        return nullptr;
    }
    if (size > file_size && ::ftruncate(file->fd, static_cast<off_t>(size)) != 0) {
        delete map;
        return nullptr;
    }
    map->fd = ::fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
    if (map->fd < 0) {
        delete map;
        return nullptr;
    }
    map->size = size;
    return W32_KernelObject::Open(map, nullptr);
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    int fd = ::shm_open(ShmName(name).c_str(), O_RDWR, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    MappingObject* map = new MappingObject;
    map->fd = fd;
    map->size = static_cast<uint64_t>(st.st_size);
    map->protect = (access & FILE_MAP_WRITE)   ? PAGE_READWRITE
                   : (access == FILE_MAP_COPY) ? PAGE_WRITECOPY
                                               : PAGE_READONLY;
    return W32_KernelObject::Open(map, nullptr);
}

LPVOID MapViewOfFile(HANDLE h, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T size)
{
    MappingObject* map = AsMapping(h);
    if (map == nullptr)
        return nullptr;
    uint64_t offset = (static_cast<uint64_t>(offset_high) << 32) | offset_low;
    if (offset >= map->size)
        return nullptr;
    if (size == 0)
        size = static_cast<SIZE_T>(map->size - offset);
    if (size > map->size - offset)
        return nullptr;

    int prot = PROT_READ;
    int flags = MAP_SHARED;
    if (access == FILE_MAP_COPY) {
        prot |= PROT_WRITE;
        flags = MAP_PRIVATE;
    } else if (access & FILE_MAP_WRITE) {
        if (map->protect != PAGE_READWRITE)
            return nullptr;
        prot |= PROT_WRITE;
    }
    uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    uint64_t start = offset - offset % page;
    size_t length = static_cast<size_t>(offset - start) + size;
    void* base = ::mmap(nullptr, length, prot, flags, map->fd, static_cast<off_t>(start));
    if (base == MAP_FAILED)
        return nullptr;
    void* address = static_cast<char*>(base) + (offset - start);
    std::lock_guard<std::mutex> hold(views_mutex);
    Views()[address] = View{base, length};
    return address;
}

BOOL UnmapViewOfFile(LPCVOID address)
{
    View view;
    {
        std::lock_guard<std::mutex> hold(views_mutex);
        auto it = Views().find(address);
        if (it == Views().end())
            return FALSE;
        view = it->second;
        Views().erase(it);
    }
    return ::munmap(view.base, view.length) == 0 ? TRUE : FALSE;
}

BOOL FlushViewOfFile(LPCVOID address, SIZE_T size)
{
    View view;
    {
        std::lock_guard<std::mutex> hold(views_mutex);
        auto it = Views().upper_bound(address);
        if (it == Views().begin())
            return FALSE;
        --it;
        view = it->second;
    }
    const char* a = static_cast<const char*>(address);
    const char* base = static_cast<const char*>(view.base);
    if (a < base || a >= base + view.length)
        return FALSE;
    size_t rest = view.length - static_cast<size_t>(a - base);
    if (size == 0 || size > rest)
        size = rest;
    uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    size_t skip = static_cast<size_t>(a - base) % page;
    char* from = const_cast<char*>(a) - skip;
    return ::msync(from, size + skip, MS_SYNC) == 0 ? TRUE : FALSE;
}

// ---- Directory services ------------------------------------------------------

BOOL DeleteFileA(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return Fail(ENOENT);
    const std::string system_name = W32_SystemName(name);
    if (!Faulty(system_name, Step::REMOVE))
        return FALSE;
    if (DropUnnamed(system_name))
        return TRUE;
    struct stat st;
    if (::lstat(system_name.c_str(), &st) != 0)
        return Fail(errno, system_name);
    if (S_ISDIR(st.st_mode))
        return Fail(EISDIR);
    if (::unlink(system_name.c_str()) != 0)
        return Fail(errno, system_name);
    ForgetTemporary(system_name);
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name)
{
    if (name == nullptr || *name == '\0') {
        Fail(ENOENT);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string system_name = W32_SystemName(name);
    struct stat st;
    if (::stat(Reachable(system_name).c_str(), &st) != 0) {
        Fail(errno, system_name);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
}

namespace {

// A replaced file this big or bigger has its blocks freed apart.
constexpr off_t kFreeApartFrom = off_t(1) << 20;

// Closes the descriptor on a thread of its own (here when no thread can be
// had): the last reference to a file no name leads to frees its blocks.
void CloseApart(int fd)
{
    if (fd < 0)
        return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (...) {
        ::close(fd);
    }
}

} // namespace

BOOL MoveFileExA(LPCSTR existing, LPCSTR new_name, DWORD flags)
{
    if (existing == nullptr || *existing == '\0' || new_name == nullptr || *new_name == '\0')
        return Fail(EINVAL);
    const std::string from = W32_SystemName(existing);
    std::string to = W32_SystemName(new_name);
    if (!Faulty(from, Step::RENAME) || !Faulty(to, Step::RENAME))
        return FALSE;
    // A temporary file written without a name takes its own first, for
    // the moment of the rename.
    if (!NameTemporary(from))
        return Fail(errno, from);
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return Fail(errno, from);
    if (S_ISDIR(st.st_mode))
        return Fail(EISDIR);
    // A temporary file was its owner's alone while it was written; a new
    // name makes it a new file of the user's.
    const bool temporary = IsTemporary(from, st);
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
        if (temporary)
            (void)::chmod(from.c_str(), NewFileMode());
        // link() refuses an existing name atomically; the old name then goes.
        // A file system without hard links still refuses in one step.
        bool moved = ::link(from.c_str(), to.c_str()) == 0;
        if (moved)
            ::unlink(from.c_str());
        else if (errno != EEXIST && errno != ENOENT && errno != ENOTDIR && errno != EACCES)
            moved =
                ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
        if (!moved)
            return Fail(errno, to);
    } else {
        // A link stays; the file it leads to is replaced.
        to = LandingName(to);
        if (to.empty())
            return Fail(ELOOP);
        struct stat old;
        int held = -1;
        if (::lstat(to.c_str(), &old) == 0) {
            if (S_ISDIR(old.st_mode))
                return Fail(EISDIR);
            if (::faccessat(AT_FDCWD, to.c_str(), W_OK, AT_EACCESS) != 0)
                return Fail(errno, to, Access::WRITE);
            if (!TakeOwnerAndMode(from, old))
                return Fail(errno);
            // The old file's blocks are freed when its last name goes, in
            // the call that takes it: tens of milliseconds for a file of
            // tens of megabytes. Held open across the rename, a big one
            // keeps them until it is let go of, on a thread of its own.
            if (S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_size >= kFreeApartFrom)
                held = ::open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        } else if (temporary) {
            (void)::chmod(from.c_str(), NewFileMode());
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int error = errno;
            if (held >= 0)
                ::close(held);
            return Fail(error, to);
        }
        CloseApart(held);
    }
    if (temporary)
        ForgetTemporary(from);
    if (flags & MOVEFILE_WRITE_THROUGH) {
        std::string dir(to);
        std::string::size_type slash = dir.rfind('/');
        dir = slash == std::string::npos ? std::string(".")
              : slash == 0               ? std::string("/")
                                         : dir.substr(0, slash);
        if (!Faulty(dir, Step::SYNC))
            return FALSE;
        int fd;
        do
            fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return Fail(errno);
        const int synced = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        if (synced != 0)
            return Fail(synced);
    }
    return TRUE;
}

DWORD W32_ReplacedFileName(LPCSTR name, LPSTR out, DWORD size)
{
    if (name == nullptr || *name == '\0')
        return 0;
    const std::string landing = LandingName(W32_SystemName(name));
    if (landing.empty())
        return 0;
    const std::string shown = W32_ProgramName(landing.c_str());
    if (out == nullptr || shown.size() + 1 > size)
        return static_cast<DWORD>(shown.size() + 1);
    std::memcpy(out, shown.c_str(), shown.size() + 1);
    return static_cast<DWORD>(shown.size());
}

DWORD W32_CreateTemporaryFile(LPCSTR target, LPCSTR suffix, LPSTR out, DWORD size)
{
    if (target == nullptr || *target == '\0' || out == nullptr) {
        Fail(EINVAL);
        return 0;
    }
    const std::string name(target);
    const std::string folder = name.substr(0, name.rfind('/') + 1); // npos + 1 is 0
    bool beside = folder.size() < name.size();
    // The process and a counter make the name unique among the saves of
    // this machine; the name says what left it there should a killed
    // process not remove it.
    static std::atomic<unsigned> counter{0};
    const std::string process = std::to_string(static_cast<unsigned long>(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tail = "." + process + "-" + std::to_string(++counter) +
                                 (suffix != nullptr ? suffix : "") + ".saving";
        std::string temp = (beside ? name : folder) + tail;
        if (beside && temp.size() >= size) {
            beside = false;
            temp = folder + tail;
        }
        if (temp.size() >= size) {
            Fail(ENAMETOOLONG);
            return 0;
        }
        const std::string system_name = W32_SystemName(temp.c_str());
        if (!Faulty(system_name, Step::MAKE))
            return 0;
        // Made private from the start (0600 whatever the umask, and again
        // should the umask take the owner's own bits): no byte of it is
        // ever readable by another.
        int fd;
        do
            fd = ::open(system_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == ENAMETOOLONG && beside) {
                beside = false;
                continue;
            }
            if (errno == EEXIST)
                continue;
            Fail(errno, system_name, Access::WRITE);
            return 0;
        }
        struct stat st;
        if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(system_name.c_str());
            Fail(error);
            return 0;
        }
        // The file is written without a name on the disk where the system
        // can make one (O_TMPFILE), in the same folder: a process killed
        // before the move leaves nothing behind. The name made above keeps
        // the names of the saves apart and told the folder's refusals; it
        // goes at once, and the move gives the file its name again.
        const std::string::size_type slash = system_name.rfind('/');
        const std::string folder_name = slash == std::string::npos ? std::string(".")
                                        : slash == 0               ? std::string("/")
                                                                   : system_name.substr(0, slash);
        int unnamed = ::open(folder_name.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        struct stat held;
        if (unnamed >= 0 && (::fchmod(unnamed, 0600) != 0 || ::fstat(unnamed, &held) != 0)) {
            ::close(unnamed);
            unnamed = -1;
        }
        if (unnamed >= 0 && ::unlink(system_name.c_str()) == 0)
            st = held;
        else if (unnamed >= 0) {
            ::close(unnamed);
            unnamed = -1;
        }
        ::close(fd);
        {
            std::lock_guard<std::mutex> hold(temporaries_mutex);
            Temporaries()[system_name] = Temporary{st.st_dev, st.st_ino, unnamed};
        }
        std::memcpy(out, temp.c_str(), temp.size() + 1);
        return static_cast<DWORD>(temp.size());
    }
    Fail(EEXIST);
    return 0;
}

BOOL W32_FileReachedSizeLimit(LPCSTR name)
{
    struct rlimit limit;
    if (name == nullptr || *name == '\0' || ::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY)
        return FALSE;
    struct stat st;
    if (::stat(Reachable(W32_SystemName(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<rlim_t>(st.st_size) < limit.rlim_cur)
        return FALSE;
    SetLastError(ERROR_FILE_TOO_LARGE);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, void*)
{
    if (name == nullptr || *name == '\0')
        return Fail(ENOENT);
    const std::string system_name = W32_SystemName(name);
    if (!Faulty(system_name, Step::MAKE))
        return FALSE;
    return ::mkdir(system_name.c_str(), 0777) == 0 ? TRUE : Fail(errno, system_name);
}

BOOL RemoveDirectoryA(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return Fail(ENOENT);
    const std::string system_name = W32_SystemName(name);
    if (!Faulty(system_name, Step::REMOVE))
        return FALSE;
    return ::rmdir(system_name.c_str()) == 0 ? TRUE : Fail(errno, system_name);
}

BOOL SetCurrentDirectoryA(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return Fail(ENOENT);
    const std::string system_name = W32_SystemName(name);
    return ::chdir(system_name.c_str()) == 0 ? TRUE : Fail(errno, system_name);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    char path[PATH_MAX];
    if (::getcwd(path, sizeof path) == nullptr) {
        Fail(errno);
        return 0;
    }
    const std::string name = W32_ProgramName(path);
    size_t n = name.size();
    if (buffer == nullptr || n + 1 > size)
        return static_cast<DWORD>(n + 1);
    std::memcpy(buffer, name.c_str(), n + 1);
    return static_cast<DWORD>(n);
}

UINT SetErrorMode(UINT mode)
{
    static UINT current = 0;
    UINT old = current;
    current = mode;
    return old;
}

// ---- File times --------------------------------------------------------------

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (utc == nullptr || local == nullptr)
        return FALSE;
    uint64_t v = FileTimeValue(utc);
    int64_t secs = static_cast<int64_t>(v / 10000000u) - static_cast<int64_t>(kEpochDelta);
    time_t t = static_cast<time_t>(secs);
    struct tm tm;
    if (::localtime_r(&t, &tm) == nullptr)
        return FALSE;
    int64_t shifted = static_cast<int64_t>(v) + static_cast<int64_t>(tm.tm_gmtoff) * 10000000;
    if (shifted < 0)
        return FALSE;
    SetFileTimeValue(local, static_cast<uint64_t>(shifted));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st)
{
    if (ft == nullptr || st == nullptr)
        return FALSE;
    uint64_t v = FileTimeValue(ft);
    if (v >> 63)
        return FALSE;
    int64_t secs = static_cast<int64_t>(v / 10000000u) - static_cast<int64_t>(kEpochDelta);
    unsigned ms = static_cast<unsigned>((v % 10000000u) / 10000u);
    time_t t = static_cast<time_t>(secs);
    struct tm tm;
    if (::gmtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 > 30827)
        return FALSE;
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ms);
    return TRUE;
}

std::string W32_ReachableSystemName(LPCSTR name)
{
    return name != nullptr ? Reachable(W32_SystemName(name)) : std::string();
}
