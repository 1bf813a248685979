/*
 * Runs the integration tests' servers as child processes and stops them again. Spawn starts a
 * program with stdin from /dev/null and stdout and stderr appended to a log. CServerProcess::Start
 * then polls the port until it accepts a connection or the child exits, and keeps the PID in
 * m_pid, where -1 means nothing is running. Stop sends SIGTERM and falls back to Kill, which walks
 * /proc to SIGKILL the child's descendants too. Each server class's Start picks a free port,
 * builds the arguments for a Python script under tests/servers or for sshd, and hands them to
 * CServerProcess::Start.
 */
#include "support/servers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace loopback {

namespace {

// Returns the child's PID, or -1 when posix_spawnp reports an error; the child is not waited for
// here.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& logFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // An empty logFile discards the output.
    const std::string log = logFile.empty() ? "/dev/null" : logFile;
    // O_APPEND lets a log collect the output of several programs, for example sshd_setup.py, sshd
    // -t and sshd itself, one after another.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // stderr becomes a copy of stdout, so both streams share one file offset and keep their order
    // in the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Descriptors from 3 up are closed in the child, so it holds none of the tests' sockets or
    // files open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    // The child starts with no signals blocked and every handler at its default, whatever the test
    // process has blocked or ignored, so the SIGTERM from Stop ends it.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH, which lets argv[0] be a bare name such as "openssl".
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

sockaddr_in Loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// Polls every 10 ms until the child is collected or waitMs pass; ECHILD, meaning pid is no longer
// a child to wait for, also counts as gone.
bool Reaped(pid_t pid, int waitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// True once a TCP connection to 127.0.0.1:port succeeds within timeoutMs.
bool WaitForPort(int port, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        // Each try uses a new socket; each successful probe connection is closed at once.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = Loopback(port);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The Debian Python that has the server modules.
const char* const kPython = "/usr/bin/python3";

const std::string kScripts = std::string(QM_SOURCE_DIR) + "/tests/servers";

}  // namespace

// Returns 0 when the socket, bind or getsockname fails.
int PickFreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    int port = 0;
    // Binding port 0 lets the kernel assign an unused port, which getsockname then reads back; the
    // socket is closed so the server can bind that port.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        socklen_t len = sizeof addr;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    if (fd >= 0)
        ::close(fd);
    return port;
}

int RunProgram(const std::vector<std::string>& argv, const std::string& logFile)
{
    const pid_t pid = Spawn(argv, logFile);
    int status = 0;
    // Blocks until the program ends; -1 also covers a program ended by a signal, since WIFEXITED
    // is then false.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CurrentUser()
{
    const passwd* pw = ::getpwuid(::getuid());
    // Without a passwd entry for the uid, "root" is returned.
    return pw ? pw->pw_name : "root";
}

bool CServerProcess::Start(const std::vector<std::string>& argv, int port, const std::string& logFile,
                           int timeoutMs)
{
    // Stopping first means a second Start never leaves the earlier child running.
    Stop();
    m_pid = Spawn(argv, logFile);
    m_port = port;
    if (m_pid < 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        // Waiting in 100 ms slices lets each round check whether the child has died, so a server
        // that fails at start is noticed at once instead of after timeoutMs (15,000 ms by default,
        // about 150 rounds).
        if (WaitForPort(port, 100))
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {  // died at start
            // waitpid has already collected the child, so m_pid is cleared and not signalled
            // again.
            m_pid = -1;
            return false;
        }
    }
    // It never listened in time: it is stopped, and the caller gets false.
    Stop();
    return false;
}

void CServerProcess::Stop()
{
    // kill with 0 or -1 would signal a whole process group or every process, so a missing PID must
    // stop here.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Three seconds to exit after SIGTERM, then Kill.
    if (Reaped(m_pid, 3000))
        m_pid = -1;
    else
        Kill();
}

// The text of a /proc file, or what could be read of it: a process that
// ends meanwhile makes the read fail (ESRCH), which streams would throw.
static std::string ReadProcFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    ssize_t n;
    // Reads until end of file or an error; whatever came before an error is kept.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

std::vector<ProcessInfo> ListProcesses()
{
    std::vector<ProcessInfo> all;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        const std::string dir = std::string("/proc/") + e->d_name;
        std::string line = ReadProcFile(dir + "/stat");
        line = line.substr(0, line.find('\n'));
        // Entries without a readable stat line, such as processes that ended meanwhile, are
        // skipped.
        if (line.rfind(')') == std::string::npos)
            continue;
        ProcessInfo p;
        p.pid = static_cast<pid_t>(std::atol(e->d_name));
        // The command name in parentheses may itself hold spaces or ')', so fields are read after
        // the last ')', with +2 skipping ") ". For "7 (a) b) S 1 7 …" this gives state 'S', ppid
        // 1, pgrp 7.
        std::istringstream(line.substr(line.rfind(')') + 2)) >> p.state >> p.ppid >> p.pgrp;
        p.cmdline = ReadProcFile(dir + "/cmdline");
        // /proc separates the arguments with NULs, including a trailing one, which also becomes a
        // blank.
        std::replace(p.cmdline.begin(), p.cmdline.end(), '\0', ' ');
        all.push_back(p);
    }
    if (proc)
        ::closedir(proc);
    return all;
}

void CServerProcess::Kill()
{
    if (m_pid <= 0)
        return;
    // sshd's per-connection processes go too, children before grandchildren.
    const auto all = ListProcesses();
    // doomed grows while it is walked, so it ends up holding m_pid, then its children, then their
    // children; an index is used because push_back invalidates iterators.
    std::vector<pid_t> doomed{m_pid};
    for (size_t i = 0; i < doomed.size(); ++i) {
        for (const auto& p : all) {
            if (p.ppid == doomed[i])
                doomed.push_back(p.pid);
        }
    }
    for (pid_t pid : doomed)
        ::kill(pid, SIGKILL);
    // Only m_pid is this process's child, so only it can be waited for; m_pid is cleared even if
    // that wait times out.
    Reaped(m_pid, 5000);
    m_pid = -1;
}

bool CFtpServer::Start(const std::string& root, const std::string& user, const std::string& password,
                       const std::string& certDir, const std::string& logFile, const Options& options)
{
    // Options at their defaults add no flags, so a plain server gets only port, root, user and
    // password.
    const int port = PickFreePort();
    std::vector<std::string> argv{kPython, kScripts + "/ftp_server.py", "--port", std::to_string(port),
                                  "--root", root, "--user", user, "--password", password};
    if (options.refuseOverwrite)
        argv.push_back("--no-overwrite");
    if (!options.sessionsFile.empty())
        argv.insert(argv.end(), {"--sessions", options.sessionsFile});
    if (options.idleTimeoutSeconds > 0)
        argv.insert(argv.end(), {"--idle-timeout", std::to_string(options.idleTimeoutSeconds)});
    // heldFile is passed only together with holdStore.
    if (!options.holdStore.empty())
        argv.insert(argv.end(), {"--hold-store", options.holdStore, "--held", options.heldFile});
    if (options.deadData)
        argv.push_back("--dead-data");
    if (options.refuseStore)
        argv.insert(argv.end(), {"--refuse-store", std::to_string(options.refuseStore)});
    // A certificate folder turns on explicit FTPS with the cert.pem and key.pem made by
    // MakeSelfSignedCertificate.
    if (!certDir.empty())
        argv.insert(argv.end(), {"--tls-cert", certDir + "/cert.pem", "--tls-key", certDir + "/key.pem"});
    return CServerProcess::Start(argv, port, logFile);
}

bool CMadeUpTreeFtpServer::Start(const std::string& tree, const std::string& root, const std::string& user,
                                 const std::string& password, const std::string& certDir,
                                 const std::string& countFile, const std::string& logFile)
{
    const int port = PickFreePort();
    std::vector<std::string> argv{kPython, kScripts + "/hostile_ftp_server.py", "--port", std::to_string(port),
                                  "--root", root, "--user", user, "--password", password, "--tree", tree,
                                  "--count-file", countFile};
    if (!certDir.empty())
        argv.insert(argv.end(), {"--tls-cert", certDir + "/cert.pem", "--tls-key", certDir + "/key.pem"});
    return CServerProcess::Start(argv, port, logFile);
}

bool CHttpServer::Start(const std::string& root, const std::string& postsFile, const std::string& logFile,
                        const std::string& runAs)
{
    const int port = PickFreePort();
    std::vector<std::string> argv{kPython, kScripts + "/http_server.py", "--port", std::to_string(port),
                                  "--root", root, "--posts", postsFile};
    if (!runAs.empty())
        argv.insert(argv.end(), {"--user", runAs});
    return CServerProcess::Start(argv, port, logFile);
}

std::string CHttpServer::Url() const
{
    return "http://127.0.0.1:" + std::to_string(Port());
}

bool CHostileHttpServer::Start(const std::string& logFile, const std::string& certDir)
{
    const int port = PickFreePort();
    std::vector<std::string> argv{kPython, kScripts + "/hostile_http_server.py", "--port", std::to_string(port)};
    if (!certDir.empty()) {
        argv.push_back("--cert-dir");
        argv.push_back(certDir);
    }
    // Set before the start, so Url follows certDir even when Start fails.
    m_secure = !certDir.empty();
    return CServerProcess::Start(argv, port, logFile);
}

std::string CHostileHttpServer::Url() const
{
    return (m_secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(Port());
}

bool CRecordingListener::Start(const std::string& recordFile, const std::string& logFile)
{
    // The record path is kept even when Start fails.
    record = recordFile;
    const int port = PickFreePort();
    return CServerProcess::Start(
        {kPython, kScripts + "/recording_listener.py", "--port", std::to_string(port), "--record", recordFile}, port,
        logFile);
}

bool CSshServer::Start(const std::string& folder, const std::string& logFile, const Options& options)
{
    dir = folder;
    const int port = PickFreePort();
    std::vector<std::string> setup{kPython, kScripts + "/sshd_setup.py", "--dir", dir, "--port", std::to_string(port)};
    std::vector<std::string> drop = options.dropExtensions;
    if (options.olderRelease)
        drop.insert(drop.begin(), "users-groups-by-id@openssh.com");
    for (const auto& extension : drop)
        setup.insert(setup.end(), {"--sftp-filter-drop", extension});
    if (options.refuseSetstat)
        setup.push_back("--refuse-setstat");
    if (!options.umask.empty())
        setup.insert(setup.end(), {"--umask", options.umask});
    if (!options.banner.empty()) {
        ::mkdir(dir.c_str(), 0755);
        const std::string bannerFile = dir + "/banner";
        std::ofstream out(bannerFile, std::ios::binary | std::ios::trunc);
        out << options.banner;
        out.close();
        // Checked after close, so a failed write or flush also makes Start fail.
        if (!out)
            return false;
        setup.insert(setup.end(), {"--banner-file", bannerFile});
    }
    // The steps run in order: sshd_setup.py writes sshd_config and the keys into dir, sshd -t
    // checks the config, and only then is sshd started.
    if (RunProgram(setup, logFile) != 0)
        return false;
    ::mkdir("/run/sshd", 0755);
    if (RunProgram({"/usr/sbin/sshd", "-t", "-f", dir + "/sshd_config"}, logFile) != 0)
        return false;
    // -D keeps sshd in the foreground as the PID that is tracked, and -e sends its log to stderr,
    // which goes to logFile.
    return CServerProcess::Start({"/usr/sbin/sshd", "-D", "-e", "-f", dir + "/sshd_config"}, port, logFile);
}

bool CStallingSshServer::Start(const std::string& logFile)
{
    const int port = PickFreePort();
    return CServerProcess::Start({kPython, kScripts + "/stalling_ssh_server.py", "--port", std::to_string(port)},
                                 port, logFile);
}

bool MakeSelfSignedCertificate(const std::string& dir)
{
    return RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/key.pem",
                       "-out", dir + "/cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"}) == 0;
}

}  // namespace loopback
