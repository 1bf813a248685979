/*
 * Reads FTP replies out of raw text. CFtpReplyReader gathers lines until one with the reply's code
 * followed by a blank closes the reply. ReadCurlVerbose feeds it the server lines of curl's
 * verbose error stream and files each finished reply under the command sent last. The free
 * functions inspect reply or listing text by lowercase substring search, and the lookups on
 * CCurlVerboseText scan the exchanges from the end.
 */
#include "transfer/ftp_replies.h"

#include "platform/line_splitter.h"

#include <cctype>

#include "platform/text_helpers.h"
#include "transfer/login_failure.h"
#include "transfer/remote_listing.h"

namespace {

// The reply code a line begins with and whether the reply goes on after it
// ("421-..."); code 0 for a line that continues a reply in other ways.
int CodeOf(const std::string& line, bool& more)
{
    // "226 Done" gives 226 with more false, "421-Sorry" gives 421 with more true, and "2260 x"
    // gives 0 because its fourth character is neither a blank nor a dash.
    more = false;
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])))
        return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return 0;
    more = line.size() > 3 && line[3] == '-';
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool ContainsWord(const std::string& lowerText, const char* word)
{
    // A plain substring match: a word also matches inside a longer word, and callers pass
    // lowercased text.
    return lowerText.find(word) != std::string::npos;
}

}  // namespace

bool CFtpReplyReader::AddLine(const std::string& raw)
{
    // Trailing whitespace goes first, so "226 " followed by CR trims to "226" and still ends the
    // reply.
    const std::string line = TrimRight(raw);
    bool more = false;
    const int code = CodeOf(line, more);
    // With no reply open, only a line with a code can start one; text before it is ignored.
    if (m_pendingCode == 0) {
        if (code == 0)
            return false;  // not a reply line
        m_pendingCode = code;
        m_pending.clear();
    }
    // Lines are joined by one blank, so "230-Hi" followed by "230 Ok" becomes "230-Hi 230 Ok".
    if (!m_pending.empty())
        m_pending += ' ';
    m_pending += line;
    // A multi-line reply ends with its code followed by a blank.
    if (code == m_pendingCode && !more) {
        m_last = m_pending;
        m_lastCode = m_pendingCode;
        m_pending.clear();
        m_pendingCode = 0;
        return true;
    }
    return false;
}

void CFtpReplyReader::Clear()
{
    *this = CFtpReplyReader();
}

bool ListingCutShort(const std::string& reply, bool subfolders, std::string& message)
{
    const std::string lower = ToLowerAscii(reply);
    if (!ContainsWord(lower, "truncated"))
        return false;
    // "Output truncated to 10000 matches": the server's limit.
    std::string limit;
    const size_t to = lower.find("truncated to ");
    if (to != std::string::npos) {
        // to + 13 skips "truncated to ", which is 13 characters; the digits are read from the
        // original reply, whose positions match the lowercase copy.
        for (size_t i = to + 13; i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i])); ++i)
            limit += reply[i];
    }
    // The line that says so ("226 Output truncated to 10000 matches"), not
    // the lines before it.
    std::string said = reply;
    // Searches backwards for the first line's code followed by a blank. "226-Files 226 Output
    // truncated to 10000 matches" yields the part from "226 Output".
    const size_t last = reply.rfind(reply.substr(0, 3) + " ");
    if (last != std::string::npos)
        said = reply.substr(last);
    message = (limit.empty() ? std::string("The server cut this listing short")
                             : "The server lists at most " + limit + " entries of a folder and cut this listing short") +
              " (\"" + ShownReason(said) +
              "\"); Quillmark takes nothing of part of a folder. ";
    // The advice depends on whether monthly folders are already on.
    if (!subfolders) {
        message += "Keep folders smaller: turn on \"Upload to subdirectories (recommended)\" on the FTP page of "
                   "Setup, which puts the pages of each month in a folder of their own.";
    } else {
        message += "\"Upload to subdirectories (recommended)\" is on, but the pages already in this folder stay in "
                   "it: move them into monthly folders (such as 2024/05), or ask the host to raise the limit.";
    }
    return true;
}

bool ListingNamesOtherFolders(const std::string& listing)
{
    // The text is split on LF alone; TrimRight then drops any CR that is left.
    CLineSplitter lines(listing, LineEnds::Lf);
    std::string_view text;
    while (lines.Next(text)) {
        const std::string line = TrimRight(std::string(text));
        // A line ending in ':' counts as a heading only when ParseListingLine cannot read it as an
        // entry; size above 1 keeps out a lone ':'.
        CRemoteEntry entry;
        // "2024/:" or "Summer 2024:", as an "ls" of several folders heads
        // each of them; a listing line of an entry named "x:" reads as an
        // entry.
        if (line.size() > 1 && line.back() == ':' && !ParseListingLine(line, entry))
            return true;
    }
    return false;
}

bool SaysTlsRequired(int code, const std::string& reply)
{
    // Only these refusal codes are checked, so a 220 greeting that mentions TLS gives false.
    if (code != 421 && code != 530 && code != 550 && code != 534 && code != 503)
        return false;
    const std::string lower = ToLowerAscii(reply);
    return ContainsWord(lower, "tls") || ContainsWord(lower, "ssl") || ContainsWord(lower, "cleartext") ||
           ContainsWord(lower, "secure connection") || ContainsWord(lower, "encrypt");
}

std::string CCurlVerboseText::LastReplyTo(const std::string& word) const
{
    for (auto it = exchanges.rbegin(); it != exchanges.rend(); ++it) {
        const std::string& c = it->command;
        // The whole first word must match: "STOR" matches "STOR x" and "STOR" but not "STORE x".
        // The latest matching command decides, even when it got no reply and so gives empty.
        if (c.compare(0, word.size(), word) == 0 && (c.size() == word.size() || c[word.size()] == ' '))
            return it->replies.empty() ? std::string() : it->replies.back();
    }
    return {};
}

std::string CCurlVerboseText::LastRefusal() const
{
    for (auto it = exchanges.rbegin(); it != exchanges.rend(); ++it) {
        for (auto r = it->replies.rbegin(); r != it->replies.rend(); ++r) {
            // Commands and their replies are both scanned from the end, so the latest reply that
            // begins with '4' or '5' wins.
            if (!r->empty() && ((*r)[0] == '4' || (*r)[0] == '5'))
                return *r;
        }
    }
    return {};
}

CCurlVerboseText ReadCurlVerbose(const std::string& errors)
{
    CCurlVerboseText out;
    // The exchange with an empty command comes first and holds the greeting, which arrives before
    // curl sends anything.
    out.exchanges.push_back({std::string(), {}});
    CFtpReplyReader reader;
    CLineSplitter lines(errors, LineEnds::CrLf);
    std::string_view text;
    while (lines.Next(text)) {
        const std::string line(text);
        if (line.compare(0, 2, "< ") == 0) {
            // A reply is filed only once the reader has finished it, under the command sent last.
            if (reader.AddLine(line.substr(2)))
                out.exchanges.back().replies.push_back(reader.LastReply());
        } else if (line.compare(0, 2, "> ") == 0) {
            // Each command curl sends starts a new exchange.
            out.exchanges.push_back({line.substr(2), {}});
        } else if (line.compare(0, 2, "* ") == 0 || line.compare(0, 2, "{ ") == 0 || line.compare(0, 2, "} ") == 0 ||
                   line == "*" || line.empty()) {
            continue;  // curl's account of the connection
        } else {
            // Any other line is curl's own, such as its error message, and is kept with CR LF
            // ends.
            out.ownLines += line + "\r\n";
        }
    }
    return out;
}
