#include "transfer/url_string.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <new>
#include <unistd.h>

#include "platform/secret.h"

namespace {

// A URL handle of libcurl for one scope.
struct CurlUrlHandle {
    CurlUrlHandle() : h(curl_url())
    {
        if (!h)
            throw std::bad_alloc();
    }
    ~CurlUrlHandle() { curl_url_cleanup(h); }
    CurlUrlHandle(const CurlUrlHandle&) = delete;
    CurlUrlHandle& operator=(const CurlUrlHandle&) = delete;

    // Reads one part (with flags) into out; libcurl's own copy is freed.
    CURLUcode Get(CURLUPart part, std::string& out, unsigned flags = 0) const
    {
        char* text = nullptr;
        const CURLUcode rc = curl_url_get(h, part, &text, flags);
        if (rc == CURLUE_OK)
            out = text;
        curl_free(text);
        return rc;
    }

    CURLU* h;
};

// libcurl writes the hexadecimal digits of escapes in lower case when it
// puts an address together; they are the same escapes in upper case, the
// form of the names appended after them.
void UpperCaseEscapes(std::string& url)
{
    for (size_t i = url.find('%'); i != std::string::npos && i + 2 < url.size(); i = url.find('%', i + 1)) {
        const auto a = static_cast<unsigned char>(url[i + 1]), b = static_cast<unsigned char>(url[i + 2]);
        if (std::isxdigit(a) && std::isxdigit(b)) {
            url[i + 1] = static_cast<char>(std::toupper(a));
            url[i + 2] = static_cast<char>(std::toupper(b));
        }
    }
}

}  // namespace

void CUrlString::AppendPath(std::string_view path)
{
    if (path.empty())
        return;
    std::string copy(path);
    for (char& c : copy) {
        if (c == '\\')
            c = '/';
    }
    // Names are always encoded, so a "?" or "#" in the URL came with the
    // base and ends its path: a name after it would name no file.
    if (m_problem.empty() && m_url.find_first_of("?#") != std::string::npos)
        m_problem = "a \"?\" or \"#\" (a query or a fragment) ends its path, so no folder or file name can follow";
    if (!m_url.empty() && m_url.back() != '/')
        m_url += '/';
    m_url += EncodePath(copy);
}

void CUrlString::Combine(std::string_view base, std::string_view path)
{
    AssignBase(base);
    AppendPath(path);
}

void CUrlString::AssignBase(std::string_view base)
{
    m_url.assign(base);
    m_problem.clear();
    if (base.empty())
        return;
    if (base.find('\0') != std::string_view::npos) {
        m_problem = "it holds a NUL character";
        return;
    }
    // libcurl reads the address (encoding blanks and non-ASCII letters,
    // keeping escapes), hands its path back decoded, and the path is then
    // encoded again name by name, as appended names are.
    CurlUrlHandle u;
    std::string part;
    CURLUcode rc = curl_url_set(u.h, CURLUPART_URL, m_url.c_str(), CURLU_URLENCODE);
    if (rc == CURLUE_OK)
        rc = u.Get(CURLUPART_PATH, part, CURLU_URLDECODE);
    if (rc == CURLUE_OK)
        rc = curl_url_set(u.h, CURLUPART_PATH, EncodePath(part).c_str(), 0);
    if (rc == CURLUE_OK)
        rc = u.Get(CURLUPART_URL, part);
    if (rc != CURLUE_OK) {
        m_problem = std::string("libcurl does not take it as an address (") + curl_url_strerror(rc) + ")";
        return;
    }
    UpperCaseEscapes(part);
    m_url = std::move(part);
}

void CUrlString::FromFilePath(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return;  // keeps the previous URL
        absolute = std::string(cwd) + "/" + path;
    }
    m_url = "file://" + EncodePath(absolute);
    m_problem.clear();
}

void PercentEncode(std::string& out, const void* data, size_t size, bool keepMarks)
{
    // libcurl keeps every unreserved character; the marks among them are
    // encoded afterwards when they must not stay. Pieces keep the lengths
    // within libcurl's int and its copies small; form bodies carry the
    // club's password, so each copy is wiped before it is freed.
    constexpr size_t kPiece = 64 * 1024;
    const char* p = static_cast<const char*>(data);
    out.reserve(out.size() + size);
    for (size_t done = 0; done < size;) {
        const size_t n = std::min(kPiece, size - done);
        char* encoded = curl_easy_escape(nullptr, p + done, static_cast<int>(n));
        if (!encoded)
            throw std::bad_alloc();
        const size_t length = std::strlen(encoded);
        if (keepMarks) {
            out.append(encoded, length);
        } else {
            for (size_t i = 0; i < length; ++i) {
                switch (encoded[i]) {
                case '-': out += "%2D"; break;
                case '.': out += "%2E"; break;
                case '_': out += "%5F"; break;
                case '~': out += "%7E"; break;
                default: out += encoded[i]; break;
                }
            }
        }
        WipeBytes(encoded, length);
        curl_free(encoded);
        done += n;
    }
}

std::string EncodePathSegment(std::string_view segment)
{
    std::string out;
    PercentEncode(out, segment.data(), segment.size(), true);
    return out;
}

std::string EncodePath(std::string_view path)
{
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        out += EncodePathSegment(path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                       : slash - start));
        if (slash == std::string_view::npos)
            break;
        out += '/';
        start = slash + 1;
    }
    return out;
}
