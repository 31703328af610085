#ifndef TESTS_SUPPORT_FORKCHILD_H
#define TESTS_SUPPORT_FORKCHILD_H

// fork() for the processes the tests start (an X server, a window manager,
// the program under test): the child is sent `signal` when the test
// program ends, however it ends (a crash, SIGKILL from a stopped run), so
// that no server outlives the program that started it. The signal is tied
// to the thread that forked, not the process: fork from a thread that
// lives as long as the child should (the test's own thread), never from
// one that ends before.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

inline pid_t ForkChild(int signal)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The parent may have died before the child asked for the signal.
    if (pid == 0 && (::prctl(PR_SET_PDEATHSIG, signal) != 0 || ::getppid() != parent))
        ::_exit(127);
    return pid;
}

#endif
