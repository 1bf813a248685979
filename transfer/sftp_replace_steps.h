// How an SFTP upload takes the steps of ReplaceFile: the put (with the
// folders it needs, and with the look or the rename in the same sftp step
// where it may), the look at the file's size and mode, the rename over the
// page, and the removal of what a step that did not come about left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/replace_sequence.h"
#include "transfer/sftp_session.h"

class CFTPWorker;

class CSftpReplaceSteps : public IReplaceSteps {
public:
    // folder: the page's folder relative to the session's folder ("/" in
    // front for an absolute one); copyPath: the readable copy named as the
    // temporary, of size bytes.
    CSftpReplaceSteps(CFTPWorker& worker, const std::string& folder, const ReplaceTarget& t,
                      const std::string& copyPath, uint64_t size);

    // True (told) when a line this upload may send is too long for sftp.
    bool RefuseLongLines() const;
    // Asks what is not known yet of the folders on the way and of what
    // stands under the page's name; false (told) when the upload cannot go on.
    bool Prepare();
    bool MustLook(const ReplaceTarget& t) override;
    PutEnd Put(const ReplaceTarget& t, bool renameToo) override;
    bool Look(const ReplaceTarget& t) override;
    bool RenameOver(const ReplaceTarget& t) override;
    void RemoveTemporary(const ReplaceTarget& t) override;
    // After a replace that came about: what the worker knows of the
    // folders takes in the folders made and the page.
    void Learn();

private:
    enum class Stands { Yes, No, Unknown };
    enum class Page { Absent, File, Folder, Other };

    bool ListWhatIsUnknown();
    void Plan();
    std::string PutStep(bool renameToo) const;
    std::string RenameLines(bool replaces) const;
    std::string LookLine() const;
    // The made folders' own listings, whose "." entry shows the mode each
    // was left with, while folder modes have not been seen to hold.
    bool LooksAtFolders() const;
    bool MakesFolders() const;
    bool FoldersReachable() const;
    std::string Key(const std::string& level) const;
    // Runs a step; removed: it removes or renames the temporary when it
    // succeeds.
    SftpStepResult Run(const std::string& batch, bool removed);
    SftpStepResult InFolder(const std::string& lines) { return Run(m_targetCd + lines, true); }
    PutEnd RefusedOpen();
    bool Fail(const std::string& text);
    bool FailOnce(const std::string& text);
    bool FailStep(const SftpStepResult& r, const std::string& text);

    CFTPWorker& m_w;
    const ReplaceTarget& m_t;
    std::string m_copyPath;
    uint64_t m_size;
    std::string m_base;                // the session's folder
    std::vector<std::string> m_levels;  // "", 2024, 2024/05
    std::vector<Stands> m_stands;       // each level's folder
    Page m_page = Page::Other;
    std::string m_targetFolder, m_onServer, m_targetCd, m_baseCd, m_aside;
    SftpStepResult m_result;  // of the put step
    bool m_putWithMode = false;
    bool m_renameFailed = false;  // in the put step
    bool m_temporaryUp = false;   // whole on the server under its name
    bool m_foldersMade = false;   // by the put step
};
