// FTPS: the store under the temporary name and the rename over the page in
// one curl run. curl sends "-Q +CMD" right after its change into the
// target's folder and "-Q -CMD" only after a transfer that went through.
#include "transfer/ftp_replace_steps.h"

#include <algorithm>

#include "transfer/ftp_settings.h"
#include "transfer/ftp_worker.h"
#include "transfer/transfer_host.h"

std::string CFtpsReplaceSteps::Folder(const ReplaceTarget& t) const
{
    std::string path;
    m_w.GetCurrentPath(path, false);
    path += t.folder;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

std::string CFtpsReplaceSteps::Prefix(const ReplaceTarget& t) const
{
    const std::string folder = Folder(t);
    return folder.empty() ? folder : folder + "/";
}

bool CFtpsReplaceSteps::RunCommands(const std::vector<std::string>& commands)
{
    // "-I": log in, send the commands and transfer nothing.
    std::vector<std::string> options{"-I"};
    for (const std::string& c : commands) {
        options.push_back("-Q");
        options.push_back(c);
    }
    return m_w.RunCurl(options, nullptr, {}, false, nullptr);
}

bool CFtpsReplaceSteps::StoreWasWhole() const
{
    const std::string reply = m_w.m_curlRun.LastReplyTo("STOR");
    return !reply.empty() && reply[0] == '2';
}

PutEnd CFtpsReplaceSteps::Put(const ReplaceTarget& t, bool renameToo)
{
    const std::string folder = Folder(t);
    const std::vector<std::string> leftovers = m_w.m_pSettings->m_uploadLeftovers.In(Place(), folder);
    // curl makes missing folders.
    std::vector<std::string> options{"--ftp-create-dirs"};
    for (const std::string& name : leftovers) {
        options.push_back("-Q");
        options.push_back("+*DELE " + name);
    }
    if (renameToo) {
        for (const std::string& c : RenameCommands(t, std::string(), !m_w.m_bFtpRenameReplaces)) {
            options.push_back("-Q");
            options.push_back("-" + c);
        }
    }
    options.push_back("-T");
    options.push_back(t.localPath);
    const std::string name = t.folder.empty() ? t.temporary : t.folder + "/" + t.temporary;
    const bool ok = m_w.RunCurl(options, &name, {}, false, nullptr);
    const auto& exchanges = m_w.m_curlRun.exchanges;
    m_storeSent = std::any_of(exchanges.begin(), exchanges.end(),
                              [](const CFtpExchange& e) { return e.command.compare(0, 5, "STOR ") == 0; });
    const bool stored = ok || StoreWasWhole();
    if (stored)
        m_w.m_pSettings->m_uploadLeftovers.Forget(Place(), folder, leftovers);
    if (ok)
        return renameToo ? PutEnd::Renamed : PutEnd::Put;
    if (stored) {
        m_renameRefused = true;
        return PutEnd::Put;
    }
    // The server's reply says why, where curl's message may not ("Bad
    // PASV/EPSV response: 550" for a refused store).
    const std::string refusal = m_w.m_curlRun.LastRefusal();
    if (!refusal.empty() && !m_w.m_loginFailure && m_w.m_host.GetCancelState(false) != CS_CANCELLED)
        ReportRefusal(t, refusal, "CFTPWorker::UploadFile: curl");
    return PutEnd::Failed;
}

void CFtpsReplaceSteps::ReportRenameFailure(const ReplaceTarget& t)
{
    const std::string refusal = m_w.m_curlRun.LastRefusal();
    if (!m_w.m_loginFailure && m_w.m_host.GetCancelState(false) != CS_CANCELLED)
        ReportRefusal(t, refusal.empty() ? std::string("curl failed") : refusal, "CFTPWorker::UploadFile: curl");
}

void CFtpsReplaceSteps::RemoveTemporary(const ReplaceTarget& t)
{
    // After a cancel nothing more is sent (curl was stopped wherever it
    // was); the next upload into the folder, or its next listing, removes
    // what is left. A run that never sent the store left nothing.
    const bool cancelled = m_w.m_host.GetCancelState(false) == CS_CANCELLED;
    if (!cancelled && !m_storeSent)
        return;
    if (!cancelled && !m_w.m_loginFailure && RunCommands({"DELE " + Prefix(t) + t.temporary}))
        return;
    RememberLeftover(Folder(t), t.temporary);
}
