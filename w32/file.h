#ifndef W32_FILE_H
#define W32_FILE_H

// Files of the platform layer over POSIX descriptors: opening with access,
// creation disposition and sharing, reading, writing, 64-bit positions and
// sizes, truncation, flushing, memory-mapped sections, and the directory
// services (delete, create, remove, current directory). Names are "/"
// separated, in the program's 8-bit text; the calls convert them to the
// system's and back (w32/names.h).

#include "w32/handle.h"
#include "w32/windef.h"

#include <cstdint>
#include <string>

typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;

struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

// 100-nanosecond intervals since 1 January 1601, universal time.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

#define MAX_PATH 260

// Access rights.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

// Sharing: 0 means exclusive (the file cannot be opened again until closed).
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Creation dispositions.
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

// Attributes and flags.
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u

// Move methods.
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

// Page protections and view accesses of sections.
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// Error modes (accepted; there are no system message boxes to switch off).
#define SEM_FAILCRITICALERRORS 0x0001u
#define SEM_NOOPENFILEERRORBOX 0x8000u

// ---- Why a call failed -------------------------------------------------------
//
// Every file and directory call of this layer that fails sets the calling
// thread's last error (GetLastError) from the system's error of the call
// that failed, so that the layers above can tell the user the real cause.
// A call that succeeds leaves the last error as it was.
// A folder on the way may not be entered, or the folder may not be written.
#define ERROR_ACCESS_DENIED 5u
// No file of that name (its folder is there); a folder on the way missing.
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3u
// A part of the path is not a folder (ENOTDIR); the name is a folder's
// (EISDIR); the name, or one of its parts, is too long (ENAMETOOLONG).
#define ERROR_DIRECTORY 267u
#define ERROR_DIRECTORY_NOT_SUPPORTED 336u
#define ERROR_FILENAME_EXCED_RANGE 206u
// The file is there and may not be written.
#define ERROR_FILE_READ_ONLY 6009u
// The disk is read-only (EROFS), full (ENOSPC), or the user's quota is
// reached (EDQUOT); an input/output error (EIO).
#define ERROR_WRITE_PROTECT 19u
#define ERROR_DISK_FULL 112u
#define ERROR_DISK_QUOTA_EXCEEDED 1295u
#define ERROR_IO_DEVICE 1117u
// Another opening holds the file; a loop of symbolic links; the rest.
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_CANT_RESOLVE_FILENAME 1921u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_BUSY 170u
#define ERROR_FILE_TOO_LARGE 223u
#define ERROR_GEN_FAILURE 31u
// The file is there and may not be read (a code of this layer's own, with
// the bit Win32 keeps for codes that are not the system's).
#define W32_ERROR_FILE_UNREADABLE 0x20000001u

// The error code of a system error number (errno): the codes above, 0 for
// 0, ERROR_GEN_FAILURE for a number none of them tells.
DWORD W32_ErrorOfErrno(int error);

// ---- Files -----------------------------------------------------------------

// Opens or creates a file. Exclusive opening (share 0) takes an exclusive
// advisory lock and fails while another opening holds the file, even in this
// process; any other share mode takes a shared lock. Directories cannot be
// opened. Truncation happens only once the lock is held. A pipe name
// ("\\.\pipe\...") connects to the pipe server of that name instead
// (w32/pipe.h). INVALID_HANDLE_VALUE on failure; with CREATE_NEW, a name
// that is taken fails with the last error ERROR_ALREADY_EXISTS.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void* security, DWORD creation,
                   DWORD flags, HANDLE template_file);
BOOL ReadFile(HANDLE file, LPVOID data, DWORD size, DWORD* done, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, DWORD* done, void* overlapped);
// Moves the position; a resulting position below 0 fails and keeps it.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* new_pos, DWORD method);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Cuts (or extends) the file at the current position.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);

// ---- Sections (memory-mapped files and shared memory) ----------------------

// A section over an open file, or, with INVALID_HANDLE_VALUE, over shared
// memory (named: visible to other processes by that name until its creator
// closes it; unnamed: private to the holders of the handle). A named section
// that exists already is opened, grown to the size asked when it is
// smaller. Null on failure.
HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name);
// Opens an existing named section; null when there is none.
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
// Maps `size` bytes (0: to the end of the section) at the offset; any offset
// inside the section is accepted, on a page boundary or not. Null on failure.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                     SIZE_T size);
BOOL UnmapViewOfFile(LPCVOID address);
BOOL FlushViewOfFile(LPCVOID address, SIZE_T size);

// ---- Directory services ----------------------------------------------------

BOOL DeleteFileA(LPCSTR name);
// What the name is, a symbolic link followed, found without opening it:
// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for a regular
// file, FILE_ATTRIBUTE_DEVICE for anything else (a named pipe, a device, a
// socket), whose opening or reading may wait for another process.
// INVALID_FILE_ATTRIBUTES, with the last error, when nothing can be found
// there (a missing name, a dangling link, a folder on the way not entered).
DWORD GetFileAttributesA(LPCSTR name);
// Renames a file; with MOVEFILE_REPLACE_EXISTING an existing file of the new
// name is replaced in one step (both names on the same file system), never
// left half. Without it an existing new name fails, in one step, with the
// last error ERROR_ALREADY_EXISTS. With
// MOVEFILE_WRITE_THROUGH the directory that holds the new name is synced
// before the call returns, so that the rename survives a crash.
//
// A replacement changes the file's bytes and keeps what a careful
// editor's save keeps of the file:
// - a new name that is a symbolic link (or a chain of them) is left as it
//   is, and the file where the chain ends is replaced (W32_ReplacedFileName);
// - a file that the caller may not write is not replaced: the call fails
//   with the last error ERROR_FILE_READ_ONLY (the folder's permission, which
//   a rename alone asks for, is not enough);
// - the moved file takes the replaced file's owner and group where the
//   caller may give them, then its permission bits, before it takes its
//   place; a file that could not take the bits does not replace it. The
//   bits go only with what they were given to: the set-user-id bit only
//   with the owner, and, when the group cannot be kept (a user who is no
//   member of it), neither the set-group-id bit nor the group's bits, which
//   would otherwise open the file to the user's own group. An owner the
//   caller may not give (another user's file that he may write) becomes
//   the caller;
// - nothing else: the file has the times of its writing, and none of the
//   old file's extended attributes or access lists.
// A new name that names nothing keeps the moved file as it is, except a
// temporary file of W32_CreateTemporaryFile: it takes there the permissions
// of a new file of the user's (what the umask leaves of 0666), which it
// never had while it was written.
#define ERROR_ALREADY_EXISTS 183u
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u
BOOL MoveFileExA(LPCSTR existing, LPCSTR new_name, DWORD flags);
// The file that a replacement of `name` lands on: the name itself, or, for
// a symbolic link, where its chain of links ends (a relative link read from
// its own folder), whether that file exists or not. Written into `out` in
// the program's text; the length without the zero, or, when `out` is too
// small, the size it needs with the zero and nothing written. 0 for a chain
// that leads back into itself or is too long to follow.
DWORD W32_ReplacedFileName(LPCSTR name, LPSTR out, DWORD size);
// Makes the temporary file for the contents that are to replace `target`
// (by a move of the file to that name): a new, empty file that its owner
// alone may read or write (mode 0600, whatever the umask), so that nothing
// written into it shows to others before the move gives it the replaced
// file's permissions, or a new file's. It is named
// "<target>.<process>-<number><suffix>.saving", beside the target, or, where
// that name does not fit `size` bytes or is too long for the system, and
// when `target` ends in "/" (a folder),
// "<folder>/.<process>-<number><suffix>.saving" in the target's folder. A
// name already taken (a killed process's) is passed for the next number. The
// file is closed and its name written into `out` (in the program's text).
// The name's length; 0 when no file could be made there.
// Where the file system can (O_TMPFILE), the file has no name on the disk
// while it is written: the name made keeps the saves apart and goes at
// once, the file is held by this process and reached by the name given
// through every call of this layer, and the move (MoveFileExA) gives it
// that name again just before the rename. So a process killed before the
// move leaves no temporary file behind; DeleteFileA lets it go.
DWORD W32_CreateTemporaryFile(LPCSTR target, LPCSTR suffix, LPSTR out, DWORD size);
// The system's name by which another opener (the interpreter's devices)
// reaches the file: for a temporary file without a name on the disk, the
// descriptor of this process that holds it ("/proc/self/fd/<n>"); for any
// other, its system name.
std::string W32_ReachableSystemName(LPCSTR name);
// Whether the file reached the system's limit on the size of the files
// this process writes (RLIMIT_FSIZE): a write past it fails (EFBIG, told
// as ERROR_FILE_TOO_LARGE), so a file that stands at the limit was cut
// there, unless its writer stopped on the limit's last byte. For the files
// of writers that do not tell every failed write (the interpreter's
// devices): TRUE, with ERROR_FILE_TOO_LARGE as the last error, when it
// reached it; FALSE for a file below it, without a limit or not there.
BOOL W32_FileReachedSizeLimit(LPCSTR name);
BOOL CreateDirectoryA(LPCSTR name, void* security);
BOOL RemoveDirectoryA(LPCSTR name);
BOOL SetCurrentDirectoryA(LPCSTR name);
// Characters written without the terminating zero; when the buffer is too
// small, the size it needs with the zero, and nothing is written. 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

UINT SetErrorMode(UINT mode);

// ---- File times ------------------------------------------------------------

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);

// ---- Test support ----------------------------------------------------------

// Makes the disk that holds `folder` fail as a faulty disk fails, for the
// failures a test cannot make for real: from now on the calls of this layer
// on names under the folder fail with the system error `error` (an errno
// value), told through the last error as the system's own failure is.
// ENOSPC or EDQUOT, a full disk: writes and syncs fail. EROFS, a read-only
// disk: nothing can be made, opened for writing, written, synced, renamed
// or removed there. EIO, a failing disk: reads, writes and syncs fail.
// Names are compared as the system reads them, a relative name from the
// current directory. A null folder or an error of 0 ends it.
void W32_SimulateDiskFault(LPCSTR folder, int error);

#endif
