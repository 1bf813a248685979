/*
 * Makes and recognizes the names of temporary upload copies and of pages set aside, and runs the
 * replacement of one remote file through the steps an IReplaceSteps gives. The file goes up under
 * a temporary name and, unless Put already finished the job, is checked when needed and renamed
 * over the target. The temporary copy is removed on any failure.
 */
#include "transfer/replace_sequence.h"

#include <cctype>
#include <unistd.h>

#include "platform/random_text.h"
#include "platform/text_helpers.h"
#include "transfer/sftp_session.h"

const char kSftpCopyPrefix[] = ".qm-";

namespace {

const char kAsidePrefix[] = ".qm-old-";

}  // namespace

namespace {

bool AllLowerHex(const std::string& s, size_t from, size_t count)
{
    if (from + count > s.size())
        return false;
    for (size_t i = from; i < from + count; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i])) || std::isupper(static_cast<unsigned char>(s[i])))
            return false;
    }
    return true;
}

}  // namespace

bool ReplaceFile(IReplaceSteps& steps, const ReplaceTarget& t)
{
    const bool look = steps.MustLook(t);
    const PutEnd put = steps.Put(t, !look);
    if (put == PutEnd::Renamed)
        return true;
    // Look runs only when MustLook said so. A failed Put, Look or RenameOver all lead to removing
    // the temporary copy.
    if (put == PutEnd::Failed || (look && !steps.Look(t)) || !steps.RenameOver(t)) {
        steps.RemoveTemporary(t);
        return false;
    }
    return true;
}

ReplaceTarget MakeReplaceTarget(const std::string& localPath, const std::string& remotePath)
{
    ReplaceTarget t;
    t.localPath = localPath;
    t.target = remotePath;
    for (char& c : t.target) {
        if (c == '\\')
            c = '/';
    }
    const size_t slash = t.target.rfind('/');
    // A target without a slash has an empty folder and is its own leaf.
    t.folder = slash == std::string::npos ? std::string() : t.target.substr(0, slash);
    t.leaf = slash == std::string::npos ? t.target : t.target.substr(slash + 1);
    t.temporary = TemporaryUploadName();
    return t;
}

std::string TemporaryUploadName()
{
    return StrFormat("%s%ld-%s.tmp", kSftpCopyPrefix, static_cast<long>(::getpid()), UnguessableHex(16).c_str());
}

bool IsTemporaryUploadName(const std::string& name)
{
    if (name == "qmupload.tmp")
        return true;
    const std::string prefix = kSftpCopyPrefix;
    // Twenty bytes must follow the prefix at least: 16 hex digits and ".tmp".
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 20 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    size_t at = prefix.size();
    const size_t digits = name.find_first_not_of("0123456789", at);
    // The process id and its dash may be missing. For ".qm-4711-<16 hex>.tmp", at moves from 4 to
    // 9, so the name must be 9 + 20 = 29 bytes.
    if (digits != at && digits < name.size() && name[digits] == '-')
        at = digits + 1;
    return name.size() == at + 16 + 4 && AllLowerHex(name, at, 16);
}

std::string AsideName(const std::string& page)
{
    return kAsidePrefix + UnguessableHex(16) + "-" + page;
}

std::string PageOfAsideName(const std::string& name)
{
    const std::string prefix = kAsidePrefix;
    // With the 8-byte prefix the dash sits at 24, and at least one byte of page name must follow
    // it.
    const size_t dash = prefix.size() + 16;
    if (name.size() <= dash + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[dash] != '-' ||
        !AllLowerHex(name, prefix.size(), 16))
        return std::string();
    return name.substr(dash + 1);
}
