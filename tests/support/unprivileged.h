#ifndef TESTS_SUPPORT_UNPRIVILEGED_H
#define TESTS_SUPPORT_UNPRIVILEGED_H

// A part of a test run as a user without privileges. The tests run as root
// in CI, and root writes any file whatever its permissions say: what a
// user meets at a read-only file is seen only under another user. While an
// Unprivileged lives, a process that runs as root acts as "nobody" (its
// effective user and group, and no supplementary group); the real and saved
// user stay root, which gives root back at the end. A process that is not
// root is a user without privileges already and changes nothing.
//
// The whole process acts as that user meanwhile (every thread), so the
// program under test does what it does for such a user, without a fork.
//
//   UnprivilegedFolder folder;                   // his, where he reaches it
//   { Unprivileged user; ... the save into folder.Path("name") ... }

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class Unprivileged {
public:
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;

    Unprivileged()
    {
        if (::geteuid() != 0)
            return;
        group = ::getegid();
        groups.resize(size_t(::getgroups(0, nullptr) > 0 ? ::getgroups(0, nullptr) : 0));
        if (!groups.empty())
            groups.resize(size_t(::getgroups(int(groups.size()), groups.data())));
        touched = true;
        if (::setgroups(0, nullptr) != 0 || ::setegid(kGroup) != 0 || ::seteuid(kUser) != 0) {
            Restore();
            ADD_FAILURE() << "could not act as an unprivileged user";
            return;
        }
    }
    ~Unprivileged() { Restore(); }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Lets the unprivileged user write in the folder (root's, made by the
    // test).
    static void GiveFolder(const std::string& path)
    {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), kUser, kGroup), 0) << path;
        }
    }

private:
    void Restore()
    {
        if (!touched || (::geteuid() != 0 && ::seteuid(0) != 0))
            return;
        (void)::setegid(group);
        (void)::setgroups(groups.size(), groups.data());
        touched = false;
    }

    bool touched = false;
    gid_t group = 0;
    std::vector<gid_t> groups;
};

// A folder of the unprivileged user's own (he may enter it and make files
// there), where he can reach it. The test's scratch folder lies in the
// build tree, and the clone may lie behind a folder he may not enter
// (root's home, a private temporary folder): a name through it would stop
// him on the way, before the folder the test means. The folder is made in
// the first shared temporary folder that lets him through; with `enter`
// it is the current directory while it lives. At the end the previous
// current directory comes back and the folder goes with all it holds.
class UnprivilegedFolder {
public:
    explicit UnprivilegedFolder(bool enter = false)
    {
        for (const char* base : {"/tmp", "/dev/shm", "/var/tmp"}) {
            std::string pattern = std::string(base) + "/zuvi-user-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr)
                continue;
            path = pattern;
            Unprivileged::GiveFolder(path);
            if (Reached())
                break;
            ::rmdir(path.c_str());
            path.clear();
        }
        if (path.empty()) {
            ADD_FAILURE() << "no shared temporary folder lets an unprivileged user through";
            return;
        }
        if (enter) {
            previous = std::filesystem::current_path().string();
            std::filesystem::current_path(path);
        }
    }
    ~UnprivilegedFolder()
    {
        std::error_code ec;
        if (!previous.empty())
            std::filesystem::current_path(previous, ec);
        if (path.empty())
            return;
        // Folders a test closed to the user are opened again first.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    UnprivilegedFolder(const UnprivilegedFolder&) = delete;
    UnprivilegedFolder& operator=(const UnprivilegedFolder&) = delete;

    // The folder's full name, and the full name of an entry in it.
    const std::string& Path() const { return path; }
    std::string Path(const std::string& name) const { return path + "/" + name; }

private:
    // Whether the user may enter the folder and write in it, by every
    // folder on the way.
    bool Reached() const
    {
        Unprivileged user;
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    }

    std::string path;
    std::string previous;
};

#endif
