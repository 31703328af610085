/*
 * Finds directory entries by pattern and describes each in the Windows find-data form.
 * FindFirstFileA splits the pattern at its last slash: a plain last element is looked up directly,
 * while one with wildcards opens the folder and walks it. The search state lives in a kernel
 * object behind the handle, so each FindNextFileA resumes at the folder's read position until
 * FindClose. Failures to describe an entry travel through errno, which is cleared before each look
 * and turned into the last error when the first search finds nothing.
 */
#include "w32/dir.h"

#include "w32/kernel.h"
#include "w32/names.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FindObject : public W32_KernelObject {
public:
    // Stays null in a search for one named entry, which has nothing more to read.
    DIR* dir = nullptr;
    std::string pattern;
    // A matching entry that could not be described for want of permission.
    bool refused = false;
    // Why the last entry asked for could not be described (an errno).
    int error = 0;

    // A null dir counts as closed, so a repeated call does no harm. FindFirstFileA calls this
    // itself before deleting a search that failed.
    bool Release() override
    {
        bool ok = dir == nullptr || ::closedir(dir) == 0;
        dir = nullptr;
        return ok;
    }
    int Kind() const override { return W32_KIND_FIND; }
};

// Seconds from the start of FILETIME's count to the Unix epoch.
const uint64_t kEpochDelta = 11644473600ull;

// FILETIME counts units of 100 ns: second 0 with 250 ns gives 116444736000000000 + 2. A time
// before the start of that count becomes zero.
FILETIME ToFileTime(int64_t sec, uint32_t nsec)
{
    FILETIME ft = {0, 0};
    int64_t s = sec + static_cast<int64_t>(kEpochDelta);
    if (s < 0)
        return ft;
    uint64_t v = static_cast<uint64_t>(s) * 10000000u + nsec / 100u;
    ft.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return ft;
}

// Describes the entry `name` of the directory `dirfd` (AT_FDCWD: `name` is a
// whole path), following symbolic links; a dangling link describes itself.
bool Describe(int dirfd, const char* name, const char* shown, WIN32_FIND_DATAA* data)
{
    // Leaves room for the terminating zero in cFileName, which the strcpy below relies on. Nothing
    // sets errno here, so a caller that cleared it sees 0.
    if (std::strlen(shown) >= MAX_PATH)
        return false;
    struct statx sx;
    // The second look, at the link itself, runs after any failure of the first; errno then comes
    // from the second.
    if (::statx(dirfd, name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 &&
        ::statx(dirfd, name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    std::memset(data, 0, sizeof *data);
    DWORD att = 0;
    if (S_ISDIR(sx.stx_mode))
        att |= FILE_ATTRIBUTE_DIRECTORY;
    if (shown[0] == '.' && std::strcmp(shown, ".") != 0 && std::strcmp(shown, "..") != 0)
        att |= FILE_ATTRIBUTE_HIDDEN;
    // Read-only: no write permission bit at all, or none that applies to us.
    if ((sx.stx_mode & 0222) == 0 ||
        (::faccessat(dirfd, name, W_OK, AT_EACCESS) != 0 && errno != ENOENT))
        att |= FILE_ATTRIBUTE_READONLY;
    if (att == 0)
        att = FILE_ATTRIBUTE_NORMAL;
    data->dwFileAttributes = att;
    uint64_t size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    // A file of 5 GiB (0x140000000) gives high 1 and low 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    data->ftLastWriteTime = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    data->ftLastAccessTime = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    // Not every file system records a creation time; the returned mask tells whether this one did.
    if (sx.stx_mask & STATX_BTIME)
        data->ftCreationTime = ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    else
        data->ftCreationTime = data->ftLastWriteTime;
    std::strcpy(data->cFileName, shown);
    return true;
}

// Why a search found nothing, from the system's error of the look (none:
// nothing matched): a missing entry is a missing file when the folder
// searched is there, else a missing folder.
DWORD NotFound(int error, const std::string& dir)
{
    if (error != 0 && error != ENOENT)
        return W32_ErrorOfErrno(error);
    struct stat st;
    return ::stat(W32_SystemName(dir.c_str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode)
               ? DWORD(ERROR_FILE_NOT_FOUND)
               : ERROR_PATH_NOT_FOUND;
}

// Advances to the next entry that both matches and can be described. One that matches but cannot
// be described is skipped, leaving its trace in refused and error for FindFirstFileA.
bool NextMatch(FindObject* find, WIN32_FIND_DATAA* data)
{
    for (;;) {
        errno = 0;
        struct dirent* e = ::readdir(find->dir);
        if (e == nullptr)
            return false;
        const std::string shown = W32_ProgramName(e->d_name);
        // "*.*" is the old spelling of "every entry".
        if (find->pattern != "*.*" && ::fnmatch(find->pattern.c_str(), shown.c_str(), 0) != 0)
            continue;
        errno = 0;
        // The system is asked with the raw name, while the converted one is matched and reported.
        if (Describe(::dirfd(find->dir), e->d_name, shown.c_str(), data))
            return true;
        find->refused = find->refused || errno == EACCES;
        find->error = errno;
    }
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    if (pattern == nullptr || *pattern == '\0' || data == nullptr)
        return INVALID_HANDLE_VALUE;
    std::string all(pattern);
    size_t slash = all.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : all.substr(0, slash));
    std::string last = slash == std::string::npos ? all : all.substr(slash + 1);
    if (last.empty())
        return INVALID_HANDLE_VALUE;

    // Only the last element is checked: a wildcard earlier in the path is taken literally.
    if (last.find_first_of("*?") == std::string::npos) {
        // One named entry.
        FindObject* find = new FindObject;
        const std::string system_name = W32_SystemName(pattern);
        errno = 0;
        if (!Describe(AT_FDCWD, system_name.c_str(), last.c_str(), data)) {
            SetLastError(NotFound(errno, dir));
            delete find;
            return INVALID_HANDLE_VALUE;
        }
        return W32_KernelObject::Open(find, INVALID_HANDLE_VALUE);
    }
    FindObject* find = new FindObject;
    find->dir = ::opendir(W32_SystemName(dir.c_str()).c_str());
    find->pattern = last;
    if (find->dir == nullptr) {
        SetLastError(NotFound(errno, dir));
        find->Release();
        delete find;
        return INVALID_HANDLE_VALUE;
    }
    if (!NextMatch(find, data)) {
        // A refusal outranks the other reasons, since a matching entry does exist.
        SetLastError(find->refused ? ERROR_ACCESS_DENIED : NotFound(find->error, dir));
        find->Release();
        delete find;
        return INVALID_HANDLE_VALUE;
    }
    return W32_KernelObject::Open(find, INVALID_HANDLE_VALUE);
}

// A search for one named entry has no open folder, so it ends here at once.
BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data)
{
    FindObject* find = static_cast<FindObject*>(W32_KernelObject::FromHandle(h, W32_KIND_FIND));
    if (find == nullptr || find->dir == nullptr || data == nullptr)
        return FALSE;
    return NextMatch(find, data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE h)
{
    // The kind is checked first, so a handle of another kind is not closed by mistake.
    if (W32_KernelObject::FromHandle(h, W32_KIND_FIND) == nullptr)
        return FALSE;
    return CloseHandle(h);
}
