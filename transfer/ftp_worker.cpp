/*
 * Works the remote side of uploads over FTP, FTPS or SFTP for the host: login, the list of folder
 * components, upload, delete and rename, and reading pages back from the website over HTTP. Plain
 * FTP works through a CFtpConnection on a CQMSession kept in the settings. FTPS goes through curl
 * runs and SFTP through sftp commands, both addressed with the path that GetCurrentPath builds.
 * Uploads over FTP and FTPS hand ReplaceFile a steps object that stores the file under a temporary
 * name and renames it over the target. Only the first login failure recorded in m_loginFailure is
 * reported; later ones only update the status line.
 */
#include "transfer/ftp_worker.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/path_helpers.h"
#include "platform/text_helpers.h"
#include "platform/error_text.h"
#include "platform/exceptions.h"
#include "platform/secret.h"
#include "transfer/curl_support.h"
#include "transfer/ftp_connection.h"
#include "transfer/ftp_replace_steps.h"
#include "transfer/ftp_settings.h"
#include "transfer/http_client.h"
#include "transfer/qm_session.h"
#include "transfer/sftp_session.h"
#include "transfer/transfer_host.h"
#include "transfer/transfer_limits.h"
#include "transfer/url_string.h"

namespace {

// A name written with backslashes, such as "a\b.html", is sent as "a/b.html".
std::string Slashes(std::string s)
{
    for (char& c : s) {
        if (c == '\\')
            c = '/';
    }
    return s;
}

// The port text parsed with automatic base ("0x" hexadecimal, a leading 0
// octal), kept to 16 bits; "" gives 0 (the protocol's default port).
unsigned ParsePort(const std::string& text)
{
    // With base 0, "2121" gives 2121, "0x15" gives 21 and "021" gives 17; the mask turns 65557
    // into 21, and text that is not a number gives 0.
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 0)) & 0xFFFF;
}

}  // namespace

CFTPWorker::CFTPWorker(CFTPSettings* settings, ITransferHost& host) : m_pSettings(settings), m_host(host) {}

CFTPWorker::~CFTPWorker()
{
    // With m_bKeepBetweenLogins set, Disconnect only ends the login, so the SFTP session and the
    // session's connections are closed here.
    Disconnect();
    EndSftpSession();
    // The operation is over: no connection of it stays open behind it.
    if (m_bKeepBetweenLogins && m_pSettings && m_pSettings->m_pSession)
        m_pSettings->m_pSession->CloseConnections();
}

int CFTPWorker::GetProtocol() const
{
    return m_pSettings ? m_pSettings->GetProtocol() : -1;
}

const char* CFTPWorker::GetProtocolName() const
{
    return ::GetProtocolName(GetProtocol());
}

bool CFTPWorker::IsSendableName(const std::string& name)
{
    // The explicit length of 3 puts NUL into the set; a plain "\r\n\0" literal would end at the
    // NUL.
    return name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool CFTPWorker::RefuseName(const std::string& name, const std::string& operation, bool report)
{
    // CR and LF are shown escaped so that the message stays on one line.
    const std::string text = "A remote name cannot hold a line break or NUL character: \"" +
                             ReplaceAll(ReplaceAll(name, "\r", "\\r"), "\n", "\\n") + "\"";
    SetLastServerResponse(text);
    // With report false the refusal only goes to the log.
    if (report)
        m_host.ReportError(inet::ExtendedError, operation);
    else
        m_host.WriteLog(StrFormat("%s: %s\n", operation.c_str(), text.c_str()));
    // Always false, so callers can return its result directly.
    return false;
}

bool CFTPWorker::ReportWalkFailure(const std::string& text)
{
    // After a cancel, a failed walk is not reported.
    if (m_host.GetCancelState(false) == CS_CANCELLED)
        return false;
    SetLastServerResponse(text);
    m_host.ReportError(inet::ExtendedError, "CFTPWorker::EnumerateFiles");
    return false;
}

void CFTPWorker::Disconnect()
{
    if (m_pConnection) {
        // With m_bKeepBetweenLogins set, the login is ended rather than the connection closed, and
        // the SFTP session stays.
        if (m_bKeepBetweenLogins)
            m_pConnection->EndLogin();
        else
            m_pConnection->Close();
        m_pConnection.reset();
    }
    if (!m_bKeepBetweenLogins)
        EndSftpSession();
    m_bLoggedIn = false;
}

bool CFTPWorker::Login()
{
    // Login without settings, or while a connection is still held, is a caller error and throws.
    if (!m_pSettings || m_pConnection)
        throw CInvalidArgException("CFTPWorker::Login");
    ITransferHost& app = m_host;
    CFTPSettings& s = *m_pSettings;
    if (s.m_strServer.empty() || s.m_strUser.empty()) {
        app.SetStatusText("Setup required: FTP", 2);
        return false;
    }
    bool result = false;
    bool connecting = false;
    try {
        if (s.GetProtocol() == PROTOCOL_FTP) {
            // The session is made once and then stays in the settings for later workers.
            if (!s.m_pSession) {
                app.SetStatusText("Creating Internet session", 2);
                s.m_pSession = std::make_unique<CQMSession>(m_host);
            }
            CSecretString password;
            // When GetFtpPassword returns false, the login ends without any report.
            if (!app.GetFtpPassword(password, true))
                return false;
            const unsigned port = ParsePort(s.m_strPort[PROTOCOL_FTP]);
            const bool passive = !s.m_bActiveFtp;
            app.SetStatusTextFormat("Opening FTP connection: host=%s port=%d user=%s mode=%s", s.m_strServer.c_str(),
                                    static_cast<int>(port), s.m_strUser.c_str(), passive ? "passive" : "non-passive");
            // Exactly "-4" (nothing else) asks for IPv4 addresses only.
            const bool ipv4Only = s.m_strParameters[PROTOCOL_FTP] == "-4";
            m_pConnection = std::make_unique<CFtpConnection>(*s.m_pSession, s.m_strServer, port, s.m_strUser,
                                                             password.Get(), passive, ipv4Only);
            // The local copy of the password is cleared once it has been passed on.
            password.Clear();
            // connecting marks the only span whose exceptions count as login failures, and it
            // stays true when Connect throws.
            connecting = true;
            m_pConnection->Connect();
            connecting = false;
        }
        // Components restart with each login; the setup folder, when given, becomes the first one.
        m_Components.clear();
        result = s.m_strDirectory.empty() ? true : SetCurrentDirectory(s.m_strDirectory, 0);
    } catch (const CException& e) {
        // A connection that could not be made, or a login the server
        // refused, says which and where to put it right; the log keeps the
        // exception as it came.
        if (connecting) {
            // An exception that is not an internet exception is reported as a plain login failure.
            const auto* internet = dynamic_cast<const CInternetException*>(&e);
            // The server's own words, where it gave any, say more than
            // libcurl's code: a 421 is no time-out.
            ReportLoginFailure(LoginFailureFromInternetError(internet ? internet->m_dwError : inet::LoginFailure,
                                                             Trim(e.GetErrorMessage()),
                                                             m_pConnection ? m_pConnection->GetLastReplyCode() : 0,
                                                             m_pConnection ? m_pConnection->GetLastReply() : ""),
                               &e);
        } else {
            // Failures after connecting, such as the change to the setup folder, are reported as
            // ordinary exceptions.
            m_host.ReportException(e, "CFTPWorker::Login");
        }
        result = false;
    }
    if (!result) {
        // Whatever failed, the worker holds no half-made connection, so the
        // next login starts afresh.
        Disconnect();
        // A connect failure has already been reported with its own text, so the generic status
        // line is only for other failures.
        if (!connecting)
            app.SetStatusTextFormat("FTP: Login was unsuccessful: host=%s user=%s", s.m_strServer.c_str(),
                                    s.m_strUser.c_str());
        return false;
    }
    m_bLoggedIn = true;
    return true;
}

bool CFTPWorker::SetCurrentDirectory(const std::string& directory, int webVisible)
{
    const std::string dir = Slashes(directory);
    if (IsFTP()) {
        if (!m_pConnection)
            throw CInvalidArgException("CFTPWorker::SetCurrentDirectory");
        ITransferHost& app = m_host;
        app.SetStatusTextFormat("Changing to directory: %s", dir.c_str());
        // A name that cannot be sent is reported and then ends in the failure status line below.
        if (!IsSendableName(dir))
            RefuseName(dir, "CFTPWorker::SetCurrentDirectory", true);
        else if (m_pConnection->SetCurrentDirectory(dir)) {
            // Kept for the website paths of downloads and for the folder
            // names in messages; the server side follows the connection's
            // own folder.
            if (!dir.empty())
                m_Components.push_back({dir, webVisible});
            return true;
        } else
            m_host.ReportError(m_pConnection->GetLastError(), "CFTPWorker::SetCurrentDirectory");
        app.SetStatusTextFormat("FTP: Change to directory was unsuccessful: directory=%s", dir.c_str());
        return false;
    }
    // FTPS and SFTP change no folder on the server here; the components are put in front of later
    // commands through GetCurrentPath.
    if (!dir.empty()) {
        if (!IsSendableName(dir))
            return RefuseName(dir, "CFTPWorker::SetCurrentDirectory", true);
        m_Components.push_back({dir, webVisible});
    }
    return true;
}

void CFTPWorker::GetCurrentPath(std::string& out, bool webOnly) const
{
    std::string joined;
    bool any = false;
    for (const auto& c : m_Components) {
        // webOnly leaves out components pushed with webVisible 0.
        if (webOnly && !c.webVisible)
            continue;
        if (any)
            joined += '/';
        joined += c.text;
        any = true;
    }
    // With no components, out stays unchanged and names stay relative to the login folder.
    if (!any)
        return;
    // For SFTP commands a "cd" line is added; otherwise components "www" and "blog" give
    // "www/blog/", ready for a name.
    if (IsSFTP() && !webOnly)
        out += "cd " + QuotePath(joined) + "\n";
    else
        out += joined + "/";
}

bool CFTPWorker::UploadFile(const std::string& localPath, const std::string& remotePath)
{
    ITransferHost& app = m_host;
    ITransferHost::CBusyGuard busy(app);
    // The worker logs in on demand, and a failed login fails the upload.
    if (!m_bLoggedIn && !Login())
        return false;
    const std::string target = Slashes(remotePath);
    app.SetStatusTextFormat("Uploading file: %s", GetFileNameOnly(target).c_str());
    if (!IsSendableName(target))
        return RefuseName(target, "CFTPWorker::UploadFile", true);
    // A curl or sftp run that carries the file gets the time of an upload
    // of its size.
    struct stat st;
    // A file that stat cannot read gets limit 0; the limit is reset after the upload so that later
    // runs do not inherit it.
    m_nRunTimeLimitMs = ::stat(localPath.c_str(), &st) == 0 ? UploadTimeLimitMs(static_cast<uint64_t>(st.st_size)) : 0;
    bool ok = false;
    switch (GetProtocol()) {
    case PROTOCOL_FTP: {
        // Each upload gets a fresh steps object, so m_renameRefused lasts one file, while the
        // worker's m_bFtpRenameReplaces carries over to later ones.
        CFtpReplaceSteps steps(*this);
        ok = ReplaceFile(steps, MakeReplaceTarget(localPath, target));
        break;
    }
    case PROTOCOL_FTPS: {
        CFtpsReplaceSteps steps(*this);
        ok = ReplaceFile(steps, MakeReplaceTarget(localPath, target));
        break;
    }
    case PROTOCOL_SFTP: ok = UploadSftp(localPath, target); break;
    default: break;
    }
    m_nRunTimeLimitMs = 0;
    return ok;
}

void CFTPWorker::SweepListedFolder(const std::string& folder, const std::vector<CRemoteEntry>& entries)
{
    // Plain FTP sweeps only with a live connection; FTPS needs none because each command is its
    // own curl run.
    if (IsFTP() && m_pConnection)
        CFtpReplaceSteps(*this).Sweep(Slashes(folder), entries);
    else if (GetProtocol() == PROTOCOL_FTPS)
        CFtpsReplaceSteps(*this).Sweep(Slashes(folder), entries);
}

bool CFTPWorker::DeleteFile(const std::string& name)
{
    const std::string target = Slashes(name);
    bool ok = false;
    uint32_t status = 0;
    if (!IsSendableName(target)) {
        RefuseName(target, "CFTPWorker::DeleteFile", false);
        // EINVAL only feeds the status in the log line below.
        status = EINVAL;
    } else if (IsFTP()) {
        if (!m_pConnection)
            return false;
        ok = m_pConnection->Remove(target);
        status = ok ? 0 : m_pConnection->GetLastError();
    } else if (GetProtocol() == PROTOCOL_FTPS) {
        std::string path;
        GetCurrentPath(path, false);
        // The path is built into the command because each curl run starts from the login folder.
        ok = RunCurl({}, nullptr, {"-Q", "DELE " + path + target}, false, nullptr);
        status = ok ? 0 : EIO;
    } else if (IsSFTP()) {
        ok = RunSftpCommandEx("rm", target, nullptr);
        status = ok ? 0 : EIO;
    }
    m_host.WriteLog(StrFormat("Remove=[%s] status=[0x%08X]\n", target.c_str(), status));
    return ok;
}

bool CFTPWorker::RenameFile(const std::string& from, const std::string& to)
{
    const std::string a = Slashes(from), b = Slashes(to);
    if (!IsSendableName(a) || !IsSendableName(b))
        return RefuseName(IsSendableName(a) ? b : a, "CFTPWorker::RenameFile", false);
    bool ok = false;
    if (IsFTP()) {
        // Without a connection, an FTP rename simply fails.
        ok = m_pConnection && m_pConnection->Rename(a, b);
    } else if (GetProtocol() == PROTOCOL_FTPS) {
        std::string path;
        GetCurrentPath(path, false);
        ok = RunCurl({}, nullptr, {"-Q", "RNFR " + path + a, "-Q", "RNTO " + path + b}, false, nullptr);
    } else if (IsSFTP()) {
        ok = RunSftpCommand("rename", a, b, nullptr);
    }
    m_host.WriteLog(StrFormat("Rename=[%s]->[%s] status=[%s]\n", a.c_str(), b.c_str(), ok ? "ok" : "failed"));
    return ok;
}

bool CFTPWorker::DownloadFile(std::vector<char>& bytes, const std::string& name, bool* missing)
{
    bytes.clear();
    if (missing)
        *missing = false;
    ITransferHost& app = m_host;
    // The website as the director wrote it: its scheme, host and port (an
    // https:// website is read over TLS, its certificate checked). Only a
    // web address names one: the host of any other would get an HTTP
    // request it never asked for.
    std::string site = app.GetWebsiteUrl();
    const std::string lower = ToLowerAscii(site);
    // The scheme test is case-insensitive, since it runs on a lowercased copy.
    const bool secure = lower.compare(0, 8, "https://") == 0;
    if (lower.compare(0, 7, "http://") != 0 && !secure) {
        SetLastServerResponse("The Website URL is not an http:// or https:// address: " + site);
        m_host.ReportError(inet::ExtendedError, "CFTPWorker::DownloadFile:");
        return false;
    }
    std::string path;
    // Only web-visible components go into the page's address.
    GetCurrentPath(path, true);
    path += Slashes(name);
    CUrlString address;
    address.Combine(site, path);
    const std::string& url = address.GetString();

    std::string body;
    CHttpReply reply;
    CHttpGetOptions options;
    // A page that hangs must not hold up a cancel: the window is served
    // and the cancel state asked while the page comes.
    options.goOn = [&app] { return app.GetCancelState(true) != CS_CANCELLED; };
    std::string errorText;
    const CURLcode rc = HttpGet(nullptr, url, body, reply, options, errorText);
    // An abort caused by a cancel returns quietly.
    if (rc == CURLE_ABORTED_BY_CALLBACK && app.GetCancelState(false) == CS_CANCELLED)
        return false;  // cancelled: no message
    // A 5xx status is reported as a server error; any other status than 200, such as 404 or 403,
    // marks the page missing without a message.
    if (rc == CURLE_OK && reply.status >= 500) {
        SetLastServerResponse(StrFormat("%s: HTTP status %ld", url.c_str(), static_cast<long>(reply.status)));
        m_host.ReportError(inet::ExtendedError, "CFTPWorker::DownloadFile:");
        return false;
    }
    if (rc == CURLE_OK && reply.status != 200) {
        if (missing)
            *missing = true;
        return false;  // not there: no message
    }
    if (rc != CURLE_OK) {
        // A reply shorter than its Content-Length is a failure, never a
        // shorter file.
        m_host.ReportException(CInternetException(InternetErrorFromCurl(rc), url + ": " + errorText),
                        "CFTPWorker::DownloadFile:");
        return false;
    }
    bytes.assign(body.begin(), body.end());
    // A NUL is appended so the bytes can be read as C text; the vector is one longer than the
    // body.
    bytes.push_back(0);
    return true;
}

void CFTPWorker::ReportLoginFailure(const LoginFailure& failure, const CException* e)
{
    const CFTPSettings& s = *m_pSettings;
    const std::string text = LoginFailureText(s, failure);
    // Every step of an operation meets the same wall: the first tells it.
    if (!m_loginFailure) {
        if (e) {
            m_host.ReportException(*e, "CFTPWorker::Login", text);
        } else {
            // The client program's words, logged as the library's would be.
            const bool connect = failure.kind == LoginFailureKind::NoConnection ||
                                 failure.kind == LoginFailureKind::NoDataConnection;
            // NoConnection and NoDataConnection are logged as CannotConnect, Refused as
            // LoginFailure, and any other kind as SecureFailure.
            const uint32_t code = connect                                       ? inet::CannotConnect
                                  : failure.kind == LoginFailureKind::Refused    ? inet::LoginFailure
                                                                                 : inet::SecureFailure;
            m_host.ReportException(CInternetException(code, failure.reason), "CFTPWorker::Login", text);
        }
    }
    // The failure is stored even when it is not reported, so later calls know one is already told;
    // the status line is updated every time.
    m_loginFailure = failure;
    m_host.SetStatusText(LoginFailureStatus(s, failure), 2);
}

void CFTPWorker::ShowLog()
{
    // With no transcript kept, nothing is shown.
    if (m_strTranscript.empty())
        return;
    m_host.ShowTranscript(m_strTranscript);
}
