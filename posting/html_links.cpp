/*
 * Escapes outside texts for page content and makes href values by appending a relative path to a
 * copied base URL.
 */
#include "posting/html_links.h"

#include "platform/html_text.h"

std::string PageText(std::string_view utf8)
{
    return HtmlEscape(utf8, HtmlStyle::Utf8);
}

std::string LinkAttribute(const CUrlString& base, std::string_view relativePath)
{
    CUrlString url = base;
    url.AppendPath(relativePath);
    return HtmlEscape(url.GetString(), HtmlStyle::Utf8);
}
