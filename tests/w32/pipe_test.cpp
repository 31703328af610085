#include "w32/pipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/forkchild.h"
#include "w32/file.h"

namespace {

// Every test gets a runtime directory of its own (short: socket addresses
// hold about 100 characters).
class PipeLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        char text[] = "/tmp/zuvi-pipe-test-XXXXXX";
        ASSERT_NE(::mkdtemp(text), nullptr);
        runtime = text;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + runtime + "'").c_str());
    }
    std::string Path(const char* name)
    {
        char path[256];
        return W32_PipeSocketPath(name, path, sizeof path) ? path : "<none>";
    }
    // The names in the pipes' directory, sorted.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(runtime + "/zuvi-pipes"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string runtime;
};

HANDLE MakeServer(const char* name)
{
    return CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 255, 0, 0, 0, nullptr);
}

// Programs with channels of those names, in child processes started
// together: each makes its channel once all are started, then answers each
// client's message with "re: " and the message. Their pids once their
// channels are made; -1 for one that could not make its channel.
std::vector<pid_t> StartPrograms(const std::vector<std::string>& names)
{
    int go[2];
    std::vector<pid_t> pids(names.size(), -1);
    if (::pipe(go) != 0)
        return pids;
    std::vector<int> told(names.size(), -1);
    for (size_t i = 0; i < names.size(); ++i) {
        int ready[2];
        if (::pipe(ready) != 0)
            break;
        const pid_t pid = ForkChild(SIGKILL);
        if (pid == 0) {
            ::close(go[1]);
            ::close(ready[0]);
            char none;
            while (::read(go[0], &none, 1) > 0) {}
            HANDLE server = MakeServer(names[i].c_str());
            const char made = server != INVALID_HANDLE_VALUE ? 1 : 0;
            if (::write(ready[1], &made, 1) != 1 || !made)
                ::_exit(1);
            for (;;) {
                char text[64];
                DWORD done = 0;
                if (ConnectNamedPipe(server, nullptr) &&
                    ReadFile(server, text, sizeof text, &done, nullptr)) {
                    const std::string answer = "re: " + std::string(text, done);
                    WriteFile(server, answer.data(), DWORD(answer.size()), &done, nullptr);
                    FlushFileBuffers(server);
                }
                DisconnectNamedPipe(server);
            }
        }
        ::close(ready[1]);
        if (pid > 0) {
            pids[i] = pid;
            told[i] = ready[0];
        } else {
            ::close(ready[0]);
        }
    }
    ::close(go[0]);
    ::close(go[1]); // the word to go
    for (size_t i = 0; i < names.size(); ++i) {
        char made = 0;
        if (told[i] >= 0 && (::read(told[i], &made, 1) != 1 || !made)) {
            ::kill(pids[i], SIGKILL);
            ::waitpid(pids[i], nullptr, 0);
            pids[i] = -1;
        }
        if (told[i] >= 0)
            ::close(told[i]);
    }
    return pids;
}

void EndProgram(pid_t pid)
{
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// What the program listening under the name answers to the text ("" when
// nothing answers).
std::string Ask(const char* name, const std::string& text)
{
    HANDLE client =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE)
        return "";
    DWORD done = 0;
    char answer[64];
    std::string out;
    if (WriteFile(client, text.data(), DWORD(text.size()), &done, nullptr) &&
        ReadFile(client, answer, sizeof answer, &done, nullptr))
        out.assign(answer, done);
    CloseHandle(client);
    return out;
}

// A socket file bound and let go, as a program killed leaves it.
bool LeaveSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
}

TEST_F(PipeLayer, NamesMapToFilesInAPrivateDirectory)
{
    std::string dir = runtime + "/zuvi-pipes";
    EXPECT_EQ(Path("\\\\.\\pipe\\srv:Name"), dir + "/p-srv:name");
    EXPECT_EQ(Path("\\\\.\\PIPE\\SRV:name"), dir + "/p-srv:name"); // letter case does not count
    EXPECT_EQ(Path("\\\\.\\pipe\\a/b"), dir + "/p-a%2Fb");
    EXPECT_EQ(Path("\\\\.\\pipe\\.."), dir + "/p-%2E.");
    EXPECT_EQ(Path("\\\\.\\pipe\\"), "<none>");
    EXPECT_EQ(Path("pipe"), "<none>");
    struct stat st;
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Too long for a socket address: hashed, and still one name per text.
    std::string long_a = "\\\\.\\pipe\\" + std::string(150, 'a');
    std::string long_b = "\\\\.\\pipe\\" + std::string(149, 'a') + "b";
    std::string a = Path(long_a.c_str()), b = Path(long_b.c_str());
    EXPECT_EQ(a.substr(0, dir.size() + 3), dir + "/h-");
    EXPECT_LT(a.size(), sizeof(sockaddr_un::sun_path));
    EXPECT_NE(a, b);
    HANDLE server = CreateNamedPipeA(long_a.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 255, 0,
                                     0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFileA(long_a.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(long_b.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    CloseHandle(client);
    CloseHandle(server);
}

TEST_F(PipeLayer, ADirectoryOthersCanEnterIsRefused)
{
    std::string dir = runtime + "/zuvi-pipes";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(Path("\\\\.\\pipe\\x"), "<none>");
    EXPECT_EQ(CreateNamedPipeA("\\\\.\\pipe\\x", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 255, 0, 0,
                               0, nullptr),
              INVALID_HANDLE_VALUE);
    ::chmod(dir.c_str(), 0700);
    EXPECT_NE(Path("\\\\.\\pipe\\x"), "<none>");
}

TEST_F(PipeLayer, AStaleSocketIsReplaced)
{
    const char* name = "\\\\.\\pipe\\stale";
    std::string path = Path(name);
    // A socket file left by a server that is gone.
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    HANDLE server =
        CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 255, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WaitNamedPipeA(name, 0));
    HANDLE client =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ConnectNamedPipe(server, nullptr));
    DWORD done = 0, waiting = 0;
    EXPECT_TRUE(PeekNamedPipe(client, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(waiting, 0u);
    EXPECT_TRUE(WriteFile(server, "hello", 5, &done, nullptr));
    char peek[2];
    EXPECT_TRUE(PeekNamedPipe(client, peek, 2, &done, &waiting, nullptr));
    EXPECT_EQ(waiting, 5u);
    EXPECT_EQ(done, 2u);
    char text[8];
    EXPECT_TRUE(ReadFile(client, text, sizeof text, &done, nullptr));
    EXPECT_EQ(std::string(text, done), "hello");
    EXPECT_GE(W32_PipeDescriptor(client), 0);
    CloseHandle(client);
    CloseHandle(server);
    // Closing the server removes its socket file.
    EXPECT_FALSE(WaitNamedPipeA(name, 0));
}

// The channels of programs that are gone (killed with their channel open,
// or their files left behind some other way) are swept when a program
// makes its channel; a live program's channel and the files that are not
// channels stay, and the live program still answers.
TEST_F(PipeLayer, DeadChannelsAreSweptWhenAProgramMakesItsChannel)
{
    const std::vector<pid_t> started = StartPrograms({"\\\\.\\pipe\\vivant", "\\\\.\\pipe\\tue"});
    ASSERT_GT(started[0], 0);
    ASSERT_GT(started[1], 0);
    EndProgram(started[1]); // killed with its channel open
    const std::string dir = runtime + "/zuvi-pipes/";
    // A socket and its lock file left, a lock file alone, a socket alone,
    // and a file of the user's that is no channel.
    ASSERT_TRUE(LeaveSocket(dir + "p-reste"));
    std::ofstream(dir + "p-reste.lock").put('\n');
    std::ofstream(dir + "h-0123456789abcdef.lock").put('\n');
    ASSERT_TRUE(LeaveSocket(dir + "p-seul"));
    std::ofstream(dir + "notes").put('\n');
    const std::vector<std::string> before = {"h-0123456789abcdef.lock",
                                             "notes",
                                             "p-reste",
                                             "p-reste.lock",
                                             "p-seul",
                                             "p-tue",
                                             "p-tue.lock",
                                             "p-vivant",
                                             "p-vivant.lock"};
    ASSERT_EQ(Entries(), before);

    HANDLE mine = MakeServer("\\\\.\\pipe\\nouveau");
    ASSERT_NE(mine, INVALID_HANDLE_VALUE);
    const std::vector<std::string> after = {"notes", "p-nouveau", "p-nouveau.lock", "p-vivant",
                                            "p-vivant.lock"};
    EXPECT_EQ(Entries(), after);
    EXPECT_EQ(Ask("\\\\.\\pipe\\vivant", "bonjour"), "re: bonjour");
    // The live program's name stays its own.
    EXPECT_EQ(MakeServer("\\\\.\\pipe\\vivant"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Ask("\\\\.\\pipe\\vivant", "encore"), "re: encore");
    CloseHandle(mine);
    EndProgram(started[0]);
}

// A program making its channel holds the directory from before its lock
// file is made until it is locked: a program starting meanwhile waits, and
// does not take the new lock file for one left by a program gone.
TEST_F(PipeLayer, ALockFileNotYetLockedIsNotSwept)
{
    const std::string dir = runtime + "/zuvi-pipes/";
    ASSERT_NE(Path("\\\\.\\pipe\\x"), "<none>"); // the directory made
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t making = ForkChild(SIGKILL);
    if (making == 0) {
        const int directory = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        ::flock(directory, LOCK_EX);
        const int lock = ::open((dir + "p-naissant.lock").c_str(), O_RDWR | O_CREAT, 0600);
        const char made = 1;
        if (::write(ready[1], &made, 1) != 1)
            ::_exit(1);
        ::usleep(300 * 1000);
        ::flock(lock, LOCK_EX);
        ::close(directory);
        ::pause();
        ::_exit(0);
    }
    char made = 0;
    ASSERT_EQ(::read(ready[0], &made, 1), 1);
    HANDLE mine = MakeServer("\\\\.\\pipe\\nouveau");
    EXPECT_NE(mine, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"p-naissant.lock", "p-nouveau", "p-nouveau.lock"}));
    CloseHandle(mine);
    EndProgram(making);
    ::close(ready[0]);
    ::close(ready[1]);
}

// Programs that start together, each sweeping and making its channel
// while the others do the same, among the files of programs killed
// before: each makes its channel, and the programs left alive keep theirs
// through every start and answer at the end.
TEST_F(PipeLayer, ProgramsStartingTogetherKeepTheirChannels)
{
    const int rounds = 2, programs = 6;
    std::vector<std::pair<std::string, pid_t>> alive;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> names;
        for (int i = 0; i < programs; ++i)
            names.push_back("\\\\.\\pipe\\prog-" + std::to_string(round) + "-" + std::to_string(i));
        const std::vector<pid_t> started = StartPrograms(names);
        for (int i = 0; i < programs; ++i) {
            EXPECT_GT(started[i], 0) << names[i];
            // One in two is killed, its files left for the next round.
            if (i % 2 == 1)
                EndProgram(started[i]);
            else if (started[i] > 0)
                alive.emplace_back(names[i], started[i]);
        }
    }
    for (const auto& [name, pid] : alive) {
        EXPECT_EQ(Ask(name.c_str(), "?"), "re: ?") << name;
        EndProgram(pid);
    }
    HANDLE last = MakeServer("\\\\.\\pipe\\dernier");
    ASSERT_NE(last, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"p-dernier", "p-dernier.lock"}));
    CloseHandle(last);
}

// A listening socket of the pipes' directory without a lock file, as a
// program of another kind keeps it: one stopped with its queue full, one
// live with room. A sweep passes both without waiting on either or
// connecting to the live one, and removes neither.
TEST_F(PipeLayer, ASweepWaitsOnNoListenerAndLeavesThemTheirSockets)
{
    const std::string dir = runtime + "/zuvi-pipes/";
    ASSERT_NE(Path("\\\\.\\pipe\\x"), "<none>"); // the directory made
    const auto listener = [](const std::string& path, int backlog) {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, backlog) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    const int stopped = listener(dir + "p-arrete", 0);
    const int live = listener(dir + "p-vivant", 4);
    ASSERT_GE(stopped, 0);
    ASSERT_GE(live, 0);
    // The stopped one's queue, filled.
    std::vector<int> waiting;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    (dir + "p-arrete").copy(addr.sun_path, sizeof addr.sun_path - 1);
    for (int i = 0; i < 100; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    ASSERT_FALSE(waiting.empty());

    std::atomic<bool> made{false};
    HANDLE mine = INVALID_HANDLE_VALUE;
    std::thread making([&] {
        mine = MakeServer("\\\\.\\pipe\\nouveau");
        made = true;
    });
    // A guard, not a measure: a sweep that waits is let go after 10 s,
    // by taking the stopped one's clients.
    for (int i = 0; i < 1000 && !made; ++i)
        ::usleep(10 * 1000);
    EXPECT_TRUE(made) << "the sweep waited on the stopped listener";
    while (!made) {
        const int fd = ::accept(stopped, nullptr, nullptr);
        if (fd >= 0)
            ::close(fd);
        ::usleep(1000);
    }
    making.join();
    EXPECT_NE(mine, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"p-arrete", "p-nouveau", "p-nouveau.lock", "p-vivant"}));
    // No client came to the live one.
    EXPECT_LT(::accept(live, nullptr, nullptr), 0);
    EXPECT_EQ(errno, EAGAIN);
    CloseHandle(mine);
    for (int fd : waiting)
        ::close(fd);
    ::close(stopped);
    ::close(live);
}

// Pipe names ignore case, in the file call as in the pipe calls.
TEST_F(PipeLayer, AFileOpenOfAPipeNameInCapitalsReachesThePipe)
{
    HANDLE server = CreateNamedPipeA("\\\\.\\pipe\\Mixed", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE,
                                     255, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFileA("\\\\.\\PIPE\\MIXED", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    EXPECT_GE(W32_PipeDescriptor(client), 0);
    CloseHandle(client);
    CloseHandle(server);
}

} // namespace
