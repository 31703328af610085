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
//   Unprivileged::GiveFolder(scratch.Path());   // nobody may write there
//   { Unprivileged user; ... the save ... }

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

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

#endif
