#ifndef W32_DIR_H
#define W32_DIR_H

// Directory searches of the platform layer over opendir/readdir/statx.
// A pattern is a directory name, "/", and a last element that may hold the
// wildcards "*" and "?"; without wildcards the search finds that one entry.
// Entries: a name that begins with a dot is hidden; an entry this user
// cannot write is read-only; "." and ".." are found like other entries.
// Patterns and the names found are in the program's 8-bit text
// (w32/names.h); wildcards match the names as the program reads them. An
// entry whose name, so read, does not fit cFileName is left out.

#include "w32/file.h"

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

// INVALID_HANDLE_VALUE when nothing matches. The last error then tells
// why: ERROR_ACCESS_DENIED when the system would not look (a folder on the
// way that the caller may not enter, or the folder searched that it may not
// read, so that the entry may well be there), ERROR_FILE_NOT_FOUND when
// the folder searched holds no such entry, ERROR_PATH_NOT_FOUND when it is
// missing, or the system's own reason (a part of the path that is not a
// folder, a name too long...).
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

#endif
