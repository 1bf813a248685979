/*
 * Starts private Pure-FTPd and ProFTPD servers from the unpacked test server tree, each serving a
 * root folder as the host account, which is looked up by name, with one club login whose password
 * is stored as a SHA-512 crypt hash. Each Start checks its binaries, writes a user database and
 * configuration into its own folder, picks a free port and hands the command to
 * CServerProcess::Start. Any failure prints its reason to stderr and returns false. ProFTPD's
 * configuration is Debian's shipped templates copied line by line with prefix edits.
 * GiveToHostAccount chowns a whole tree to the host account through nftw.
 */
#include "support/club_servers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <iostream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace loopback {

// Both servers run the club's files as this account, and LookUpHostAccount finds it by this name,
// so it must exist on the machine.
const char* const kHostAccountName = "qmhost";

namespace {

// Returns false every time, so that a Start can report and return in one statement.
bool Fail(const char* server, const std::string& why)
{
    std::cerr << server << " did not start: " << why << "\n";
    return false;
}

// The mode is set by chmod after the file is closed; the result is false if the stream failed at
// any step, including the close, or if chmod failed.
bool WriteFile(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out && ::chmod(path.c_str(), mode) == 0;
}

// A file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

// A crypt() hash of password ($6$, SHA-512), as host panels write them.
bool CryptHash(const std::string& password, const std::string& dir, std::string& hash)
{
    // The password goes through a 0600 file and stdin, so it stands in no command line.
    const std::string in = dir + "/password.in", out = dir + "/password.hash";
    if (!WriteFile(in, password, 0600))
        return false;
    // The script's "$0" and "$1" are the two arguments after it, quoted so that blanks in dir
    // survive.
    const int rc = RunProgram({"/bin/sh", "-c", "exec openssl passwd -6 -stdin < \"$0\" > \"$1\"", in, out});
    ::unlink(in.c_str());
    hash = ReadFile(out);
    ::unlink(out.c_str());
    // Strips the line break openssl writes after the hash.
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r'))
        hash.pop_back();
    // Both conditions must hold: openssl's exit code 0 and a hash beginning with "$6$"; an empty
    // output fails.
    return rc == 0 && hash.rfind("$6$", 0) == 0;
}

// nftw's callback takes no context, so GiveToHostAccount sets these ids just before each walk.
uid_t g_chownUid;
gid_t g_chownGid;
// lchown changes a symlink itself, not its target; returning -1 stops the walk and makes nftw
// return -1.
int ChownOne(const char* path, const struct stat*, int, FTW*)
{
    return ::lchown(path, g_chownUid, g_chownGid) == 0 ? 0 : -1;
}

}  // namespace

// QM_SOURCE_DIR comes from the build; every server binary and template is looked up below this
// root.
std::string TestServersRoot()
{
    return std::string(QM_SOURCE_DIR) + "/build-servers/root";
}

// Fills account only when the lookup succeeds.
bool LookUpHostAccount(HostAccount& account)
{
    const passwd* pw = ::getpwnam(kHostAccountName);
    if (!pw) {
        std::cerr << "The host account \"" << kHostAccountName
                  << "\" is missing: run scripts/install-deps (it makes it).\n";
        return false;
    }
    account.name = pw->pw_name;
    account.uid = pw->pw_uid;
    account.gid = pw->pw_gid;
    return true;
}

bool GiveToHostAccount(const std::string& path)
{
    HostAccount account;
    if (!LookUpHostAccount(account))
        return false;
    g_chownUid = account.uid;
    g_chownGid = account.gid;
    // FTW_PHYS keeps the walk from following symlinks; 16 is the most descriptors nftw may hold
    // open.
    return ::nftw(path.c_str(), ChownOne, 16, FTW_PHYS) == 0;
}

bool CPureFtpServer::Start(const std::string& root, const std::string& user, const std::string& password,
                           const std::string& dir, const std::string& certDir, const Options& options)
{
    const char* const name = "Pure-FTPd";
    const std::string bin = TestServersRoot() + "/usr/sbin/pure-ftpd";
    const std::string purePw = TestServersRoot() + "/usr/bin/pure-pw";
    const std::string shim = QM_SYSLOG_SHIM;
    if (!IsExecutable(bin) || !IsExecutable(purePw))
        return Fail(name, bin + " or pure-pw is missing: run scripts/install-deps (scripts/unpack-test-servers)");
    if (::access(shim.c_str(), R_OK) != 0)
        return Fail(name, "the syslog shim " + shim + " is not built");
    HostAccount account;
    if (!LookUpHostAccount(account))
        return Fail(name, "no host account");
    ::mkdir(dir.c_str(), 0700);
    // The syslog shim, loaded through LD_PRELOAD below, is pointed at this file by QM_SYSLOG_FILE,
    // and pure-pw mkdb writes its output here too.
    log = dir + "/commands.log";

    // The virtual user: home root, "/./" chroots it there.
    std::string hash;
    if (!CryptHash(password, dir, hash))
        return Fail(name, "openssl passwd -6 failed");
    const std::string passwdFile = dir + "/pureftpd.passwd", pdb = dir + "/pureftpd.pdb";
    // "/./" marks where Pure-FTPd chroots a home: root "/x/site" gives home "/x/site/./".
    const std::string home = options.chroot ? root + "/./" : root;
    // The fields are user, hash, uid, gid, an empty one and the home, then empty fields up to the
    // format's count.
    if (!WriteFile(passwdFile,
                   user + ":" + hash + ":" + std::to_string(account.uid) + ":" + std::to_string(account.gid) +
                       "::" + home + "::::::::::::\n",
                   0600))
        return Fail(name, "could not write " + passwdFile);
    // pure-pw compiles the text file into the database that "-l puredb:" reads.
    if (RunProgram({purePw, "mkdb", pdb, "-f", passwdFile}, log) != 0)
        return Fail(name, "pure-pw mkdb failed (see " + log + ")");

    // The port is chosen here and given to the server, which binds exactly that address.
    const int port = PickFreePort();
    // Debian's wrapper defaults (pure-ftpd-wrapper with /etc/pure-ftpd/conf
    // as shipped, PAM replaced by the user database) and the host's own.
    std::vector<std::string> argv{"/usr/bin/env", "LD_PRELOAD=" + shim, "QM_SYSLOG_FILE=" + log, bin,
                                  "-S", "127.0.0.1," + std::to_string(port),
                                  "-l", "puredb:" + pdb,
                                  "-u", "1000", "-J", "HIGH", "-O", "clf:" + dir + "/transfer.log", "-E",
                                  "-U", "133:022",
                                  "-g", dir + "/pure-ftpd.pid",
                                  "-d", "-d"};
    // -A chroots every user, not just some.
    if (options.chroot)
        argv.push_back("-A");
    // With a limit of 25, for example, this passes "-L 25:8": at most 25 entries in a listing, at
    // a depth of 8.
    if (options.listLimit > 0)
        argv.insert(argv.end(), {"-L", std::to_string(options.listLimit) + ":8"});
    if (options.tls != Options::Tls::None) {
        // Certificate and key in one PEM file, readable by root only.
        const std::string pem = dir + "/pure-ftpd.pem";
        // Certificate and key are joined into one PEM; the "PRIVATE KEY" check rejects a folder
        // whose key is missing or empty.
        const std::string both = ReadFile(certDir + "/cert.pem") + ReadFile(certDir + "/key.pem");
        if (both.find("PRIVATE KEY") == std::string::npos || !WriteFile(pem, both, 0600))
            return Fail(name, "no certificate in " + certDir + " (MakeSelfSignedCertificate)");
        // -Y 3 when TLS is required, 1 when it is only allowed.
        argv.insert(argv.end(), {"-Y", options.tls == Options::Tls::Required ? "3" : "1", "-2", pem});
    }
    // The server's output goes to pure-ftpd.out, and both that output and the log are included in
    // the failure message.
    if (!CServerProcess::Start(argv, port, dir + "/pure-ftpd.out"))
        return Fail(name, "it did not listen on port " + std::to_string(port) + ": " + ReadFile(dir + "/pure-ftpd.out") +
                              ReadFile(log));
    return true;
}

}  // namespace loopback

namespace loopback {

namespace {

// Debian's configuration file (from the package's templates, as its
// postinst installs them), each line that names a path of the system or
// the port changed by edit. False when a line it must change is missing.
bool PrivateCopy(const std::string& templateFile, const std::vector<std::pair<std::string, std::string>>& edits,
                 std::string& text, std::string& missing)
{
    // A template that cannot be read gives no lines, so every edit is reported missing.
    std::istringstream in(ReadFile(templateFile));
    std::vector<bool> used(edits.size(), false);
    std::string line;
    while (std::getline(in, line)) {
        for (size_t i = 0; i < edits.size(); ++i) {
            // Edits match by line prefix, and the first matching edit replaces the whole line; one
            // edit may replace several lines that share its prefix.
            if (line.rfind(edits[i].first, 0) == 0) {
                line = edits[i].second;
                used[i] = true;
                break;
            }
        }
        text += line + "\n";
    }
    // Each unmatched prefix is appended to missing, quoted, so the caller's message names every
    // absent line.
    for (size_t i = 0; i < edits.size(); ++i) {
        if (!used[i])
            missing += "\"" + edits[i].first + "\" ";
    }
    return missing.empty();
}

// An existing key is reused; a new one is ed25519 with no passphrase and an empty comment.
bool MakeKey(const std::string& path)
{
    return ::access(path.c_str(), R_OK) == 0 ||
           RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", path}) == 0;
}

}  // namespace

bool CProFtpServer::Start(const std::string& root, const std::string& user, const std::string& password,
                          const std::string& folder, const std::string& certDir, const Options& options)
{
    using Protocol = Options::Protocol;
    const char* const name = options.protocol == Protocol::Sftp ? "ProFTPD (mod_sftp)" : "ProFTPD";
    const std::string bin = TestServersRoot() + "/usr/sbin/proftpd";
    const std::string modules = TestServersRoot() + "/usr/lib/proftpd";
    const std::string templates = TestServersRoot() + "/usr/share/proftpd/templates";
    if (!IsExecutable(bin) || ::access((modules + "/mod_sftp.so").c_str(), R_OK) != 0 ||
        ::access((modules + "/mod_tls.so").c_str(), R_OK) != 0)
        return Fail(name, bin + ", mod_tls or mod_sftp is missing: run scripts/install-deps "
                                "(scripts/unpack-test-servers)");
    HostAccount account;
    if (!LookUpHostAccount(account))
        return Fail(name, "no host account");
    // The dir member is set to folder; log, systemLog and every generated file live below it.
    dir = folder;
    ::mkdir(dir.c_str(), 0700);
    // For SFTP the log is the TraceLog of sftp requests; for FTP it is the ExtendedLog of commands
    // and replies.
    log = dir + (options.protocol == Protocol::Sftp ? "/trace.log" : "/commands.log");
    systemLog = dir + "/proftpd.log";

    // The club's login: a line of an AuthUserFile (ftpasswd's format).
    std::string hash;
    if (!CryptHash(password, dir, hash))
        return Fail(name, "openssl passwd -6 failed");
    // The SFTP login gets nologin as its shell; RequireValidShell off, added further down, still
    // lets it log in.
    const std::string shell = options.protocol == Protocol::Sftp ? "/usr/sbin/nologin" : "/bin/sh";
    // The group file makes the club user a member of the host account's group.
    if (!WriteFile(dir + "/ftpd.passwd",
                   user + ":" + hash + ":" + std::to_string(account.uid) + ":" + std::to_string(account.gid) +
                       "::" + root + ":" + shell + "\n",
                   0600) ||
        !WriteFile(dir + "/ftpd.group", account.name + ":x:" + std::to_string(account.gid) + ":" + user + "\n", 0600))
        return Fail(name, "could not write the AuthUserFile in " + dir);

    const int port = PickFreePort();
    std::string missing, modulesConf, conf;
    // ModulePath is always redirected to the tree; mod_tls and mod_sftp are uncommented only for
    // the protocol that needs them.
    std::vector<std::pair<std::string, std::string>> moduleEdits{{"ModulePath ", "ModulePath " + modules}};
    if (options.protocol == Protocol::FtpsRequired)
        moduleEdits.emplace_back("#LoadModule mod_tls.c", "LoadModule mod_tls.c");
    if (options.protocol == Protocol::Sftp)
        moduleEdits.emplace_back("#LoadModule mod_sftp.c", "LoadModule mod_sftp.c");
    // Every line of proftpd.conf that names a system path or the port is redirected into dir, and
    // the options switch overwriting, login delays and the umask.
    const std::vector<std::pair<std::string, std::string>> confEdits{
        {"Include /etc/proftpd/modules.conf", "Include " + dir + "/modules.conf"},
        {"Port 21", "Port " + std::to_string(port)},
        {"User proftpd", "User nobody"},
        {"TransferLog ", "TransferLog " + dir + "/xferlog"},
        {"SystemLog ", "SystemLog " + systemLog},
        {"AllowOverwrite on", options.noOverwrite ? "AllowOverwrite off" : "AllowOverwrite on"},
        {"DelayEngine on", options.delayLogins ? "DelayEngine on" : "DelayEngine off"},
        {"Umask 022 022", options.ignoresModes ? "Umask 077 077" : "Umask 022 022"},
        {"ControlsLog ", "ControlsLog " + dir + "/controls.log"},
        {"ControlsSocket ", "ControlsSocket " + dir + "/proftpd.sock"},
        {"Include /etc/proftpd/conf.d/", "# (no conf.d here)"},
    };
    // The second copy runs only when the first succeeded, so missing names the gaps of the file
    // that failed.
    if (!PrivateCopy(templates + "/modules.conf", moduleEdits, modulesConf, missing) ||
        !PrivateCopy(templates + "/proftpd.conf", confEdits, conf, missing))
        return Fail(name, "Debian's configuration in " + templates + " lacks " + missing);

    conf += "\n# The test's own: one address, every file in " + dir + ", the club from an AuthUserFile.\n"
            "DefaultAddress 127.0.0.1\n"
            "SocketBindTight on\n"
            "PidFile " + dir + "/proftpd.pid\n"
            "ScoreboardFile " + dir + "/proftpd.scoreboard\n"
            "DelayTable " + dir + "/proftpd.delay\n"
            "WtmpLog off\n"
            "AuthOrder mod_auth_file.c\n"
            "AuthUserFile " + dir + "/ftpd.passwd\n"
            "AuthGroupFile " + dir + "/ftpd.group\n";
    if (options.chroot)
        conf += "DefaultRoot ~\n";
    // Each pattern gets its own Directory block that refuses a store over an existing file.
    for (const auto& folderPattern : options.noOverwriteFolders)
        conf += "<Directory " + folderPattern + ">\n  AllowOverwrite off\n</Directory>\n";
    // Denying SITE_CHMOD is what makes the server refuse the mode sent with an open.
    if (options.denyChmod)
        conf += "<Limit SITE_CHMOD>\n  DenyAll\n</Limit>\n";
    switch (options.protocol) {
    case Protocol::Ftp:
    case Protocol::FtpsRequired:
        // Every command with its reply (%J hides PASS's argument).
        conf += "LogFormat qmcommands \"%m %J -> %s %S\"\n"
                "ExtendedLog " + log + " ALL qmcommands\n";
        break;
    case Protocol::Sftp:
        break;
    }
    if (options.protocol == Protocol::FtpsRequired) {
        // The certificate and key are checked here, so that a missing file is reported by name
        // rather than as a failed start.
        if (::access((certDir + "/cert.pem").c_str(), R_OK) != 0 || ::access((certDir + "/key.pem").c_str(), R_OK) != 0)
            return Fail(name, "no certificate in " + certDir + " (MakeSelfSignedCertificate)");
        conf += "TLSEngine on\n"
                "TLSLog " + dir + "/tls.log\n"
                "TLSProtocol SSLv23\n"
                "TLSRequired on\n"
                "TLSOptions EnableDiags\n"
                "TLSVerifyClient off\n"
                "TLSRSACertificateFile " + certDir + "/cert.pem\n"
                "TLSRSACertificateKeyFile " + certDir + "/key.pem\n";
    }
    if (options.protocol == Protocol::Sftp) {
        // userkey is authorized below and otherkey is not; hostkey is the server's own key.
        for (const char* key : {"hostkey", "userkey", "otherkey"}) {
            if (!MakeKey(dir + "/" + key))
                return Fail(name, std::string("ssh-keygen could not make ") + key);
        }
        // mod_sftp takes public keys in RFC 4716 form only.
        const std::string keys = dir + "/authorized";
        ::mkdir(keys.c_str(), 0755);
        // The key is saved under the user's name, which the %u in SFTPAuthorizedUserKeys looks up.
        if (RunProgram({"/bin/sh", "-c", "exec ssh-keygen -e -f \"$0\" > \"$1\"", dir + "/userkey.pub", keys + "/" + user}) != 0)
            return Fail(name, "ssh-keygen -e failed");
        conf += "SFTPEngine on\n"
                "SFTPLog " + dir + "/sftp.log\n"
                "SFTPHostKey " + dir + "/hostkey\n"
                "SFTPAuthMethods publickey\n"
                "SFTPAuthorizedUserKeys file:" + keys + "/%u\n"
                "RequireValidShell off\n"
                "TraceLog " + log + "\n"
                "Trace sftp:20\n";
        if (options.ignoresModes)
            conf += "SFTPOptions IgnoreSFTPSetPerms\n";
    }
    const std::string confFile = dir + "/proftpd.conf";
    if (!WriteFile(dir + "/modules.conf", modulesConf, 0644) || !WriteFile(confFile, conf, 0644))
        return Fail(name, "could not write " + confFile);
    const std::string out = dir + "/proftpd.out";
    // proftpd -t checks the configuration first, so a rejected directive is reported with
    // proftpd's own words rather than as a port that never listened.
    if (RunProgram({bin, "-t", "-c", confFile}, out) != 0)
        return Fail(name, "proftpd -t refused " + confFile + ": " + ReadFile(out));
    // -n keeps proftpd in the foreground.
    if (!CServerProcess::Start({bin, "-n", "-c", confFile}, port, out))
        return Fail(name, "it did not listen on port " + std::to_string(port) + ": " + ReadFile(out) +
                              ReadFile(systemLog));
    return true;
}

}  // namespace loopback
