/*
 * Replaces a remote file over plain FTP. CFtpReplaceSteps stores the local file under a temporary
 * name and renames it onto the target in one PutFile call, with folder creation and leftover
 * deletes sent before the store and the rename sent after it. CFtpStepsBase builds the rename
 * commands and reports refusals. It also keeps temporaries left by cut uploads in the settings'
 * leftover list, keyed by protocol, server, port and user; Sweep and BeforeStore delete them, and
 * a store or sweep that goes through drops them from the list. After a refused rename, RenameOver
 * retries with a delete of the target first, and when that works it clears the worker's flag so
 * that later files do the same.
 */
#include "transfer/ftp_replace_steps.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_text.h"
#include "platform/text_helpers.h"
#include "transfer/ftp_connection.h"
#include "transfer/ftp_settings.h"
#include "transfer/ftp_worker.h"
#include "transfer/login_failure.h"
#include "transfer/transfer_host.h"

namespace {

// A temporary that another running Quillmark of this machine may be
// putting up just now: its name holds that process's id.
bool AnotherRunsPutting(const std::string& name)
{
    char* end = nullptr;
    // strtol reads the digits that follow the first four characters and stops at the first
    // non-digit, so digits 1234 followed by '-' give pid 1234 with end on the dash.
    const long pid = std::strtol(name.c_str() + 4, &end, 10);  // after ".qm-"
    // kill with signal 0 sends nothing; it only tests whether the process exists and may be
    // signalled. A dead id, or this process's own id, lets the temporary be swept.
    return *end == '-' && pid > 0 && pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

}  // namespace

std::vector<std::string> CFtpStepsBase::RenameCommands(const ReplaceTarget& t, const std::string& prefix,
                                                       bool removeFirst)
{
    // The '*' marks the DELE as allowed to fail, so a target that does not exist yet does not stop
    // the rename.
    std::vector<std::string> commands;
    if (removeFirst)
        commands.push_back("*DELE " + prefix + t.leaf);
    commands.push_back("RNFR " + prefix + t.temporary);
    // With prefix "/site/" and leaf "a.html" this gives RNFR /site/ followed by the temporary,
    // then RNTO /site/a.html.
    commands.push_back("RNTO " + prefix + t.leaf);
    return commands;
}

void CFtpStepsBase::ReportRefusal(const ReplaceTarget& t, const std::string& reply, const char* where)
{
    // The text is set first so that the ExtendedError report that follows carries it as the
    // server's response; where names the failing call.
    SetLastServerResponse("The server refused to store " + t.target + ": " + ShownReason(reply));
    m_w.m_host.ReportError(inet::ExtendedError, where);
}

std::string CFtpStepsBase::Place() const
{
    const CFTPSettings& s = *m_w.m_pSettings;
    // GetPort(true) keeps the port as typed, so a port of "21" and an empty port are kept under
    // different keys, such as "FTP|host|21|user" and "FTP|host||user".
    return std::string(s.GetProtocolName()) + "|" + s.m_strServer + "|" + s.GetPort(true) + "|" + s.m_strUser;
}

void CFtpStepsBase::RememberLeftover(const std::string& folder, const std::string& name)
{
    // The list lives only in the settings object, so the name waits for a later sweep or upload
    // into this folder on the same place.
    m_w.m_pSettings->m_uploadLeftovers.Add(Place(), folder, name);
    m_w.m_host.WriteLog(StrFormat("Left on the server for the next upload or listing: %s/%s\n", folder.c_str(),
                                  name.c_str()));
}

std::vector<std::string> CFtpStepsBase::SweepNames(const std::string& folder,
                                                   const std::vector<CRemoteEntry>& entries) const
{
    // Remembered names come first, whether or not the listing shows them; a name both remembered
    // and listed appears twice and gets two deletes.
    std::vector<std::string> names = m_w.m_pSettings->m_uploadLeftovers.In(Place(), folder);
    for (const CRemoteEntry& e : entries) {
        // Folders are never swept, and neither is a temporary held by another live process on this
        // machine.
        if (!e.directory && IsTemporaryUploadName(e.name) && !AnotherRunsPutting(e.name))
            names.push_back(e.name);
    }
    return names;
}

void CFtpStepsBase::Sweep(const std::string& listed, const std::vector<CRemoteEntry>& entries)
{
    // A target with only its folder set lets Folder and Prefix resolve the listed folder exactly
    // as they do for an upload.
    ReplaceTarget t;
    t.folder = listed;
    const std::string folder = Folder(t);
    const std::vector<std::string> names = SweepNames(folder, entries);
    if (names.empty())
        return;
    std::vector<std::string> commands;
    for (const std::string& name : names)
        commands.push_back("*DELE " + Prefix(t) + name);
    // The names leave the list only when the whole command run goes through; otherwise they stay
    // for the next upload or listing.
    if (RunCommands(commands))
        m_w.m_pSettings->m_uploadLeftovers.Forget(Place(), folder, names);
}

bool CFtpStepsBase::RenameOver(const ReplaceTarget& t)
{
    // Trace: if the worker still trusts renames to replace, Put sent a plain rename, so
    // removeFirst is true and triedThat false, and the rename is retried with a delete first. If
    // the worker had already stopped trusting them, Put sent the delete itself, so triedThat is
    // true and nothing is retried.
    const bool removeFirst = m_renameRefused || !m_w.m_bFtpRenameReplaces;
    const bool triedThat = m_renameRefused && !m_w.m_bFtpRenameReplaces;
    if (!triedThat && RunCommands(RenameCommands(t, Prefix(t), removeFirst))) {
        // A rename that works only with the delete first tells the worker that renames here do not
        // replace a file, so its later Puts send the delete with the rename.
        if (removeFirst)
            m_w.m_bFtpRenameReplaces = false;
        return true;
    }
    // Both a failed retry and a retry that was skipped are reported here, from the connection's
    // last reply or error.
    ReportRenameFailure(t);
    return false;
}

CFtpReplaceSteps::CFtpReplaceSteps(CFTPWorker& worker) : CFtpStepsBase(worker), m_conn(*worker.m_pConnection) {}

std::string CFtpReplaceSteps::Folder(const ReplaceTarget& t) const
{
    // An empty folder means the connection's current folder, "." made absolute; leftovers are kept
    // under this absolute form.
    return m_conn.Absolute(t.folder.empty() ? std::string(".") : t.folder);
}

std::string CFtpReplaceSteps::Prefix(const ReplaceTarget& t) const
{
    const std::string folder = Folder(t);
    // The root stays as "/" so that names in it read "/name", not "//name".
    return folder == "/" ? folder : folder + "/";
}

bool CFtpReplaceSteps::RunCommands(const std::vector<std::string>& commands)
{
    return m_conn.Commands(commands);
}

std::vector<std::string> CFtpReplaceSteps::BeforeStore(const ReplaceTarget& t, std::vector<std::string>& leftovers)
{
    // Folders first (each leading part, then the whole); they may fail
    // harmlessly ("*"). A folder an earlier upload of this worker went
    // into is there already.
    m_folders.clear();
    // The loop starts at 1 so that a leading '/' yields no empty level. For "a/b/c" it adds the
    // absolute forms of "a" and "a/b", and the whole folder is added after the loop.
    for (size_t i = 1; i < t.folder.size(); ++i) {
        if (t.folder[i] == '/')
            m_folders.push_back(m_conn.Absolute(t.folder.substr(0, i)));
    }
    if (!t.folder.empty())
        m_folders.push_back(Folder(t));
    std::vector<std::string> before;
    for (const std::string& made : m_folders) {
        // m_madeFolders grows only after a store lands, so a failed upload sends the same MKDs
        // again next time.
        if (!m_w.m_madeFolders.count(made))
            before.push_back("*MKD " + made);
    }
    // What cut uploads left here goes too: only temporaries, never a page.
    leftovers = m_w.m_pSettings->m_uploadLeftovers.In(Place(), Folder(t));
    for (const std::string& name : leftovers)
        before.push_back("*DELE " + Prefix(t) + name);
    return before;
}

bool CFtpReplaceSteps::Store(const ReplaceTarget& t, const std::vector<std::string>& before,
                             const std::vector<std::string>& after)
{
    ITransferHost& app = m_w.m_host;
    // The file goes up under its temporary name; only the rename among the after commands gives it
    // the target's name.
    const std::string remote = Prefix(t) + t.temporary;
    // The progress bar changes only how the store is shown.
    if (!app.IsProgressBarShown())
        return m_conn.PutFile(t.localPath, remote, before, after, nullptr);
    struct stat st {};
    // A file that stat cannot read counts as size 0, so the bar's total is 0.
    if (::stat(t.localPath.c_str(), &st) != 0)
        st.st_size = 0;
    // The progress record holds two 32-bit values: scale large files down.
    int shift = 0;
    // For 5368709120 bytes: shifted by 1 it is 2684354560, still above INT_MAX (2147483647);
    // shifted by 2 it is 1342177280, so shift is 2.
    while ((static_cast<int64_t>(st.st_size) >> shift) > INT_MAX)
        ++shift;
    const int total = static_cast<int>(static_cast<int64_t>(st.st_size) >> shift);
    // Bytes sent are shifted like the size so that done stays in the same scale as total; the
    // callback returns false when the bar answers 0.
    CFtpConnection::Progress progress = [&app, shift, total](int64_t, int64_t done) {
        return app.UploadProgress(true, total, static_cast<int>(done >> shift)) != 0;
    };
    // The bar's answer 0 is a cancel, before the store as during it.
    m_stopped = app.UploadProgress(true, total, 0) == 0;
    // A cancel before the store skips PutFile altogether, so nothing is sent.
    const bool ok = !m_stopped && m_conn.PutFile(t.localPath, remote, before, after, progress);
    // The bar is taken down whatever the outcome.
    app.UploadProgress(false, 0, 0);
    return ok;
}

bool CFtpReplaceSteps::Cancelled() const
{
    // A cancel counts from any of three places: the bar's first answer, the connection's own
    // cancel error, or the host's cancel state.
    return m_stopped || m_conn.GetLastError() == inet::OperationCancelled ||
           m_w.m_host.GetCancelState(false) == CS_CANCELLED;
}

PutEnd CFtpReplaceSteps::Put(const ReplaceTarget& t, bool renameToo)
{
    std::vector<std::string> leftovers;
    const std::vector<std::string> before = BeforeStore(t, leftovers);
    // The delete goes before the rename when the worker already knows that renames here do not
    // replace a file.
    const std::vector<std::string> after =
        renameToo ? RenameCommands(t, Prefix(t), !m_w.m_bFtpRenameReplaces) : std::vector<std::string>();
    const bool ok = Store(t, before, after);
    // StoredButAfterFailed means the file is whole on the server although a command after the
    // store, such as the rename, failed.
    const bool stored = ok || m_conn.StoredButAfterFailed();
    if (stored) {
        // Folders count as made, and leftovers as gone, only when the store itself landed.
        m_w.m_madeFolders.insert(m_folders.begin(), m_folders.end());
        m_w.m_pSettings->m_uploadLeftovers.Forget(Place(), Folder(t), leftovers);
    }
    if (ok)
        return renameToo ? PutEnd::Renamed : PutEnd::Put;
    if (stored) {
        // The rename sent with the store was refused, so RenameOver will retry it with the delete
        // first.
        m_renameRefused = true;
        return PutEnd::Put;
    }
    const uint32_t error = m_conn.GetLastError();
    // A cancelled store fails without any report.
    if (Cancelled())
        return PutEnd::Failed;
    // A 4xx or 5xx reply means the server refused, and its own words are reported.
    if (m_conn.GetLastReplyCode() >= 400)
        ReportRefusal(t, m_conn.GetLastReply(), "CFTPWorker::UploadFile: CFtpConnection::PutFile");
    else if (error == inet::CannotConnect || (error == inet::Timeout && m_conn.GetLastErrorText().find("onnect") != std::string::npos))
        // No data connection (passive ports blocked, say) is no connection
        // for every later file too: told once, as curl's is for FTPS.
        m_w.ReportLoginFailure(AfterLogin(LoginFailureFromInternetError(error, m_conn.GetLastErrorText())));
    else
        m_w.m_host.ReportError(error, "CFTPWorker::UploadFile: CFtpConnection::PutFile");
    return PutEnd::Failed;
}

void CFtpReplaceSteps::ReportRenameFailure(const ReplaceTarget& t)
{
    // Same split as Put: a 4xx or 5xx reply reports the server's words, anything else the
    // connection's error code.
    if (m_conn.GetLastReplyCode() >= 400)
        ReportRefusal(t, m_conn.GetLastReply(), "CFTPWorker::UploadFile: CFtpConnection::Rename");
    else
        m_w.m_host.ReportError(m_conn.GetLastError(), "CFTPWorker::UploadFile: CFtpConnection::Rename");
}

void CFtpReplaceSteps::RemoveTemporary(const ReplaceTarget& t)
{
    // After a cancel nothing more is sent; the next upload into the
    // folder, or its next listing, removes what is left.
    if (!Cancelled() && m_conn.Commands({"DELE " + Prefix(t) + t.temporary}))
        return;
    // The delete failed or was not sent, so the name is kept for the next sweep or upload into
    // this folder.
    RememberLeftover(Folder(t), t.temporary);
}
