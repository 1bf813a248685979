// Web addresses built from a base URL and folder or file names written with
// either separator, "file:" addresses of local files, and the
// percent-encoding of path segments put into ftp:// and http:// addresses.
// Every address the program hands to libcurl or to the view is made here.
#pragma once

#include <string>
#include <string_view>

class CUrlString {
public:
    CUrlString() = default;
    // A web address as the setup holds it (Combine with an empty path).
    explicit CUrlString(std::string_view url) { Combine(url, {}); }

    const std::string& GetString() const { return m_url; }
    // Empty while the URL is an address; else, in a few words that can
    // follow "The reason: ", why libcurl would not take the base given
    // last, or why no name can follow it. The URL then holds the base as
    // it was given with the names after it.
    const std::string& GetProblem() const { return m_problem; }

    // Appends a relative path of folder and file names: backslashes become
    // "/", every name is percent-encoded whole (a blank, "#", "?", "%" or a
    // non-ASCII letter is part of the name, never of the address), and one
    // "/" is put between a non-empty URL and the path unless the URL
    // already ends in one. An empty path changes nothing.
    void AppendPath(std::string_view path);
    // The URL becomes base followed by path (AppendPath). The base is read
    // by libcurl as an address typed by a person: what is encoded already
    // stays as it is ("%20" is not encoded again), and the path of the
    // base is encoded as AppendPath encodes names (a blank, a non-ASCII
    // letter or a "%" that begins no escape; an encoded "/" becomes one).
    // An empty base gives a relative address.
    void Combine(std::string_view base, std::string_view path);
    // "file://" followed by the absolute path with each segment
    // percent-encoded. A relative path is taken from the current folder.
    void FromFilePath(const std::string& path);

private:
    void AssignBase(std::string_view base);

    std::string m_url;
    std::string m_problem;
};

// The program's one percent-encoder (libcurl's): appends the bytes to out
// with letters and digits kept and, with keepMarks, also "-", ".", "_" and
// "~" (the rest of a URL's unreserved characters); every other byte becomes
// "%" and two upper-case hexadecimal digits.
void PercentEncode(std::string& out, const void* data, size_t size, bool keepMarks);
// Percent-encodes one path segment: unreserved characters (letters, digits,
// "-", ".", "_", "~") stay, every other byte becomes %XX. A "/" inside the
// text is encoded too, so the result is always a single segment.
std::string EncodePathSegment(std::string_view segment);
// Encodes every segment of a "/"-separated path, keeping the separators.
std::string EncodePath(std::string_view path);
