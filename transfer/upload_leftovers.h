// Temporary files that uploads cut short (cancelled, a lost connection, a
// store the server refused part-way) may have left on a server, kept by
// server and folder for as long as the program runs, so that the next
// upload into that folder, or the next listing of it, removes them, also
// when it is made by another operation than the one that was cut.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class CUploadLeftovers {
public:
    // place: the server and login ("FTP|host|port|user"); folder: the
    // folder on that server, in the protocol's own spelling.
    void Add(const std::string& place, const std::string& folder, const std::string& name);
    std::vector<std::string> In(const std::string& place, const std::string& folder) const;
    // The names are gone from the server (or were never there).
    void Forget(const std::string& place, const std::string& folder, const std::vector<std::string>& names);

private:
    std::map<std::string, std::set<std::string>> m_byFolder;
};
