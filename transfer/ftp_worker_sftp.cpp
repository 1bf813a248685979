// SFTP through one sftp program per session, given its steps on its standard input.
#include "transfer/ftp_worker.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/error_text.h"
#include "platform/fd_io.h"
#include "platform/line_splitter.h"
#include "platform/text_helpers.h"
#include "transfer/ftp_settings.h"
#include "transfer/process_runner.h"
#include "transfer/remote_listing.h"
#include "transfer/replace_sequence.h"
#include "transfer/sftp_replace_steps.h"
#include "transfer/sftp_session.h"
#include "transfer/sftp_staged_copy.h"
#include "transfer/transfer_host.h"

namespace {

// sftp reads a batch line in pieces of this many bytes, its line feed
// included, and runs each piece as a command of its own: the tail of a
// longer line would run as a command nobody wrote.
constexpr size_t kSftpLineBytes = 2047;
// How long ssh waits for the server to accept and to send its greeting. A
// server that never answers fails the step on its own after this.
constexpr int kSftpConnectTimeoutSeconds = 30;
// ssh's keep-alive: a server that stops answering, during the login or
// later, ends the step after this many unanswered probes this far apart.
constexpr int kSftpAliveIntervalSeconds = 15;
constexpr int kSftpAliveCount = 3;

// The longest quoted argument of a batch line, unquoted (the line itself
// when it has none).
std::string LongestArgument(const std::string& line)
{
    std::string longest, current;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!quoted) {
            quoted = c == '"';
            continue;
        }
        if (c == '\\' && i + 1 < line.size()) {
            current += line[++i];
        } else if (c == '"') {
            if (current.size() > longest.size())
                longest = current;
            current.clear();
            quoted = false;
        } else {
            current += c;
        }
    }
    return longest.empty() ? line : longest;
}

// The "ls" line that lists folder ("" for the session's folder). "-n"
// makes sftp format every line itself, the folder in front of each name,
// from servers of every release (without it an OpenSSH server before 9.1
// has its own lines printed, with bare names).
std::string ListLine(const std::string& folder)
{
    return folder.empty() ? "-ls -lan" : "-ls -lan " + CFTPWorker::QuotePath(folder);
}

// True when text holds nothing but the runner's exit banner: a step that
// failed on an answer (a folder made meanwhile) has nothing to show.
bool OnlyExitBanner(const std::string& text)
{
    CLineSplitter lines(text, LineEnds::Lf);
    for (std::string_view line; lines.Next(line);) {
        const std::string trimmed = Trim(std::string(line));
        if (!trimmed.empty() && trimmed.rfind("sftp has exited with code", 0) != 0 &&
            trimmed.find_first_not_of('-') != std::string::npos)
            return false;
    }
    return true;
}


}  // namespace

std::string CFTPWorker::SftpListPrefix(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    const std::string name = SftpName(folder);
    return name.back() == '/' ? name : name + "/";
}

std::string CFTPWorker::SftpName(const std::string& text)
{
    return !text.empty() && text[0] == '-' ? "./" + text : text;
}

std::string CFTPWorker::QuotePath(const std::string& text)
{
    // sftp's batch reader takes \" and \\ inside double quotes; wildcard
    // characters inside quotes are already literal.
    std::string out = "\"";
    for (char c : SftpName(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

bool CFTPWorker::RunSftpCommand(const std::string& command, const std::string& a1, const std::string& a2,
                                std::string* output)
{
    for (const std::string* a : {&a1, &a2}) {
        if (!IsSendableName(*a))
            return RefuseName(*a, "CFTPWorker::RunSftpCommand", false);
    }
    std::string batch;
    GetCurrentPath(batch, false);
    batch += command;
    if (!a1.empty())
        batch += " " + QuotePath(a1);
    if (!a2.empty())
        batch += " " + QuotePath(a2);
    batch += "\n";
    const bool ok = RunSftpBatch(batch, output);
    NoteSftpCommand(command, a1, a2, ok);
    return ok;
}

void CFTPWorker::NoteSftpCommand(const std::string& command, const std::string& a1, const std::string& a2, bool ok)
{
    // A failed step has made the folders forget already; a listing changes
    // nothing.
    if (!ok || command.rfind("ls", 0) == 0)
        return;
    const std::string base = SftpBase();
    auto folderOf = [&base](const std::string& path) {
        return CSftpFolderCache::Key(base, CSftpFolderCache::Parent(path));
    };
    if (command == "put") {
        const std::string remote = a2.empty() ? CSftpFolderCache::Leaf(a1) : a2;
        m_sftpFolders.Add(folderOf(remote), CSftpFolderCache::Leaf(remote), CSftpFolderCache::Kind::File);
    } else if (command == "mkdir") {
        m_sftpFolders.Add(folderOf(a1), CSftpFolderCache::Leaf(a1), CSftpFolderCache::Kind::Folder);
    } else if (command == "rm" || command == "rmdir") {
        const std::string& removed = a2.empty() ? a1 : a2;
        m_sftpFolders.Remove(folderOf(removed), CSftpFolderCache::Leaf(removed));
    } else if (command == "rename") {
        const CSftpFolderCache::Entries* from = m_sftpFolders.Find(folderOf(a1));
        const auto entry = from ? from->find(CSftpFolderCache::Leaf(a1)) : CSftpFolderCache::Entries::const_iterator();
        if (from && entry != from->end()) {
            const CSftpFolderCache::Kind kind = entry->second;
            m_sftpFolders.Remove(folderOf(a1), CSftpFolderCache::Leaf(a1));
            m_sftpFolders.Remove(folderOf(a2), CSftpFolderCache::Leaf(a2));
            m_sftpFolders.Add(folderOf(a2), CSftpFolderCache::Leaf(a2), kind);
        } else {
            m_sftpFolders.Forget();
        }
    } else {
        m_sftpFolders.Forget();  // a command whose effect is not followed here
    }
}

std::string CFTPWorker::SftpBase() const
{
    std::string base;
    for (const auto& c : m_Components)
        base += (base.empty() ? "" : "/") + c.text;
    return base;
}

bool CFTPWorker::RefuseLongSftpLine(const std::string& batch, const std::string& operation, bool report)
{
    CLineSplitter lines(batch, LineEnds::Lf);
    for (TextLine line; lines.Next(line);) {
        // Its line feed is read with it.
        const size_t bytes = line.text.size() + 1;
        if (bytes > kSftpLineBytes) {
            std::string name = LongestArgument(std::string(line.text));
            if (name.size() > 60)
                name = name.substr(0, 60) + "...";
            const std::string text =
                StrFormat("A name is too long for an SFTP command (%zu bytes; a command line may hold %zu): \"%s\"",
                          bytes, kSftpLineBytes, name.c_str());
            SetLastServerResponse(text);
            m_strTranscript += text + "\r\n\r\n";
            if (report)
                m_host.ReportError(inet::ExtendedError, operation);
            else
                m_host.WriteLog(operation + ": " + text + "\n");
            return true;
        }
    }
    return false;
}

bool CFTPWorker::RunSftpBatch(const std::string& batch, std::string* output)
{
    const SftpStepResult result = RunSftpStep(batch, false);
    if (output)
        *output += result.Output();
    return result.Ok();
}

std::string CFTPWorker::SftpLeftoverLines() const
{
    std::string lines;
    for (const auto& [aside, page] : m_sftpRestores)
        lines += "-rename " + QuotePath(aside) + " " + QuotePath(page) + "\n";
    for (const std::string& path : m_sftpLeftovers)
        lines += "-rm " + QuotePath(path) + "\n";
    return lines;
}

void CFTPWorker::NoteSftpLeftovers(const SftpStepResult& result, const std::vector<std::string>& removed,
                                   const std::vector<std::string>& put)
{
    if (result.Ok()) {
        for (const std::string& path : removed)
            m_sftpLeftovers.erase(path);
    } else if (result.end != SftpStepEnd::NotStarted && result.end != SftpStepEnd::LoginFailed) {
        for (const std::string& path : put)
            m_sftpLeftovers.insert(path);
    }
}

std::optional<std::vector<std::string>> CFTPWorker::SftpArguments()
{
    std::vector<std::string> extra = ExtraParameters();
    if (RefuseExtraParameters(extra))
        return std::nullopt;
    const CFTPSettings& s = *m_pSettings;
    // A destination that looks like an option would be taken for one.
    if (s.m_strServer.empty() || s.m_strServer[0] == '-' || s.m_strUser.empty() || s.m_strUser[0] == '-' ||
        s.m_strServer.find_first_of(" \t\r\n") != std::string::npos ||
        s.m_strUser.find_first_of(" \t\r\n@") != std::string::npos) {
        SetLastServerResponse("The SFTP server or user name is not valid: " + s.m_strUser + "@" + s.m_strServer);
        m_host.ReportError(inet::ExtendedError, "CFTPWorker::RunSftpBatch");
        return std::nullopt;
    }
    std::vector<std::string> argv{m_strSftpProgram};
    for (auto& a : extra)
        argv.push_back(std::move(a));
    // sftp takes the steps from its standard input; the batch file keeps
    // the record of every step the session was given. sftp itself waits
    // for a silent server as long as TCP does, and for one that greeted and
    // then went quiet for ever: the connect time-out bounds the first, the
    // keep-alive everything after. ssh says only what went wrong: a
    // server's banner is not ssh's word and stays out.
    const std::string connectTimeout = StrFormat("-oConnectTimeout=%d", kSftpConnectTimeoutSeconds);
    const std::string aliveInterval = StrFormat("-oServerAliveInterval=%d", kSftpAliveIntervalSeconds);
    const std::string aliveCount = StrFormat("-oServerAliveCountMax=%d", kSftpAliveCount);
    for (const char* o : {"-F", "/dev/null", "-oBatchMode=yes", "-oLogLevel=ERROR", connectTimeout.c_str(),
                          aliveInterval.c_str(), aliveCount.c_str(), "-oClearAllForwardings=yes", "-oForwardAgent=no",
                          "-oForwardX11=no", "-b", "-"})
        argv.push_back(o);
    const std::string port = s.GetPort();
    if (!port.empty()) {
        argv.push_back("-P");
        argv.push_back(port);
    }
    argv.push_back(s.m_strUser + "@" + s.m_strServer);
    return argv;
}

bool CFTPWorker::StartSftpSession(const std::vector<std::string>& argv)
{
    EndSftpSession();
    std::string batchPath;
    if (!m_host.GetTempFile(std::string(), "QMb", ".txt", batchPath, &m_nBatchRecord))
        return false;
    // Appended to, so that a record someone emptied goes on from its start.
    ::fcntl(m_nBatchRecord, F_SETFL, ::fcntl(m_nBatchRecord, F_GETFL) | O_APPEND);
    return true;
}

SftpStepResult CFTPWorker::RunSftpStep(const std::string& stepBatch, bool listing)
{
    SftpStepResult result;  // NotStarted
    // What steps cut short left goes first.
    const std::vector<std::string> leftovers(m_sftpLeftovers.begin(), m_sftpLeftovers.end());
    const std::string batch = SftpLeftoverLines() + stepBatch;
    if (RefuseLongSftpLine(batch, "CFTPWorker::RunSftpBatch", false))
        return result;
    const std::optional<std::vector<std::string>> argv = SftpArguments();
    if (!argv)
        return result;
    const bool newSession = !m_pSftp || !m_pSftp->CanCarry(*argv);
    if (newSession && !StartSftpSession(*argv))
        return result;
    // Written through the descriptor that made the file: the name could
    // have been swapped for a link to another file meanwhile.
    int error = 0;
    if (!WriteAll(m_nBatchRecord, batch.data(), batch.size(), &error)) {
        EndSftpSession();
        m_host.ReportError(error ? static_cast<uint32_t>(error) : EIO, "CFTPWorker::RunSftpBatch: write");
        return result;
    }
    if (newSession) {
        // Under a non-UTF-8 locale sftp prints the bytes of non-ASCII names
        // as octal escapes; names are UTF-8 here.
        m_pSftp = std::make_unique<CSftpSession>(m_host, *argv, std::vector<std::string>{"LC_ALL=C.UTF-8"});
        if (!m_pSftp->Start()) {
            EndSftpSession();
            return result;
        }
    }
    const auto restores = m_sftpRestores;
    result = m_pSftp->RunStep(batch, m_nRunTimeLimitMs);
    NoteSftpLeftovers(result, leftovers, {});
    NoteSftpRestores(result, restores);
    NoteSftpStep(result, *argv, listing);
    return result;
}

void CFTPWorker::NoteSftpRestores(const SftpStepResult& result, const std::map<std::string, std::string>& sent)
{
    if (result.end == SftpStepEnd::NotStarted || result.end == SftpStepEnd::LoginFailed)
        return;
    // Done, or not known to be done: a step that failed has the folder
    // listed again before the next upload into it.
    for (const auto& [aside, page] : sent) {
        m_sftpRestores.erase(aside);
        if (!result.Ok())
            m_sftpUnsettled.insert(CSftpFolderCache::Parent(aside));
    }
}

void CFTPWorker::NoteSftpStep(const SftpStepResult& result, const std::vector<std::string>& argv, bool listing)
{
    // A failed step ends its sftp part way: what it changed is not known.
    if (!result.Ok())
        m_sftpFolders.Forget();
    // A server that does not let a file's mode be changed (the file keeps
    // the mode it was put with): said once in the log, and no more mode
    // changes are asked of it.
    if (result.Holds(SftpErrorKind::RefusedMode) && m_sftpModes != SftpModes::Refused) {
        m_sftpModes = SftpModes::Refused;
        m_host.WriteLog("SFTP: the server does not let file modes be changed; files keep the mode they were "
                        "put with\n");
    }
    // Answers, not faults: a folder that a listing step finds missing, one
    // to be made where it was not known to stand that stands, a refused
    // mode change (said above), a leftover already gone.
    std::initializer_list<SftpErrorKind> answers = {SftpErrorKind::StandingFolder, SftpErrorKind::RefusedMode,
                                                    SftpErrorKind::MissingFile};
    std::initializer_list<SftpErrorKind> listingAnswers = {SftpErrorKind::StandingFolder, SftpErrorKind::RefusedMode,
                                                           SftpErrorKind::MissingFile, SftpErrorKind::MissingFolder};
    const std::string errors = result.ErrorText(listing ? listingAnswers : answers);
    if (!OnlyExitBanner(errors))
        m_strTranscript += FormatCommandLine(argv) + "\r\n" + errors;
    if (!result.stopReason.empty())
        StoppedRun("sftp", result.stopReason);
    if (result.end == SftpStepEnd::LoginFailed)
        ReportLoginFailure(result.loginFailure);
}

void CFTPWorker::EndSftpSession()
{
    if (m_nBatchRecord >= 0) {
        ::close(m_nBatchRecord);
        m_nBatchRecord = -1;
    }
    if (!m_pSftp)
        return;
    std::string errors;
    m_pSftp->Close(errors);
    m_pSftp.reset();
    m_strTranscript += errors;
}

SftpStepResult CFTPWorker::ListSftpFolders(const std::vector<std::string>& folders, bool fromLogin)
{
    std::string batch;
    if (!fromLogin)
        GetCurrentPath(batch, false);
    for (const auto& folder : folders)
        batch += ListLine(folder) + "\n";
    SftpStepResult result = RunSftpStep(batch, true);
    if (!result.Ok())
        return result;
    // A folder that is not there answers nothing.
    const std::string base = fromLogin ? std::string() : SftpBase();
    for (const std::string& folder : folders) {
        const std::string key = CSftpFolderCache::Key(base, folder);
        const std::optional<std::string> text = result.ReplyTo(ListLine(folder));
        std::optional<CSftpFolderCache::Entries> entries =
            text ? CSftpFolderCache::ParseListing(*text, SftpListPrefix(folder)) : std::nullopt;
        if (!entries) {
            m_sftpFolders.StoreUnreadable(key);
            continue;
        }
        m_sftpUnsettled.erase(key);
        NoteSftpLeftBehind(key, *entries);
        m_sftpFolders.Store(key, std::move(*entries));
    }
    return result;
}

void CFTPWorker::NoteSftpLeftBehind(const std::string& key, CSftpFolderCache::Entries& entries)
{
    for (auto it = entries.begin(); it != entries.end();) {
        const std::string page = PageOfAsideName(it->first);
        const std::string path = CSftpFolderCache::Key(key, it->first);
        if (it->second != CSftpFolderCache::Kind::File || (page.empty() && !IsTemporaryUploadName(it->first))) {
            ++it;
            continue;
        }
        // A page moved aside by a step cut short goes back where no page
        // stands, and goes where one does.
        if (!page.empty() && !entries.count(page)) {
            m_sftpRestores[path] = CSftpFolderCache::Key(key, page);
            entries[page] = CSftpFolderCache::Kind::File;
        } else {
            m_sftpLeftovers.insert(path);
        }
        it = entries.erase(it);
    }
}

void CFTPWorker::SettleSftpFolders()
{
    if (m_sftpUnsettled.empty())
        return;
    const std::vector<std::string> folders(m_sftpUnsettled.begin(), m_sftpUnsettled.end());
    m_sftpUnsettled.clear();
    ListSftpFolders(folders, true);
}

std::optional<std::vector<CSftpListEntry>> CFTPWorker::ListSftpFolder(const std::string& folder, std::string& error)
{
    std::string batch;
    GetCurrentPath(batch, false);
    const std::string line = folder.empty() ? "ls -lan" : "ls -lan " + QuotePath(folder);
    const SftpStepResult result = RunSftpStep(batch + line + "\n", false);
    if (!result.Ok()) {
        error = StepFailureText(result);
        return std::nullopt;
    }
    const std::optional<std::string> text = result.ReplyTo(line);
    auto entries = text ? ReadSftpListing(*text, SftpListPrefix(folder)) : std::nullopt;
    if (!entries) {
        error = "sftp's listing could not be read for certain (a name holds a line break, or bytes sftp "
                "cannot show as they are)";
        return entries;
    }
    SettleListedFolder(folder, *entries);
    return entries;
}

void CFTPWorker::SettleListedFolder(const std::string& folder, std::vector<CSftpListEntry>& listed)
{
    CSftpFolderCache::Entries entries;
    for (const CSftpListEntry& e : listed) {
        if (e.name != "." && e.name != "..")
            entries[e.name] = e.PlainFile() ? CSftpFolderCache::Kind::File : CSftpFolderCache::Kind::Other;
    }
    const size_t restores = m_sftpRestores.size();
    const std::string key = CSftpFolderCache::Key(SftpBase(), folder);
    m_sftpUnsettled.erase(key);
    NoteSftpLeftBehind(key, entries);
    // What a walk lists is what the website holds: a page moved aside is
    // put back at once, and shown under its own name.
    std::vector<CSftpListEntry> kept;
    for (CSftpListEntry& e : listed) {
        const std::string page = PageOfAsideName(e.name);
        if (e.name == "." || e.name == ".." || entries.count(e.name)) {
            kept.push_back(e);
        } else if (!page.empty() && m_sftpRestores.count(CSftpFolderCache::Key(key, e.name))) {
            e.name = page;
            kept.push_back(e);
        }
    }
    listed = std::move(kept);
    if (m_sftpRestores.size() > restores) {
        std::string cd;
        GetCurrentPath(cd, false);
        RunSftpStep(cd, false);
    }
}

std::string CFTPWorker::StepFailureText(const SftpStepResult& result)
{
    std::string said;
    for (const SftpErrorLine& e : result.errors) {
        const std::string text = Trim(e.text);
        if (!text.empty() && text.rfind("sftp has exited with code", 0) != 0)
            said += (said.empty() ? "" : " ") + text;
    }
    if (said.size() > 400)  // the end says most
        said = "..." + said.substr(said.size() - 400);
    return !result.stopReason.empty() ? "sftp " + result.stopReason
           : said.empty()             ? std::string("sftp failed without saying why")
                                      : said;
}

bool CFTPWorker::UploadSftp(const std::string& localPath, const std::string& target)
{
    const char* operation = "CFTPWorker::UploadFile: SFTP(put)";
    if (!IsSendableName(localPath))
        return RefuseName(localPath, operation, true);
    const ReplaceTarget t = MakeReplaceTarget(localPath, target);
    // The file goes up under a name of its own beside its target and is
    // then renamed over whatever stands under the target's name: the page
    // on the web is never missing or half there.
    const CStagedCopy copy(m_host, localPath, t.temporary);
    if (copy.Result() == CStagedCopy::End::Cancelled) {
        EndSftpSession();  // a cancel ends the connection, as in a step
        return false;
    }
    if (copy.Path().empty()) {
        SetLastServerResponse("The file " + localPath + " could not be read to upload it as " + target);
        m_host.ReportError(inet::ExtendedError, operation);
        return false;
    }
    CSftpReplaceSteps steps(*this, t.folder, t, copy.Path(), copy.Size());
    if (steps.RefuseLongLines() || !steps.Prepare() || !ReplaceFile(steps, t))
        return false;
    steps.Learn();
    return true;
}
