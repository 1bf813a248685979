#include "transfer/sftp_replace_steps.h"

#include <algorithm>

#include "platform/error_text.h"
#include "transfer/ftp_worker.h"
#include "transfer/remote_listing.h"
#include "transfer/transfer_host.h"

namespace {

const char kOperation[] = "CFTPWorker::UploadFile: SFTP(put)";

// The step went as far as its end, or to a command that failed: the
// session can take another step now. Otherwise it was cancelled, or the
// user was told already.
bool GoesOn(const SftpStepResult& r)
{
    return r.end == SftpStepEnd::CommandFailed || r.end == SftpStepEnd::Done;
}

// The folder levels from the session's folder down: "", 2024, 2024/05.
std::vector<std::string> LevelsOf(const std::string& folder)
{
    std::vector<std::string> levels{!folder.empty() && folder[0] == '/' ? "/" : ""};
    for (size_t i = 1; i < folder.size(); ++i) {
        if (folder[i] == '/')
            levels.push_back(folder.substr(0, i));
    }
    if (!folder.empty() && folder != "/")
        levels.push_back(folder);
    return levels;
}

std::string Quoted(const std::string& path)
{
    return CFTPWorker::QuotePath(path);
}


}  // namespace

CSftpReplaceSteps::CSftpReplaceSteps(CFTPWorker& worker, const std::string& folder, const ReplaceTarget& t,
                                     const std::string& copyPath, uint64_t size)
    : m_w(worker), m_t(t), m_copyPath(copyPath), m_size(size), m_base(worker.SftpBase()), m_levels(LevelsOf(folder)),
      m_aside(AsideName(t.leaf))
{
    m_targetFolder = Key(m_levels.back());
    m_onServer = CSftpFolderCache::Key(m_targetFolder, t.temporary);
    m_targetCd = m_targetFolder.empty() ? std::string() : "cd " + Quoted(m_targetFolder) + "\n";
    m_w.GetCurrentPath(m_baseCd, false);
}

std::string CSftpReplaceSteps::Key(const std::string& level) const
{
    return CSftpFolderCache::Key(m_base, level);
}

bool CSftpReplaceSteps::RefuseLongLines() const
{
    std::string lines;
    for (const auto& level : m_levels)
        lines += "-ls -lan " + Quoted(level) + "\n-mkdir " + Quoted(level) + "\n-chmod 755 " + Quoted(level) + "\n";
    lines += "-rename " + Quoted(m_t.leaf) + " " + Quoted(m_aside) + "\nrename " + Quoted(m_t.temporary) + " " +
             Quoted(m_t.leaf) + "\n" + m_targetCd + m_baseCd + "put -p " + Quoted(m_copyPath) + "\n" + LookLine() +
             "-rm " + Quoted(m_onServer) + "\n";
    return m_w.RefuseLongSftpLine(lines, kOperation, true);
}

bool CSftpReplaceSteps::Prepare()
{
    m_w.SettleSftpFolders();
    if (!ListWhatIsUnknown())
        return false;
    Plan();
    if (m_page == Page::Folder)
        return Fail("A folder stands under the name " + m_t.target + " on the server; it was left as it is");
    return true;
}

// One listing step for the folders that hold a level or the file and were
// not listed yet, from the first of them down (one below a missing one
// answers nothing, which costs nothing).
bool CSftpReplaceSteps::ListWhatIsUnknown()
{
    const CSftpFolderCache& cache = m_w.m_sftpFolders;
    for (size_t i = 0; i < m_levels.size(); ++i) {
        if (!cache.Listed(Key(m_levels[i]))) {
            const SftpStepResult listed = m_w.ListSftpFolders({m_levels.begin() + static_cast<long>(i), m_levels.end()});
            return listed.Ok() || FailStep(listed, "sftp could not list the folders of " + m_t.target + " (see the transfer log)");
        }
        const CSftpFolderCache::Entries* known = cache.Find(Key(m_levels[i]));
        if (i + 1 == m_levels.size())
            break;
        const auto below = known ? known->find(CSftpFolderCache::Leaf(m_levels[i + 1])) : CSftpFolderCache::Entries::const_iterator();
        if (!known || below == known->end() || below->second != CSftpFolderCache::Kind::Folder)
            break;  // the rest is missing or unknown
    }
    return true;
}

// What stands on the way, as the listings tell it: below a folder that is
// missing nothing stands; below one that is not known nothing is known.
void CSftpReplaceSteps::Plan()
{
    const CSftpFolderCache& cache = m_w.m_sftpFolders;
    m_stands.assign(m_levels.size(), Stands::Yes);
    for (size_t i = 1; i < m_levels.size(); ++i) {
        const CSftpFolderCache::Entries* parent = m_stands[i - 1] == Stands::Yes ? cache.Find(Key(m_levels[i - 1])) : nullptr;
        const auto entry = parent ? parent->find(CSftpFolderCache::Leaf(m_levels[i])) : CSftpFolderCache::Entries::const_iterator();
        m_stands[i] = m_stands[i - 1] == Stands::No                                      ? Stands::No
                      : !parent                                                          ? Stands::Unknown
                      : entry == parent->end()                                           ? Stands::No
                      : entry->second == CSftpFolderCache::Kind::Folder                  ? Stands::Yes
                                                                                         : Stands::Unknown;
    }
    const CSftpFolderCache::Entries* own = m_stands.back() == Stands::Yes ? cache.Find(m_targetFolder) : nullptr;
    const auto standing = own ? own->find(m_t.leaf) : CSftpFolderCache::Entries::const_iterator();
    if (m_stands.back() == Stands::No || (own && standing == own->end()))
        m_page = Page::Absent;
    else if (!own || standing->second == CSftpFolderCache::Kind::Link || standing->second == CSftpFolderCache::Kind::Other)
        m_page = Page::Other;
    else
        m_page = standing->second == CSftpFolderCache::Kind::Folder ? Page::Folder : Page::File;
}

// The folders where they are not known to stand, then the put, then the
// look or the rename. A folder known to be missing is made ("mkdir": one
// made meanwhile by someone else stops the step, which is then planned
// again) and made readable and enterable by the web server; one not known
// either way is made where missing ("-") and keeps its mode, as one that
// stood must.
std::string CSftpReplaceSteps::PutStep(bool renameToo) const
{
    const bool modes = m_w.m_sftpModes != CFTPWorker::SftpModes::Refused;
    std::string batch;
    if (std::find(m_stands.begin(), m_stands.end(), Stands::No) == m_stands.end() &&
        std::find(m_stands.begin(), m_stands.end(), Stands::Unknown) == m_stands.end()) {
        batch = m_targetCd;
    } else {
        batch = m_baseCd;
        for (size_t i = 1; i < m_levels.size(); ++i) {
            const std::string level = Quoted(m_levels[i]);
            if (m_stands[i] == Stands::No)
                batch += "mkdir " + level + "\n" + (modes ? "-chmod 755 " + level + "\n" : "") +
                         (LooksAtFolders() ? "-ls -lan " + level + "\n" : "");
            else if (m_stands[i] == Stands::Unknown)
                batch += "-mkdir " + level + "\n";
        }
        batch += m_levels.back().empty() ? std::string() : "cd " + Quoted(m_levels.back()) + "\n";
    }
    // "put -p" sets the copy's mode 0644 on the open file, which the
    // server's umask does not cut.
    batch += (modes ? "put -p " : "put ") + Quoted(m_copyPath) + "\n";
    return batch + (renameToo ? RenameLines(m_w.m_bSftpRenameReplaces) : LookLine());
}

std::string CSftpReplaceSteps::LookLine() const
{
    return "-ls -lan " + Quoted(m_t.temporary) + "\n";
}

// A link or anything else that is not a page is removed first (a server's
// rename may follow a link that stands under the new name); where the
// rename does not replace, the old page is moved aside first and removed
// once the new one stands ("-": a page removed meanwhile by someone else
// needs no room).
std::string CSftpReplaceSteps::RenameLines(bool replaces) const
{
    const bool aside = m_page == Page::File && !replaces;
    std::string text = m_page == Page::Other ? "-rm " + Quoted(m_t.leaf) + "\n" : std::string();
    if (aside)
        text += "-rename " + Quoted(m_t.leaf) + " " + Quoted(m_aside) + "\n";
    text += "rename " + Quoted(m_t.temporary) + " " + Quoted(m_t.leaf) + "\n";
    if (aside)
        text += "-rm " + Quoted(m_aside) + "\n";
    return text;
}

SftpStepResult CSftpReplaceSteps::Run(const std::string& batch, bool removed)
{
    if (removed)
        m_w.m_sftpLeftovers.erase(m_onServer);  // this step deals with it
    SftpStepResult r = m_w.RunSftpStep(batch, false);
    m_w.NoteSftpLeftovers(r, removed ? std::vector<std::string>{m_onServer} : std::vector<std::string>{}, {m_onServer});
    if (!r.Ok() && batch.find(Quoted(m_aside)) != std::string::npos)
        m_w.m_sftpUnsettled.insert(m_targetFolder);  // the old page may lie aside
    if (!GoesOn(r))
        m_temporaryUp = false;  // recorded as a leftover, for the next step
    return r;
}

bool CSftpReplaceSteps::MakesFolders() const
{
    return std::find(m_stands.begin(), m_stands.end(), Stands::No) != m_stands.end();
}

bool CSftpReplaceSteps::LooksAtFolders() const
{
    return MakesFolders() && !m_w.m_bSftpFolderModesHold;
}

bool CSftpReplaceSteps::MustLook(const ReplaceTarget&)
{
    return m_w.m_sftpModes != CFTPWorker::SftpModes::Allowed || LooksAtFolders();
}

// Each folder the step made may be entered by the web server.
bool CSftpReplaceSteps::FoldersReachable() const
{
    for (size_t i = 1; i < m_levels.size(); ++i) {
        if (m_stands[i] != Stands::No)
            continue;
        const auto text = m_result.ReplyTo("-ls -lan " + Quoted(m_levels[i]));
        const auto seen = text ? ReadSftpListing(*text, CFTPWorker::SftpListPrefix(m_levels[i])) : std::nullopt;
        const auto self = seen ? std::find_if(seen->begin(), seen->end(), [](const CSftpListEntry& e) { return e.name == "."; })
                               : std::vector<CSftpListEntry>::const_iterator();
        if (!seen || self == seen->end() || !self->Folder() || !self->OthersMayRead())
            return false;
    }
    return true;
}

PutEnd CSftpReplaceSteps::Put(const ReplaceTarget& t, bool renameToo)
{
    m_putWithMode = m_w.m_sftpModes != CFTPWorker::SftpModes::Refused;
    const std::string step = PutStep(renameToo);
    m_result = Run(step, false);
    if (m_result.end == SftpStepEnd::CommandFailed && !m_result.Holds(SftpErrorKind::RefusedOpen) &&
        !m_result.Holds(SftpErrorKind::FailedRename)) {
        // What a listing said of the folders no longer holds (someone
        // removed or made one meanwhile): once more from a fresh listing,
        // where it changes the step, under the same temporary name.
        if (!ListWhatIsUnknown())
            return PutEnd::Failed;
        Plan();
        const std::string again = PutStep(renameToo);
        if (again != step)
            m_result = Run(again, false);
    }
    if (m_result.end == SftpStepEnd::CommandFailed && m_result.Holds(SftpErrorKind::RefusedOpen))
        return RefusedOpen();
    m_temporaryUp = m_result.Ok() && !renameToo;
    m_foldersMade = m_result.Ok() && MakesFolders();
    if (m_result.Ok())
        return renameToo ? PutEnd::Renamed : PutEnd::Put;
    if (renameToo && m_result.end == SftpStepEnd::CommandFailed && m_result.Holds(SftpErrorKind::FailedRename)) {
        m_renameFailed = m_temporaryUp = true;  // the put before it came about
        return PutEnd::Put;
    }
    FailStep(m_result, "sftp could not upload " + t.target + " (see the transfer log)");
    return PutEnd::Failed;
}

// The server made the file and then refused to open it with the mode sent
// along (sftp's put always sends one): a file that is there to remove says so.
PutEnd CSftpReplaceSteps::RefusedOpen()
{
    if (InFolder("rm " + Quoted(m_t.temporary) + "\n").Ok())
        FailOnce("The server refused to take " + m_t.target + " with the mode it was sent with: it does not let "
                 "the mode of uploaded files be set. Ask the host to allow SFTP uploads to set file modes "
                 "(permissions), or to use another SFTP server.");
    else
        FailStep(m_result, "sftp could not upload " + m_t.target + " (see the transfer log)");
    return PutEnd::Failed;
}

// The file is whole and the web server may read it. Modes are trusted
// once a file put with its mode was seen readable by others; a server
// that answered the mode with success and did not set it is from then on
// one that refuses modes.
bool CSftpReplaceSteps::Look(const ReplaceTarget& t)
{
    const auto text = m_result.ReplyTo(LookLine().substr(0, LookLine().size() - 1));
    const auto seen = text ? ReadSftpListing(*text, std::string()) : std::nullopt;
    const bool whole = seen && seen->size() == 1 && (*seen)[0].name == t.temporary && (*seen)[0].PlainFile() &&
                       (*seen)[0].size == m_size;
    const bool readable = whole && (*seen)[0].OthersMayRead();
    const bool modeSent = m_putWithMode && !m_result.Holds(SftpErrorKind::RefusedMode);
    const bool reachable = !LooksAtFolders() || FoldersReachable();
    if (readable && reachable) {
        if (modeSent && m_w.m_sftpModes == CFTPWorker::SftpModes::Unknown)
            m_w.m_sftpModes = CFTPWorker::SftpModes::Allowed;
        m_w.m_bSftpFolderModesHold = m_w.m_bSftpFolderModesHold || (modeSent && MakesFolders());
        return true;
    }
    if (!whole)
        return Fail("sftp could not show that " + t.target + " arrived whole, so it was not put in place (the page "
                    "there was left as it was; see the transfer log)");
    if (modeSent && m_w.m_sftpModes != CFTPWorker::SftpModes::Refused) {
        m_w.m_sftpModes = CFTPWorker::SftpModes::Refused;
        m_w.m_host.WriteLog("SFTP: the server answers mode changes without making them; files and folders keep "
                            "the mode it gives them\n");
    }
    const std::string what = readable ? "folders enterable" : "files readable";
    return FailOnce("The server makes new " + what + " only by their owner (or group) and does not let their mode "
                    "be changed, so " + t.target + " was not put in place: the web server could not read it (the "
                    "page there was left as it was). Ask the host to make uploaded files and folders readable by "
                    "everyone (a umask of 022 for SFTP uploads).");
}

bool CSftpReplaceSteps::RenameOver(const ReplaceTarget& t)
{
    SftpStepResult r = m_result;
    if (!m_renameFailed) {
        r = InFolder(RenameLines(m_w.m_bSftpRenameReplaces));
        if (r.Ok())
            return true;
    }
    // OpenSSH's rename replaces what stands under the new name; a server
    // without it refuses while something does: the old page moved aside
    // first, then.
    const bool refused = r.end == SftpStepEnd::CommandFailed && r.Holds(SftpErrorKind::FailedRename);
    if (refused && m_w.m_bSftpRenameReplaces && m_page == Page::File) {
        r = InFolder(RenameLines(false));
        if (r.Ok()) {
            m_w.m_bSftpRenameReplaces = false;
            return true;
        }
    }
    // Something that stays (a folder) stands under the name, or the rename
    // failed after the old page was moved aside: the old page back, the
    // new one gone.
    if (GoesOn(r)) {
        InFolder("-rename " + Quoted(m_aside) + " " + Quoted(t.leaf) + "\n-rm " + Quoted(t.temporary) + "\n");
        m_temporaryUp = false;
    }
    return FailStep(r, "sftp could not upload " + t.target + " (see the transfer log)");
}

// The temporary goes, and the folders the put step made for it (deepest
// first; one someone else filled meanwhile stays).
void CSftpReplaceSteps::RemoveTemporary(const ReplaceTarget& t)
{
    if (m_temporaryUp && m_w.m_host.GetCancelState(false) != CS_CANCELLED) {
        if (!m_foldersMade) {
            InFolder("-rm " + Quoted(t.temporary) + "\n");
        } else {
            std::string batch = m_baseCd + "-rm " + Quoted(m_levels.back() + "/" + t.temporary) + "\n";
            for (size_t i = m_levels.size() - 1; i > 0 && m_stands[i] == Stands::No; --i)
                batch += "-rmdir " + Quoted(m_levels[i]) + "\n";
            Run(batch, true);
        }
    }
    m_temporaryUp = false;
}

void CSftpReplaceSteps::Learn()
{
    CSftpFolderCache& cache = m_w.m_sftpFolders;
    for (size_t i = 1; i < m_levels.size(); ++i) {
        if (m_stands[i] == Stands::No)
            cache.Store(Key(m_levels[i]), {});
        cache.Add(Key(m_levels[i - 1]), CSftpFolderCache::Leaf(m_levels[i]), CSftpFolderCache::Kind::Folder);
    }
    cache.Add(m_targetFolder, m_t.leaf, CSftpFolderCache::Kind::File);
}

bool CSftpReplaceSteps::Fail(const std::string& text)
{
    SetLastServerResponse(text);
    m_w.m_host.ReportError(inet::ExtendedError, kOperation);
    return false;
}

// What the server does to every upload is told once.
bool CSftpReplaceSteps::FailOnce(const std::string& text)
{
    if (!m_w.m_bSftpHostFaultTold) {
        m_w.m_bSftpHostFaultTold = true;
        return Fail(text);
    }
    SetLastServerResponse(text);
    m_w.m_host.WriteLog(std::string(kOperation) + ": " + text + "\n");
    return false;
}

bool CSftpReplaceSteps::FailStep(const SftpStepResult& r, const std::string& text)
{
    return GoesOn(r) ? Fail(text) : false;  // cancelled, or the user was told already
}
