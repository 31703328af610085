// The Xvfb server of a benchmark program that draws on a screen of its
// own: started on first use (DISPLAY then names it), ended at exit; and
// the program's own connection to it, beside the one the library opens.
#ifndef BENCH_XVFBSERVER_H
#define BENCH_XVFBSERVER_H

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

class XvfbServer {
public:
    static bool Ready()
    {
        static XvfbServer server;
        return server.pid > 0;
    }

private:
    XvfbServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            std::string fd = std::to_string(fds[1]);
            // -noreset: a program started as the one before it left is
            // not refused while the server would start itself again.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(fds[0]);
        if (number.empty()) {
            Stop();
            return;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~XvfbServer() { Stop(); }
    void Stop()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    pid_t pid = -1;
};

// The program's own connection to the server.
inline Display* XvfbPeer()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

#endif
