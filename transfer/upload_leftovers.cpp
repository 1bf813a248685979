/*
 * Keeps leftover names as a sorted set per place and folder, under a key that joins the two with a
 * line feed, so a name added twice is kept once and In returns it once, in sorted order.
 */
#include "transfer/upload_leftovers.h"

namespace {

std::string Key(const std::string& place, const std::string& folder)
{
    return place + '\n' + folder;
}

}  // namespace

void CUploadLeftovers::Add(const std::string& place, const std::string& folder, const std::string& name)
{
    m_byFolder[Key(place, folder)].insert(name);
}

std::vector<std::string> CUploadLeftovers::In(const std::string& place, const std::string& folder) const
{
    const auto found = m_byFolder.find(Key(place, folder));
    if (found == m_byFolder.end())
        return {};
    return std::vector<std::string>(found->second.begin(), found->second.end());
}

void CUploadLeftovers::Forget(const std::string& place, const std::string& folder,
                              const std::vector<std::string>& names)
{
    const auto found = m_byFolder.find(Key(place, folder));
    if (found == m_byFolder.end())
        return;
    for (const std::string& name : names)
        found->second.erase(name);
    // Dropping an emptied set keeps the map to folders that still hold names; In then returns an
    // empty list.
    if (found->second.empty())
        m_byFolder.erase(found);
}
