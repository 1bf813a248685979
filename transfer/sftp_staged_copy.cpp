/*
 * Makes a mode 0644 copy of a local file in the private temporary folder under the given name, and
 * removes that copy when the object ends. The constructor opens the source, uses the copy only for
 * a regular file, creates the copy exclusively and fills it through Copy, which reads in 1 MiB
 * pieces and looks at the host's cancel state between them. On any failure the partial copy is
 * unlinked, and m_end stays Unreadable unless Copy set Cancelled.
 */
#include "transfer/sftp_staged_copy.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_io.h"
#include "platform/path_helpers.h"
#include "platform/private_folder.h"
#include "transfer/transfer_host.h"

namespace {

// How often the copy looks at the cancel state.
constexpr auto kCancelLook = std::chrono::milliseconds(50);

}  // namespace

CStagedCopy::CStagedCopy(ITransferHost& host, const std::string& localPath, const std::string& name)
{
    const int in = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    struct stat st {};
    const std::string folder = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? PrivateTempFolder() : "";
    if (!folder.empty()) {
        const std::string path = JoinPath(folder, name);
        // O_EXCL and O_NOFOLLOW make the open fail on an existing name or a symlink, so nothing
        // already there is overwritten or unlinked; fchmod then sets 0644 regardless of the umask.
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool copied = out >= 0 && ::fchmod(out, 0644) == 0 && Copy(host, in, out);
        // A failed close also counts as a failed copy, because data may not have been written.
        if (out >= 0 && ::close(out) != 0)
            copied = false;
        if (copied) {
            m_path = path;
            m_end = End::Made;
        } else if (out >= 0) {
            ::unlink(path.c_str());
        }
    }
    ::close(in);
}

CStagedCopy::~CStagedCopy()
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

bool CStagedCopy::Copy(ITransferHost& host, int in, int out)
{
    const size_t kBuffer = size_t(1) << 20;
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    auto nextLook = std::chrono::steady_clock::now() + kCancelLook;
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), kBuffer);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || !WriteAll(out, buffer.get(), static_cast<size_t>(n)))
            return false;
        m_size += static_cast<uint64_t>(n);
        // The cancel state is looked at only once 50 ms have passed, after the current piece has
        // been written.
        if (std::chrono::steady_clock::now() >= nextLook) {
            if (host.GetCancelState(true) == CS_CANCELLED) {
                m_end = End::Cancelled;
                return false;
            }
            nextLook = std::chrono::steady_clock::now() + kCancelLook;
        }
    }
}
