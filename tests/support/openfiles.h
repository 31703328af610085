// How many files this process holds open, for the checks that a reader
// closes every file it opens (the tests and the fuzz targets alike).
#ifndef TESTS_SUPPORT_OPENFILES_H
#define TESTS_SUPPORT_OPENFILES_H

#include <dirent.h>

// The entries of /proc/self/fd, the listing's own descriptor included;
// -1 where the folder cannot be read.
inline int OpenFiles()
{
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr)
        return -1;
    int n = 0;
    while (readdir(d) != nullptr)
        ++n;
    closedir(d);
    return n;
}

#endif
