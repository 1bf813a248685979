// SFTP: a page that stood stays served until its replacement is whole and
// readable on the server, on every kind of host, whatever goes wrong: a
// host that ignores modes, a store refused, a Cancel, a step cut between
// the two renames of a server whose rename does not replace. Folders that
// stood keep their modes.
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/private_folder.h"
#include "transfer/qm_file_find.h"
#include "transfer/replace_sequence.h"
#include "transfer_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// Every name of the program's own (".qm-...") below folder, on the server
// or in the private temporary folder.
std::vector<std::string> OwnNamesBelow(const std::string& folder)
{
    std::vector<std::string> found = TempFilesBelow(folder);
    for (const std::string& where : {folder, PrivateTempFolder()}) {
        DIR* d = ::opendir(where.c_str());
        while (dirent* e = d ? ::readdir(d) : nullptr) {
            if (std::string(e->d_name).rfind(".qm-old-", 0) == 0 ||
                (where != folder && std::string(e->d_name).rfind(".qm-", 0) == 0))
                found.push_back(where + "/" + e->d_name);
        }
        if (d)
            ::closedir(d);
    }
    return found;
}

class SftpPageStays : public TransferTest, public ::testing::WithParamInterface<SshKind> {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        UseSftpServer(GetParam());
    }
    std::string Served(const std::string& relative) { return HostWebStatus("/" + TestFolderName() + "/" + relative); }
};

}  // namespace

// A repost and a new page in new folders: each either arrives readable by
// the web server, or fails plainly (one box for what the host does) with
// the page that stood still served and nothing of the program's left.
TEST_P(SftpPageStays, ARepostAndANewPageInNewFoldersAreServedOrFailPlainly)
{
    MakeWebFolder("results");
    WriteWebFile("results/page.htm", "old page");
    ASSERT_EQ(::chmod(WebPath("results/page.htm").c_str(), 0644), 0);
    auto w = LoggedIn();
    for (const char* name : {"results/page.htm", "results/2026/09/new.htm", "results/page.htm"}) {
        SCOPED_TRACE(name);
        const bool ok = w->UploadFile(StagedPage(std::string("new ") + name), name);
        if (ok) {
            EXPECT_EQ(Served(name), "200");
            EXPECT_EQ(ReadWholeFile(WebPath(name)), std::string("new ") + name);
        } else {
            ASSERT_EQ(prompter.Texts().size(), 1u);
            EXPECT_NE(prompter.Texts()[0].find("Ask the host"), std::string::npos) << prompter.Texts()[0];
            EXPECT_EQ(Served("results/page.htm"), "200");
            EXPECT_FALSE(PathExists(WebPath("results/2026"))) << "a folder the failed upload made stays";
        }
    }
    EXPECT_EQ(ModeOf(WebPath("results/page.htm")), 0644u);
    EXPECT_LE(prompter.Texts().size(), 1u);
    EXPECT_TRUE(OwnNamesBelow(testFolder).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SftpPageStays,
                         ::testing::Values(SshKind::Current, SshKind::OlderWithoutPosixRename, SshKind::RefusesSetstat,
                                           SshKind::Umask077RefusesSetstat, SshKind::Umask027RefusesSetstat,
                                           SshKind::ProFtpd, SshKind::ProFtpdIgnoresModes),
                         [](const auto& info) { return std::string(SshKindName(info.param)); });

// (The hosts where a folder can be made for the web server.)
class SftpFolderModes : public SftpPageStays {};

// Folders that stood keep their modes (one shared with the group, one
// closed to others), also when an upload into them failed on its first
// step and went again.
TEST_P(SftpFolderModes, FoldersThatStoodKeepTheirModes)
{
    MakeWebFolder("shared", 0775);
    MakeWebFolder("shared/closed", 0750);
    auto w = LoggedIn();
    ASSERT_TRUE(w->UploadFile(StagedPage("one"), "shared/closed/made/one.htm")) << w->GetTranscript();
    // Removed by someone else: the worker's first step goes into a folder
    // that is no longer there.
    ASSERT_EQ(::unlink(WebPath("shared/closed/made/one.htm").c_str()), 0);
    ASSERT_EQ(::rmdir(WebPath("shared/closed/made").c_str()), 0);
    ASSERT_TRUE(w->UploadFile(StagedPage("two"), "shared/closed/made/two.htm")) << w->GetTranscript();
    EXPECT_EQ(ReadWholeFile(WebPath("shared/closed/made/two.htm")), "two");
    EXPECT_EQ(ModeOf(WebPath("shared")), 0775u);
    EXPECT_EQ(ModeOf(WebPath("shared/closed")), 0750u);
    EXPECT_EQ(ModeOf(WebPath("shared/closed/made")), 0755u);
}

// A store the server refuses, and a Cancel in the middle of a large one:
// the page that stood is still served, and the next upload (into another
// folder) leaves no temporary behind.
TEST_P(SftpPageStays, ARefusedOrCancelledStoreLeavesThePageServed)
{
    MakeWebFolder("big");
    WriteWebFile("big/page.htm", "old big");
    ASSERT_EQ(::chmod(WebPath("big/page.htm").c_str(), 0644), 0);
    const std::string big = MakeSparseFile("big.bin", int64_t(256) << 20);
    auto w = LoggedIn();
    ProgressFrame cancelling;
    cancelling.quit = [&] { return !TempFilesBelow(WebPath("big")).empty(); };
    app->SetMainFrame(&cancelling);
    EXPECT_FALSE(w->UploadFile(big, "big/page.htm"));
    app->SetMainFrame(&frame);
    EXPECT_EQ(Served("big/page.htm"), "200");
    EXPECT_EQ(ReadWholeFile(WebPath("big/page.htm")), "old big");
    // (On a host that keeps files from the web server this one fails too.)
    w->UploadFile(StagedPage("elsewhere"), "elsewhere/a.htm");
    EXPECT_TRUE(OwnNamesBelow(testFolder).empty());

    if (IsProFtpdKind(GetParam())) {
        // A folder the host account may not write to (the hosts' server
        // logs the club in as that account, not as root).
        MakeWebFolder("locked");
        WriteWebFile("locked/page.htm", "locked page");
        ASSERT_EQ(::chmod(WebPath("locked/page.htm").c_str(), 0644), 0);
        ASSERT_EQ(::chown(WebPath("locked").c_str(), 0, 0), 0);
        EXPECT_FALSE(w->UploadFile(StagedPage("refused"), "locked/page.htm"));
        ASSERT_FALSE(prompter.Texts().empty());
        EXPECT_NE(prompter.Texts().back().find("locked/page.htm"), std::string::npos) << prompter.Texts().back();
        EXPECT_EQ(Served("locked/page.htm"), "200");
        EXPECT_EQ(ReadWholeFile(WebPath("locked/page.htm")), "locked page");
        EXPECT_TRUE(OwnNamesBelow(testFolder).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SftpFolderModes,
                         ::testing::Values(SshKind::Current, SshKind::OlderWithoutPosixRename, SshKind::ProFtpd),
                         [](const auto& info) { return std::string(SshKindName(info.param)); });

class SftpHugeCancel : public SftpPageStays {};

// Cancel at 1 s during the upload of a 4 GiB file (sparse here) ends it
// within 2 s, the local copy included, and leaves nothing behind.
TEST_P(SftpHugeCancel, CancelEndsAHugeUploadWithinASecond)
{
    const std::string huge = MakeSparseFile("huge.bin", int64_t(4) << 30);
    auto w = LoggedIn();
    const Clock::time_point start = Clock::now();
    ProgressFrame cancelling;
    cancelling.quit = [&] { return Clock::now() - start >= std::chrono::seconds(1); };
    app->SetMainFrame(&cancelling);
    EXPECT_FALSE(w->UploadFile(huge, "huge.bin"));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    app->SetMainFrame(&frame);
    EXPECT_LT(seconds, 2.0);
    EXPECT_TRUE(SftpProcesses().empty());
    EXPECT_FALSE(PathExists(WebPath("huge.bin")));
    ASSERT_TRUE(w->UploadFile(StagedPage("next"), "next.htm")) << w->GetTranscript();
    EXPECT_TRUE(OwnNamesBelow(testFolder).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SftpHugeCancel, ::testing::Values(SshKind::Current, SshKind::ProFtpd),
                         [](const auto& info) { return std::string(SshKindName(info.param)); });

// A server whose rename does not replace: the page is moved aside first.
// A step cut between the two renames leaves it aside; the next look at
// that folder (an upload into it, or the walk's listing) puts it back
// where no page stands, and removes it where one does.
class SftpPageAside : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        UseSftpServer(SshKind::OlderWithoutPosixRename);
        MakeWebFolder("results");
    }
    // What a step cut between the renames left: the page under its aside
    // name, and (newer) the page itself or nothing.
    void CutBetweenRenames(const std::string& page, bool newPageIn)
    {
        WriteWebFile("results/" + AsideName(page), "old " + page);
        if (newPageIn)
            WriteWebFile("results/" + page, "new " + page);
    }
};

TEST_F(SftpPageAside, TheNextUploadOrListingPutsThePageBackOrRemovesItsOldCopy)
{
    CutBetweenRenames("missing.htm", false);
    CutBetweenRenames("replaced.htm", true);
    {
        auto w = LoggedIn();
        ASSERT_TRUE(w->UploadFile(StagedPage("other"), "results/other.htm")) << w->GetTranscript();
        // A repost there moves the restored page aside once more, and on.
        ASSERT_TRUE(w->UploadFile(StagedPage("again"), "results/replaced.htm")) << w->GetTranscript();
    }
    EXPECT_EQ(ReadWholeFile(WebPath("results/missing.htm")), "old missing.htm");
    EXPECT_EQ(HostWebStatus("/" + TestFolderName() + "/results/missing.htm"), "200");
    EXPECT_EQ(ReadWholeFile(WebPath("results/replaced.htm")), "again");
    EXPECT_TRUE(OwnNamesBelow(testFolder).empty());

    // The walk of Index Website lists the page under its own name, and it
    // is back on the site.
    CutBetweenRenames("walked.htm", false);
    auto w = LoggedIn();
    std::vector<std::string> seen;
    ASSERT_TRUE(w->EnumerateFiles([&](CFTPWorker&, CQmFileFind& f, const std::string& at) {
        if (!f.IsDots() && at == "results")
            seen.push_back(f.GetFileName());
        return true;
    }));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "walked.htm"), seen.end());
    for (const std::string& name : seen)
        EXPECT_NE(name.rfind(".qm-", 0), 0u) << name;
    EXPECT_EQ(ReadWholeFile(WebPath("results/walked.htm")), "old walked.htm");
    EXPECT_TRUE(OwnNamesBelow(testFolder).empty());
}
