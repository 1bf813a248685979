// The file as an SFTP upload puts it: a copy of mode 0644, whatever the mode
// of the file the program staged (put gives the new remote file the local
// file's mode, and "put -p" sets exactly that one), named as the temporary
// file on the server, so that put needs no remote name. It is made in the
// private folder that only this user can enter, and removed with the object.
#pragma once

#include <cstdint>
#include <string>

class ITransferHost;

class CStagedCopy {
public:
    enum class End { Made, Unreadable, Cancelled };

    // Copies localPath under name; a cancel ends the copy within a
    // fraction of a second, whatever the file's size.
    CStagedCopy(ITransferHost& host, const std::string& localPath, const std::string& name);
    ~CStagedCopy();
    CStagedCopy(const CStagedCopy&) = delete;
    CStagedCopy& operator=(const CStagedCopy&) = delete;

    End Result() const { return m_end; }
    // Empty unless the copy was made.
    const std::string& Path() const { return m_path; }
    uint64_t Size() const { return m_size; }

private:
    bool Copy(ITransferHost& host, int in, int out);

    End m_end = End::Unreadable;
    std::string m_path;
    uint64_t m_size = 0;
};
