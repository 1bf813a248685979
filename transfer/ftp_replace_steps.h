// The steps of ReplaceFile for plain FTP (libcurl on the worker's
// connection) and for FTPS (the curl program). Both put the file under its
// temporary name and rename it over the page in the same request, the
// rename sent only once the store is whole. Where the server will not
// rename over a file (ProFTPD with AllowOverwrite off), the page is removed
// right before the rename, after a whole store, and the worker remembers
// it for its later files.
#pragma once

#include <string>
#include <vector>

#include "transfer/remote_listing.h"
#include "transfer/replace_sequence.h"

class CFTPWorker;
class CFtpConnection;

// What the two FTP ways share: the refusal message, the rename commands,
// and the temporaries that cut stores leave.
class CFtpStepsBase : public IReplaceSteps {
public:
    bool MustLook(const ReplaceTarget&) override { return false; }
    bool Look(const ReplaceTarget&) override { return true; }
    // After a listing of folder (relative to the worker's folder): removes
    // the temporaries cut uploads left there, those remembered and those
    // the listing shows (unless another Quillmark of this machine is
    // putting one up just now).
    void Sweep(const std::string& folder, const std::vector<CRemoteEntry>& entries);
    // A rename the server refused over a file: the page goes right before
    // the rename, and so for every later file of this worker.
    bool RenameOver(const ReplaceTarget& t) override;

protected:
    explicit CFtpStepsBase(CFTPWorker& worker) : m_w(worker) {}
    // RNFR/RNTO of the temporary onto the page, with "*DELE" of the page
    // right before where removeFirst; names as prefix + name.
    static std::vector<std::string> RenameCommands(const ReplaceTarget& t, const std::string& prefix,
                                                   bool removeFirst);
    // "The server refused to store <target>: <reply>", once.
    void ReportRefusal(const ReplaceTarget& t, const std::string& reply, const char* where);
    // The server and login the leftovers are kept under.
    std::string Place() const;
    void RememberLeftover(const std::string& folder, const std::string& name);
    std::vector<std::string> SweepNames(const std::string& folder, const std::vector<CRemoteEntry>& entries) const;
    // The target's folder as the leftovers are kept under, and what goes
    // before a name in that folder in a command.
    virtual std::string Folder(const ReplaceTarget& t) const = 0;
    virtual std::string Prefix(const ReplaceTarget& t) const = 0;
    // Commands alone, no transfer; true when each went through.
    virtual bool RunCommands(const std::vector<std::string>& commands) = 0;
    // Tells why the rename over the page did not come about.
    virtual void ReportRenameFailure(const ReplaceTarget& t) = 0;

    CFTPWorker& m_w;
    // Put sent the rename and the server refused it after a whole store.
    bool m_renameRefused = false;
};

class CFtpReplaceSteps : public CFtpStepsBase {
public:
    explicit CFtpReplaceSteps(CFTPWorker& worker);
    PutEnd Put(const ReplaceTarget& t, bool renameToo) override;
    void RemoveTemporary(const ReplaceTarget& t) override;

private:
    std::string Folder(const ReplaceTarget& t) const override;
    std::string Prefix(const ReplaceTarget& t) const override;
    bool RunCommands(const std::vector<std::string>& commands) override;
    void ReportRenameFailure(const ReplaceTarget& t) override;
    // "*MKD" of each folder level not made yet, "*DELE" of the leftovers.
    std::vector<std::string> BeforeStore(const ReplaceTarget& t, std::vector<std::string>& leftovers);
    // The store under the temporary name, on the progress bar when shown.
    bool Store(const ReplaceTarget& t, const std::vector<std::string>& before, const std::vector<std::string>& after);
    // The store was cancelled (from the progress bar or the window).
    bool Cancelled() const;

    CFtpConnection& m_conn;
    std::vector<std::string> m_folders;  // absolute, each level
    bool m_stopped = false;              // the progress bar said cancel before the store began
};

class CFtpsReplaceSteps : public CFtpStepsBase {
public:
    explicit CFtpsReplaceSteps(CFTPWorker& worker) : CFtpStepsBase(worker) {}
    PutEnd Put(const ReplaceTarget& t, bool renameToo) override;
    void RemoveTemporary(const ReplaceTarget& t) override;

private:
    // The folder and names as curl's commands before its change of folder
    // name them: relative to the login folder.
    std::string Folder(const ReplaceTarget& t) const override;
    std::string Prefix(const ReplaceTarget& t) const override;
    // One curl run of commands alone.
    bool RunCommands(const std::vector<std::string>& commands) override;
    void ReportRenameFailure(const ReplaceTarget& t) override;
    // The server answered the store as whole (a rename after it failed).
    bool StoreWasWhole() const;
    // Put's run sent the store: a temporary may stand.
    bool m_storeSent = false;
};
