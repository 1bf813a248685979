// How every upload puts a file in place of what stands under its name, on
// every protocol: the new file goes up under a temporary name of the
// program's own in the target's folder, is looked at where the protocol
// lets it be (whole, and readable by the web server), and is then renamed
// over the page. Only where the server will not rename over a file is the
// page removed, right before that rename and in the same request or step,
// once the new file is whole on the server. A store that fails, is refused
// or is cancelled leaves the page as it stood, and its temporary is removed
// then, or at the next upload into that folder, or the next listing of it.
//
// The order lives here once; each protocol's way with a step lives behind
// IReplaceSteps.
#pragma once

#include <optional>
#include <string>

// One upload as the steps see it. Paths are relative to the session's
// folder, "/" between levels.
struct ReplaceTarget {
    std::string localPath;  // the file to put
    std::string target;     // the page: folder + "/" + leaf, or leaf alone
    std::string folder;     // the page's folder ("" for the session's own)
    std::string leaf;       // the page's name in that folder
    std::string temporary;  // the temporary's name in that folder (TemporaryUploadName)
};

// How a step ended.
enum class PutEnd {
    Failed,   // the file is not up (refused, cancelled, cut): the sequence stops
    Put,      // the file is whole under its temporary name
    Renamed,  // the file is whole and already renamed over the page
};

// One protocol's way with each step. A step that fails tells the user why
// (nothing after a cancel, which is no failure) before it returns.
class IReplaceSteps {
public:
    virtual ~IReplaceSteps() = default;
    // Whether the temporary must be looked at before it goes under the
    // page's name (for SFTP: until the server has shown that modes hold).
    virtual bool MustLook(const ReplaceTarget& t) = 0;
    // Puts the file under the temporary name, making missing folders. With
    // renameToo the step may rename it over the page in the same request
    // once it is whole, where the protocol can (and says Renamed then); a
    // rename that did not come about there leaves it Put for RenameOver.
    virtual PutEnd Put(const ReplaceTarget& t, bool renameToo) = 0;
    // Looks at the temporary on the server: true when it is whole and the
    // web server may read it.
    virtual bool Look(const ReplaceTarget& t) = 0;
    // Renames the temporary over the page; where the server does not
    // rename over a file, removes the page right before, in the same
    // request or step.
    virtual bool RenameOver(const ReplaceTarget& t) = 0;
    // Removes the temporary after a step that did not come about; what
    // cannot be removed now is remembered for the next upload into that
    // folder, or the next listing of it.
    virtual void RemoveTemporary(const ReplaceTarget& t) = 0;
};

// The one sequence: put, look where needed, rename over. False when the
// page was not replaced; it then stands as it stood.
bool ReplaceFile(IReplaceSteps& steps, const ReplaceTarget& t);

// The target of an upload of localPath to remotePath (relative to the
// session's folder, either separator), with a fresh temporary name.
ReplaceTarget MakeReplaceTarget(const std::string& localPath, const std::string& remotePath);

// ".qm-<our pid>-<16 hex digits>.tmp": a name nobody can have put anything
// under beforehand, and one the program knows again when it lists a folder.
std::string TemporaryUploadName();
// A name TemporaryUploadName made, in this run or an earlier one (or the
// ".qm-<16 hex digits>.tmp" of earlier releases, or the "qmupload.tmp"
// their plain-FTP uploads with the progress bar went through).
bool IsTemporaryUploadName(const std::string& name);

// ".qm-old-<16 hex digits>-<page>": the name a page is moved aside under
// where the server will not rename over it, in the page's folder. The
// page's name stays in it, so that the next look at that folder can put
// the page back should a step have been cut between the two renames.
std::string AsideName(const std::string& page);
// The page's name in a name AsideName made; "" for any other name.
std::string PageOfAsideName(const std::string& name);
