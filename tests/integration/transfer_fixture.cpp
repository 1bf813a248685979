/*
 * Shared fixtures for the transfer integration tests. LoopbackSite is one process-wide set of
 * local servers (FTP, FTPS, HTTP, several OpenSSH and ProFTPD SFTP kinds, Pure-FTPd and ProFTPD
 * FTP kinds) over one temporary site folder. Each server is started lazily under one mutex on
 * first request. TransferTest::SetUp makes a per-test folder below the site's www folder, and the
 * Use* methods point the app's CFTPSettings at a chosen server before MakeWorker or LoggedIn
 * builds a CFTPWorker. The free helpers inspect results: leaked passwords, temp files, child
 * processes, web status codes and server logs.
 */
#include "transfer_fixture.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"

// Mixes a blank, '#', a quote, a backslash and non-ASCII bytes, so a password that is quoted or
// encoded wrongly anywhere along the path shows up.
const std::string kPassword = "pa ss#\"\\w\xC3\xA9";
const std::string kUser = "club";

// Three error-like lines followed by a 20000-byte filler line; used as the banner of the Banner
// kind only.
const std::string kSshBanner = "Host key verification failed.\n"
                               "ssh: connect to host 10.9.9.9 port 22: Connection refused\n"
                               "Permission denied (publickey).\n" +
                               std::string(20000, 'B') + "\n";

namespace {

// One row per SshKind: a display name, and the suffix used to build "ssh<suffix>" key folders and
// "sshd<suffix>.log" logs.
struct SshKindInfo {
    const char* name;
    const char* suffix;  // of the key folder and the log
};

// Indexes by the enum's numeric value, so the rows must stay in SshKind's order and the table must
// hold exactly kSshKinds entries.
const SshKindInfo& Info(SshKind kind)
{
    static const SshKindInfo kinds[kSshKinds] = {
        {"Current", ""},
        {"Older", "-older"},
        {"OlderWithoutPosixRename", "-older-no-posix-rename"},
        {"RefusesSetstat", "-refuses-setstat"},
        {"Banner", "-banner"},
        {"Umask077", "-umask077"},
        {"Umask077RefusesSetstat", "-umask077-refuses-setstat"},
        {"ProFtpd", "-proftpd"},
        {"ProFtpdNoOverwrite", "-proftpd-no-overwrite"},
        {"ProFtpdDeniesChmod", "-proftpd-denies-chmod"},
        {"Umask027RefusesSetstat", "-umask027-refuses-setstat"},
        {"ProFtpdIgnoresModes", "-proftpd-ignores-modes"},
    };
    return kinds[static_cast<size_t>(kind)];
}

// ProFtpd kinds keep the defaults because they are not served by CSshServer at all; SftpHost
// starts them with ProFtpdOptions instead.
loopback::CSshServer::Options ServerOptions(SshKind kind)
{
    loopback::CSshServer::Options options;
    switch (kind) {
    case SshKind::Current:
        break;
    case SshKind::OlderWithoutPosixRename:
        // The older release without this extension forces the client to fall back from
        // posix-rename.
        options.dropExtensions.push_back("posix-rename@openssh.com");
        options.olderRelease = true;
        break;
    case SshKind::Older:
        options.olderRelease = true;
        break;
    case SshKind::RefusesSetstat:
        options.refuseSetstat = true;
        break;
    case SshKind::Banner:
        options.banner = kSshBanner;
        break;
    case SshKind::Umask077RefusesSetstat:
        options.refuseSetstat = true;
        options.umask = "077";
        break;
    case SshKind::Umask077:
        options.umask = "077";
        break;
    case SshKind::Umask027RefusesSetstat:
        options.refuseSetstat = true;
        options.umask = "027";
        break;
    case SshKind::ProFtpd:
    case SshKind::ProFtpdNoOverwrite:
    case SshKind::ProFtpdDeniesChmod:
    case SshKind::ProFtpdIgnoresModes:
        break;
    }
    return options;
}

// Every ProFTPD SFTP kind serves SFTP chrooted to the site; each of the three behaviour flags is
// on only for its own kind.
loopback::CProFtpServer::Options ProFtpdOptions(SshKind kind)
{
    loopback::CProFtpServer::Options options;
    options.protocol = loopback::CProFtpServer::Options::Protocol::Sftp;
    options.chroot = true;
    options.noOverwrite = kind == SshKind::ProFtpdNoOverwrite;
    options.denyChmod = kind == SshKind::ProFtpdDeniesChmod;
    options.ignoresModes = kind == SshKind::ProFtpdIgnoresModes;
    return options;
}

}  // namespace

const char* const kNoOverwriteFolder = "no-overwrite";
const char* const kWebServerAccount = "www-data";

namespace {

// Indexed by FtpKind's numeric value, so the order must match the enum.
const char* const kFtpKindNames[kFtpKinds] = {"PureFtpd", "PureFtpdTls", "PureFtpdShortListings",
                                              "ProFtpd",  "ProFtpdTls",  "ProFtpdChroot"};

// The test folders belong to the host account when it exists; the tests of
// the hosts' servers fail plainly without it (loopback::LookUpHostAccount).
void GiveToHostAccountIfAny(const std::string& path)
{
    if (::getpwnam(loopback::kHostAccountName))
        loopback::GiveToHostAccount(path);
}

}  // namespace

const char* FtpKindName(FtpKind kind)
{
    return kFtpKindNames[static_cast<size_t>(kind)];
}

int FtpKindProtocol(FtpKind kind)
{
    // Only the two Tls kinds use FTPS; PureFtpdShortListings stays plain FTP even though its
    // server allows TLS.
    return kind == FtpKind::PureFtpdTls || kind == FtpKind::ProFtpdTls ? PROTOCOL_FTPS : PROTOCOL_FTP;
}

bool IsProFtpdKind(FtpKind kind)
{
    return kind == FtpKind::ProFtpd || kind == FtpKind::ProFtpdTls || kind == FtpKind::ProFtpdChroot;
}

const char* SshKindName(SshKind kind)
{
    return Info(kind).name;
}

bool IsProFtpdKind(SshKind kind)
{
    return kind == SshKind::ProFtpd || kind == SshKind::ProFtpdNoOverwrite || kind == SshKind::ProFtpdDeniesChmod ||
           kind == SshKind::ProFtpdIgnoresModes;
}

// A function-local static, so the servers and the site folder are built once and shared by every
// test in the process.
LoopbackSite& LoopbackSite::Get()
{
    static LoopbackSite site;
    return site;
}

LoopbackSite::LoopbackSite()
{
    // Layout: <folder>/site/www holds the web files, <folder>/cert the certificate, and
    // posts.jsonl the bodies the HTTP server records.
    site = folder.File("site");
    www = site + "/www";
    certDir = folder.File("cert");
    postsFile = folder.File("posts.jsonl");
    for (const auto& dir : {site, www, certDir})
        ::mkdir(dir.c_str(), 0755);
    // The hosts' servers run as another account: it must reach the site.
    ::chmod(folder.Path().c_str(), 0711);
    // The site is handed over after the subfolders exist, so they are included when the account
    // exists.
    GiveToHostAccountIfAny(site);
}

namespace {

// Holding the lock across start() keeps two callers from starting the same server twice. A failed
// start is a non-fatal test failure, and the server is still returned, so callers must not assume
// it runs.
template <class Server, class Starter>
Server& Started(std::mutex& mutex, Server& server, const char* name, Starter start)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!server.Running() && !start())
        ADD_FAILURE() << name << " server did not start";
    return server;
}

}  // namespace

loopback::CFtpServer& LoopbackSite::Ftp()
{
    return Started(m_mutex, m_ftp, "FTP",
                   [&] { return m_ftp.Start(site, kUser, kPassword, {}, folder.File("ftp.log")); });
}

loopback::CFtpServer& LoopbackSite::Ftps()
{
    return Started(m_mutex, m_ftps, "FTPS", [&] {
        // The self-signed certificate is made only if cert.pem is missing; FTPS, the
        // ProFTPD/Pure-FTPd kinds and tests all share it.
        return (PathExists(certDir + "/cert.pem") || loopback::MakeSelfSignedCertificate(certDir)) &&
               m_ftps.Start(site, kUser, kPassword, certDir, folder.File("ftps.log"));
    });
}

loopback::CHttpServer& LoopbackSite::Http()
{
    return Started(m_mutex, m_http, "HTTP", [&] { return m_http.Start(www, postsFile, folder.File("http.log")); });
}

loopback::CHttpServer& LoopbackSite::HostHttp()
{
    // A second HTTP server over the same www folder, run as the web server's account, with its own
    // posts file and log so its records do not mix with Http's.
    return Started(m_mutex, m_hostHttp, "HTTP (as the web server's account)", [&] {
        return m_hostHttp.Start(www, folder.File("posts-host.jsonl"), folder.File("http-host.log"), kWebServerAccount);
    });
}

loopback::CSshServer& LoopbackSite::Ssh(SshKind kind)
{
    // ProFTPD kinds have no CSshServer; asking for one is reported and answered with the Current
    // server so the test can go on.
    if (IsProFtpdKind(kind)) {
        ADD_FAILURE() << SshKindName(kind) << " is not an OpenSSH kind: use LoopbackSite::SftpHost";
        kind = SshKind::Current;
    }
    loopback::CSshServer& server = m_ssh[static_cast<size_t>(kind)];
    const std::string name = std::string("SSH (") + SshKindName(kind) + ")";
    return Started(m_mutex, server, name.c_str(), [&] {
        // Each kind gets its own key folder, e.g. Older uses "ssh-older" and logs to
        // "sshd-older.log".
        return server.Start(folder.File(std::string("ssh") + Info(kind).suffix), SshLog(kind), ServerOptions(kind));
    });
}

std::string LoopbackSite::SshLog(SshKind kind) const
{
    // A ProFTPD kind logs inside its key folder, e.g. ProFtpdNoOverwrite gives
    // ssh-proftpd-no-overwrite/sftp.log.
    if (IsProFtpdKind(kind))
        return folder.File(std::string("ssh") + Info(kind).suffix) + "/sftp.log";
    return folder.File(std::string("sshd") + Info(kind).suffix + ".log");
}

// OpenSSH kinds log in as the current user with the key in the server's folder. ProFTPD kinds log
// in as kUser and also expose the server's trace log.
SshHost LoopbackSite::SftpHost(SshKind kind)
{
    SshHost host;
    host.log = SshLog(kind);
    if (!IsProFtpdKind(kind)) {
        loopback::CSshServer& server = Ssh(kind);
        host.port = server.Port();
        host.keyDir = server.dir;
        host.user = loopback::CurrentUser();
        return host;
    }
    loopback::CProFtpServer& server = m_proSftp[static_cast<size_t>(kind)];
    // Started's return value is ignored; if the start failed, the failure is already recorded and
    // Port() is read anyway.
    Started(m_mutex, server, SshKindName(kind), [&] {
        return server.Start(site, kUser, kPassword, folder.File(std::string("ssh") + Info(kind).suffix), {},
                            ProFtpdOptions(kind));
    });
    host.port = server.Port();
    host.keyDir = server.dir;
    host.user = kUser;
    host.traceLog = server.log;
    return host;
}

// ProFTPD kinds are chrooted at the site, so local paths must be made relative to it. For site
// "/t/site", "/t/site/www" becomes "/www" and the site itself "/". OpenSSH kinds see the real file
// system and get the path unchanged.
std::string LoopbackSite::SshRemotePath(SshKind kind, const std::string& local) const
{
    if (!IsProFtpdKind(kind))
        return local;
    if (local == site)
        return "/";
    // A path outside the site is reported but still cut by the site's length, so the result is
    // then meaningless.
    EXPECT_EQ(local.rfind(site + "/", 0), 0u) << local << " is not below the site " << site;
    return local.substr(site.size());
}

loopback::CStallingSshServer& LoopbackSite::StallingSsh()
{
    return Started(m_mutex, m_stallingSsh, "stalling SSH",
                   [&] { return m_stallingSsh.Start(folder.File("stalling-ssh.log")); });
}

int LoopbackSite::HostFtpPort(FtpKind kind)
{
    const std::string name = FtpKindName(kind);
    // Made lazily for all kinds, plain FTP ones included, since each server is started with
    // certDir.
    const auto certificate = [&] {
        return PathExists(certDir + "/cert.pem") || loopback::MakeSelfSignedCertificate(certDir);
    };
    if (IsProFtpdKind(kind)) {
        loopback::CProFtpServer& server = m_proFtp[static_cast<size_t>(kind)];
        loopback::CProFtpServer::Options options;
        if (kind == FtpKind::ProFtpdTls)
            options.protocol = loopback::CProFtpServer::Options::Protocol::FtpsRequired;
        options.chroot = kind == FtpKind::ProFtpdChroot;
        // Uploads may not overwrite files in any "no-overwrite" folder one level below www, e.g.
        // www/t-Suite-Test/no-overwrite.
        options.noOverwriteFolders.push_back(www + "/*/" + kNoOverwriteFolder);
        return Started(m_mutex, server, name.c_str(), [&] {
                   // The server's folder is named after the kind, which is where HostFtpLog finds
                   // commands.log.
                   return certificate() && server.Start(site, kUser, kPassword, folder.File(name), certDir, options);
               }).Port();
    }
    loopback::CPureFtpServer& server = m_pureFtp[static_cast<size_t>(kind)];
    loopback::CPureFtpServer::Options options;
    switch (kind) {
    case FtpKind::PureFtpd:
        break;
    case FtpKind::PureFtpdTls:
        options.tls = loopback::CPureFtpServer::Options::Tls::Required;
        break;
    case FtpKind::PureFtpdShortListings:
        options.tls = loopback::CPureFtpServer::Options::Tls::Allowed;
        // Listings are cut to kShortListingLimit entries, so tests can see how truncated directory
        // lists are handled.
        options.listLimit = kShortListingLimit;
        break;
    default:
        break;
    }
    return Started(m_mutex, server, name.c_str(), [&] {
               return certificate() && server.Start(site, kUser, kPassword, folder.File(name), certDir, options);
           }).Port();
}

std::string LoopbackSite::HostFtpLog(FtpKind kind) const
{
    return folder.File(FtpKindName(kind)) + "/commands.log";
}

// Records every show as a (total, done) pair and every hide as a count, then asks the base sink.
// With cancelWhenDone 3, a show with done 3 or more returns 0 whatever the base answered; at 0 the
// override is off.
int ProgressFrame::UploadProgress(bool show, int total, int done)
{
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        if (show)
            shows.emplace_back(total, done);
        else
            ++hides;
    }
    const int answer = CRecordingStatusSink::UploadProgress(show, total, done);
    return show && cancelWhenDone > 0 && done >= cancelWhenDone ? 0 : answer;
}

bool ProgressFrame::ShowedText(const std::string& text) const
{
    const auto texts = Texts();
    // Texts() is copied first, so the search runs over a snapshot and not over the live list.
    return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.second == text; });
}

// Polls the process list every 2 ms and records the command lines of this process's direct
// children. A line is skipped only when it equals the last one recorded, so a child seen on many
// polls is stored once but A, B, A stores three lines.
ChildWatcher::ChildWatcher() : m_thread([this] {
    while (!m_stop) {
        for (const auto& p : loopback::ListProcesses()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (p.ppid == ::getpid() && (m_lines.empty() || m_lines.back() != p.cmdline))
                m_lines.push_back(p.cmdline);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
})
{
}

ChildWatcher::~ChildWatcher()
{
    // Stops the loop and waits for it, so no poll touches the members after destruction.
    m_stop = true;
    m_thread.join();
}

std::vector<std::string> ChildWatcher::CommandLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returned by copy under the lock, so the caller's list is stable while polling goes on.
    return m_lines;
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes with two hex digits; a '%' not followed by two hex digits is kept as is.
// With plusIsBlank, '+' becomes a blank as in form bodies, so "pa+ss%23" gives "pa ss#".
std::string PercentDecoded(const std::string& text, bool plusIsBlank)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += plusIsBlank && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

}  // namespace

bool HoldsPassword(const std::string& text)
{
    // The start of the password is enough: "pa ss#".
    const std::string start = kPassword.substr(0, 6);
    // The raw text, URL-decoded and form-decoded forms are checked, so the password is found
    // whether it leaked plain, as %20 or as '+'.
    for (const std::string& form : {text, PercentDecoded(text, false), PercentDecoded(text, true)}) {
        if (form.find(start) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<std::string> TempFilesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    // The error_code overloads never throw: a missing folder gives no entries, and an error while
    // walking ends the loop.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Matches ".qm-" + at least one character + ".tmp": ".qm-a.tmp" (9 chars) counts,
        // ".qm-.tmp" (8) does not.
        if (name.rfind(".qm-", 0) == 0 && name.size() > 8 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            found.push_back(it->path().string());
    }
    return found;
}

std::string HostWebStatus(const std::string& path)
{
    const CTempFolder scratch;
    const std::string out = scratch.File("status");
    // Asks the server running as the web server's account, so the status shows what that account
    // may read; curl prints only the code, e.g. "200" or "403".
    loopback::RunProgram({"curl", "-s", "--max-time", "10", "-o", "/dev/null", "-w", "%{http_code}",
                          LoopbackSite::Get().HostHttp().Url() + path},
                         out);
    return ReadWholeFile(out);
}

// Each pair is a folder name and its percent-encoded URL form; the second needs %20, %23 and %25
// for its blank, '#' and '%'.
const std::vector<NamedFolder> kNamedResultsFolders{
    {"Club Results", "Club%20Results"},
    {"R\xC3\xA9sultats #1 100%", "R%C3%A9sultats%20%231%20100%25"},
};

std::vector<std::string> WebAddresses(const std::vector<std::string>& navigated)
{
    std::vector<std::string> web;
    for (const std::string& address : navigated) {
        // The prefix "http" keeps both http and https addresses and drops file paths and other
        // schemes.
        if (address.rfind("http", 0) == 0)
            web.push_back(address);
    }
    return web;
}

std::vector<std::string> FollowLinks(const std::string& page, const std::string& base,
                                     const std::vector<std::string>& addresses)
{
    std::vector<std::string> args{std::string(QM_SOURCE_DIR) + "/tests/servers/follow_links.py"};
    // --page and --base are passed only when a page is given; otherwise the script gets only the
    // addresses.
    if (!page.empty())
        args.insert(args.end(), {"--page", page, "--base", base});
    args.insert(args.end(), addresses.begin(), addresses.end());
    CChildProcess follower("/usr/bin/python3", args);
    std::vector<std::string> answers;
    // Each output line of the script is one answer; 60000 is the limit passed to every ReadLine,
    // and reading stops at the first failed read.
    for (std::string line; follower.ReadLine(line, 60000);)
        answers.push_back(line);
    EXPECT_EQ(follower.Wait(), 0) << "follow_links.py failed";
    return answers;
}

int64_t FileSize(const std::string& path)
{
    struct stat st {};
    // Follows symlinks and returns -1 when stat fails, e.g. for a missing file.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling symlink still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

void TransferTest::SetUp()
{
    AppTest::SetUp();
    app->TestDataProtection();
    ASSERT_TRUE(app->SetFtpPassword(kPassword));
    // Each test gets its own folder below www, so tests cannot see each other's uploads.
    testFolder = LoopbackSite::Get().www + "/" + TestFolderName();
    ::mkdir(testFolder.c_str(), 0777);
    GiveToHostAccountIfAny(testFolder);
}

std::string TransferTest::TestFolderName() const
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("t-") + info->test_suite_name() + "-" + info->name();
    // Parameterised suite and test names contain '/', which would otherwise make nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string TransferTest::WebPath(const std::string& relative) const
{
    return testFolder + "/" + relative;
}

void TransferTest::WriteWebFile(const std::string& relative, const std::string& bytes)
{
    // Written beside the test and renamed into place, so the web file appears complete in one
    // step; rename fails across file systems, which the assert would report.
    ASSERT_EQ(::rename(folder.Write("web.tmp", bytes).c_str(), WebPath(relative).c_str()), 0) << relative;
    GiveToHostAccountIfAny(WebPath(relative));
}

void TransferTest::MakeWebFolder(const std::string& relative, mode_t mode)
{
    ASSERT_EQ(::mkdir(WebPath(relative).c_str(), mode), 0) << relative;
    // mkdir's mode is cut by the umask, so chmod sets the exact mode asked for, e.g. 0777.
    ASSERT_EQ(::chmod(WebPath(relative).c_str(), mode), 0) << relative;
    GiveToHostAccountIfAny(WebPath(relative));
}

void TransferTest::UseProtocol(int p)
{
    LoopbackSite& site = LoopbackSite::Get();
    CFTPSettings& s = Ftp();
    // The CFTPSettings port and parameter arrays are indexed by protocol: 0 for FTP, 1 for FTPS, 2
    // for SFTP.
    s.m_nProtocol = p;
    s.m_strServer = "127.0.0.1";
    s.m_strUser = kUser;
    s.m_strDirectory = "www";
    app->Setup().m_strWebsiteUrl = site.Http().Url();
    switch (p) {
    case PROTOCOL_FTP:
        s.m_strPort[0] = std::to_string(site.Ftp().Port());
        break;
    case PROTOCOL_FTPS:
        s.m_strPort[1] = std::to_string(site.Ftps().Port());
        s.m_strParameters[1] = "--cacert \"" + site.certDir + "/cert.pem\"";
        break;
    case PROTOCOL_SFTP:
        UseSftpServer(SshKind::Current);
        break;
    }
}

void TransferTest::UseSftpServer(SshKind kind)
{
    LoopbackSite& site = LoopbackSite::Get();
    const SshHost host = site.SftpHost(kind);
    CFTPSettings& s = Ftp();
    s.m_nProtocol = PROTOCOL_SFTP;
    s.m_strServer = "127.0.0.1";
    s.m_strUser = host.user;
    s.m_strDirectory = site.SshRemotePath(kind, site.www);
    // These kinds write files the tests must check through the web server's own account, so they
    // use HostHttp; other kinds use the plain Http server.
    const bool hostsWeb = IsProFtpdKind(kind) || kind == SshKind::Umask077 || kind == SshKind::Umask077RefusesSetstat ||
                          kind == SshKind::Umask027RefusesSetstat;
    app->Setup().m_strWebsiteUrl = hostsWeb ? site.HostHttp().Url() : site.Http().Url();
    s.m_strPort[2] = std::to_string(host.port);
    // The test key is used, and host keys are neither checked nor stored, since every server makes
    // a fresh host key.
    s.m_strParameters[2] =
        "-i \"" + host.keyDir + "/userkey\" -oStrictHostKeyChecking=no -oUserKnownHostsFile=/dev/null";
}

void TransferTest::UseFtpServer(FtpKind kind, int protocol)
{
    LoopbackSite& site = LoopbackSite::Get();
    CFTPSettings& s = Ftp();
    // A negative protocol means the kind's own, e.g. PureFtpdTls gives FTPS and fills port slot 1;
    // any other value overrides it.
    s.m_nProtocol = protocol < 0 ? FtpKindProtocol(kind) : protocol;
    s.m_strServer = "127.0.0.1";
    s.m_strUser = kUser;
    s.m_strDirectory = "www";  // the login folder is the site, chrooted or not
    app->Setup().m_strWebsiteUrl = site.HostHttp().Url();
    const std::string port = std::to_string(site.HostFtpPort(kind));
    if (s.m_nProtocol == PROTOCOL_FTPS) {
        s.m_strPort[1] = port;
        s.m_strParameters[1] = "--cacert \"" + site.certDir + "/cert.pem\"";
    } else {
        s.m_strPort[0] = port;
    }
}

std::unique_ptr<CFTPWorker> TransferTest::MakeWorker()
{
    return std::make_unique<CFTPWorker>(&Ftp(), *app);
}

std::unique_ptr<CFTPWorker> TransferTest::LoggedIn()
{
    auto w = MakeWorker();
    // EXPECT rather than ASSERT, so the worker is returned even when login or the folder change
    // fails; the folder is relative to "www".
    EXPECT_TRUE(w->Login());
    EXPECT_TRUE(w->SetCurrentDirectory(TestFolderName(), 1));
    return w;
}

std::string TransferTest::StagedPage(const std::string& text)
{
    std::string path;
    EXPECT_TRUE(app->GetTempFile(std::string(), "QMw", ".htm", path));
    // Restricted to the owner before any content is written.
    EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
    }
    return path;
}

std::string TransferTest::MakeSparseFile(const std::string& name, int64_t size)
{
    const std::string path = folder.File(name);
    // The open result is not checked; the EXPECTs below report a failed open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    // Writes one byte at the start, middle and end, e.g. size 10 writes offsets 0, 5 and 9; the
    // rest stays holes.
    for (int64_t at : {int64_t(0), size / 2, size - 1})
        EXPECT_EQ(::pwrite(fd, "Q", 1, at), 1);
    ::close(fd);
    return path;
}

std::vector<std::string> TransferTest::TempFiles(const std::string& prefix) const
{
    std::vector<std::string> found;
    DIR* d = ::opendir(tempDir.c_str());
    // A missing tempDir yields no entries; the prefix match is on names only, and the returned
    // paths are full.
    while (dirent* e = d ? ::readdir(d) : nullptr) {
        if (std::string(e->d_name).rfind(prefix, 0) == 0)
            found.push_back(tempDir + "/" + e->d_name);
    }
    if (d)
        ::closedir(d);
    return found;
}

void TransferTest::ExpectPasswordNowhere(const CFTPWorker& worker, ChildWatcher& watcher)
{
    EXPECT_FALSE(HoldsPassword(worker.GetTranscript())) << worker.GetTranscript();
    EXPECT_FALSE(HoldsPassword(LogText())) << LogText();
    for (const auto& line : watcher.CommandLines()) {
        // Only command lines containing ftp_server.py may carry the password; any other child's
        // command line that holds it fails.
        EXPECT_TRUE(!HoldsPassword(line) || line.find("ftp_server.py") != std::string::npos)
            << line;  // only the test's own server may hold it
    }
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Restarts one past each hit, so overlapping matches count: Count("aaa", "aa") is 2.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

int SshLogins(SshKind kind)
{
    LoopbackSite& site = LoopbackSite::Get();
    // Starts the kind's server if needed, so its log exists before it is read.
    site.SftpHost(kind);
    // ProFTPD and OpenSSH log successful key logins in different wording, and each login adds one
    // line.
    const char* accepted = IsProFtpdKind(kind) ? "' authenticated via 'publickey' method" : "Accepted publickey for ";
    return static_cast<int>(Count(ReadWholeFile(site.SshLog(kind)), accepted));
}

std::vector<loopback::ProcessInfo> SftpProcesses()
{
    LoopbackSite& site = LoopbackSite::Get();
    site.Ssh();
    // The user key of every kind (a kind not started has no clients).
    std::vector<std::string> keys;
    // Keys of all kinds are listed, so clients of any kind are found.
    for (size_t k = 0; k < kSshKinds; ++k)
        keys.push_back(site.folder.File(std::string("ssh") + Info(static_cast<SshKind>(k)).suffix) + "/userkey");
    std::vector<loopback::ProcessInfo> found;
    for (const auto& p : loopback::ListProcesses()) {
        const bool client = p.cmdline.rfind("sftp ", 0) == 0 || p.cmdline.rfind("ssh ", 0) == 0 ||
                            p.cmdline.find("/sftp ") != std::string::npos;
        const bool testKey = std::any_of(keys.begin(), keys.end(),
                                         [&](const std::string& key) { return p.cmdline.find(key) != std::string::npos; });
        // Zombies are skipped, since exited clients not yet reaped are not running transfers.
        if (client && p.state != 'Z' && testKey)
            found.push_back(p);
    }
    return found;
}
