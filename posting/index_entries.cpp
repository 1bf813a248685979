/*
 * Chooses which scored games appear in the index and turns them into rows for the page builder.
 * SelectIndexEntries keeps entries inside the date window, optionally drops hidden ones and sorts
 * newest first; MakeIndexRow gives each its texts and link paths. BuildLocalIndexPages gathers the
 * layout from the setup and hands the rows and the changed months, filled by MarkMonthChanged, to
 * CIndexPageBuilder.
 */
#include "posting/index_entries.h"

#include <algorithm>

#include "platform/date_helpers.h"
#include "platform/path_helpers.h"
#include "app/quillmark_app.h"
#include "platform/text_helpers.h"
#include "platform/exceptions.h"
#include "posting/score_file.h"

namespace {

// The sort key of the index entries (NewerFirst), taken once per entry.
struct EntryKey {
    int64_t date;
    int timeIndex;
    std::string section;  // lower case
    CScoreFile* entry;
};

EntryKey KeyOf(CScoreFile* entry)
{
    // The section is lowered here once, so the comparator ignores case without converting on every
    // comparison.
    return {entry->GetSessionDate(), entry->GetSessionTimeIndex(), ToLowerAscii(entry->GetSection()), entry};
}

// Newest first: session date, then session time (late before morning);
// on a tie the section letters in ascending order, ignoring case.
bool NewerFirst(const EntryKey& a, const EntryKey& b)
{
    if (a.date != b.date)
        return a.date > b.date;
    if (a.timeIndex != b.timeIndex)
        return a.timeIndex > b.timeIndex;
    return a.section < b.section;
}

}  // namespace

std::string FormatLongDate(int64_t time)
{
    int year = 0, month = 0, day = 0;
    // A time with no local date gives an empty text.
    if (!LocalDateOf(time, year, month, day))
        return {};
    return StrFormat("%s %d, %d", CScoreFile::kMonthNames[month - 1], day, year);
}

CIndexRow MakeIndexRow(const CScoreFile& entry, bool linkPdf, bool linkHandRecords)
{
    CIndexRow row;
    row.sessionDate = entry.GetSessionDate();
    const std::string& event = entry.GetDescriptor(SFD_EVENT);
    // An empty event descriptor falls back to the score file's name without folders, and an empty
    // date descriptor to the long form of the session date.
    row.name = event.empty() ? GetFileNameOnly(entry.GetPath()) : event;
    const std::string& date = entry.GetDescriptor(SFD_DATE);
    row.dateText = date.empty() ? FormatLongDate(row.sessionDate) : date;
    row.sessionText = entry.GetSessionText(true);
    row.section = entry.GetSection();
    row.pagePath = entry.GetPath();
    // Link paths stay empty unless that link type is enabled and that file was uploaded; WriteRows
    // writes no link for an empty path.
    if (linkPdf && entry.IsPdfHandRecordUploaded())
        row.pdfPath = entry.GetWebNameWithExtension(".pdf");
    if (linkHandRecords && entry.IsComputerHandRecordUploaded())
        row.handRecordPath = entry.GetHandRecordWebName();
    return row;
}

void CQuillmarkApp::SelectIndexEntries(std::vector<CScoreFile*>& entries, bool includeHidden)
{
    // The cut-off is the later of the oldest-date setting and now minus the day count: for 30
    // days, now minus 2,592,000 seconds. A day count of 0 leaves only the oldest-date setting.
    int64_t threshold = m_Setup.m_tOldestToIndex;
    if (m_Setup.m_nDaysToIndex != 0) {
        const int64_t recent = Now() - static_cast<int64_t>(m_Setup.m_nDaysToIndex) * 24 * 3600;
        if (recent > threshold)
            threshold = recent;
    }
    std::vector<EntryKey> keys;
    keys.reserve(static_cast<size_t>(m_IndexEntries.GetCount()));
    for (int64_t i = 0; i < m_IndexEntries.GetCount(); ++i) {
        CScoreFile& entry = m_IndexEntries[i];
        const int64_t date = entry.GetSessionDate();
        int year = 0, month = 0, day = 0;
        // Dates with no local form or outside 1971-2999 are dropped, which the page builder's
        // constructor relies on.
        if (!LocalDateOf(date, year, month, day) || year < 1971 || year > 2999 || date < threshold)
            continue;
        if (!includeHidden && entry.IsHidden())
            continue;
        keys.push_back(KeyOf(&entry));
    }
    // A stable sort keeps entries with equal keys in their stored order.
    std::stable_sort(keys.begin(), keys.end(), NewerFirst);
    entries.clear();
    entries.reserve(keys.size());
    for (const EntryKey& k : keys)
        entries.push_back(k.entry);
}

void CQuillmarkApp::MarkMonthChanged(const CScoreFile* file)
{
    // A null file is ignored; the set holds each month once, however many of its entries change.
    if (file)
        m_IndexPages.m_ChangedMonths.insert(GetMonthKey(file->GetSessionDate()));
}

IndexResult CQuillmarkApp::BuildLocalIndexPages(bool allPages, const std::string& templateText)
{
    // Whatever was built before is no longer what the staging folder holds.
    m_IndexPages.Invalidate();
    m_IndexPages.m_Pages.clear();

    CIndexLayout layout;
    try {
        // Without a staging folder the build fails before any file is written.
        layout.stagingFolder = GetStagingFolder();
    } catch (const CUserException&) {
        return IndexResult::Failed;
    }
    const uint32_t flags = m_Setup.GetFlags();
    const bool linkPdf = (flags & SF_LINK_PDF_HAND_RECORDS) != 0;
    const bool linkHand = (flags & SF_LINK_HAND_RECORDS) != 0;
    layout.indexFile = m_Setup.m_strIndexFile;
    layout.templateName = m_Setup.m_strIndexTemplate;
    layout.linkBase = m_Setup.ScoreFolderAddress();
    layout.multiPage = (flags & SF_MULTI_PAGE_INDEX) != 0;
    // The link column appears when either link type is enabled, even in rows that have no link.
    layout.linkCell = linkPdf || linkHand;

    std::vector<CScoreFile*> entries;
    SelectIndexEntries(entries, false);
    std::vector<CIndexRow> rows;
    rows.reserve(entries.size());
    for (const CScoreFile* entry : entries)
        rows.push_back(MakeIndexRow(*entry, linkPdf, linkHand));

    CIndexPageBuilder builder(*this, layout, rows, m_IndexPages.m_ChangedMonths, allPages);
    const IndexResult result = builder.Build(templateText, m_IndexPages.m_Pages);
    // PublishIndex uploads only while this flag is set.
    m_IndexPages.m_bPagesReady = result == IndexResult::Succeeded;
    return result;
}
