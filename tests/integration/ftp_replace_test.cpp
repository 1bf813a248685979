// A page that stood stays until its replacement is whole on the server, over
// plain FTP (with and without the progress bar) and FTPS, on the servers
// clubs' hosts run and on pyftpdlib: a store the server refuses or a
// cancel in the middle of a large one leaves the page served, and what
// the cut store left is gone after the next step; where the server will
// not rename over a file, the page goes only once the new file is whole.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sys/stat.h>

#include "platform/text_helpers.h"
#include "transfer/qm_file_find.h"
#include "transfer_fixture.h"

namespace {

struct ReplaceCase {
    const char* name;
    bool pyftpdlib;  // LoopbackSite's own servers, else a host's server of kind
    FtpKind kind;
    int protocol;
    bool progressBar;
};

std::string CaseName(const ::testing::TestParamInfo<ReplaceCase>& info)
{
    return info.param.name;
}

class FtpReplace : public TransferTest, public ::testing::WithParamInterface<ReplaceCase> {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        const ReplaceCase& c = GetParam();
        if (c.pyftpdlib)
            UseProtocol(c.protocol);
        else
            UseFtpServer(c.kind, c.protocol);
        app->SetMainFrame(&progress);
        app->m_bShowProgressBar = c.progressBar;
    }
    void TearDown() override
    {
        app->SetMainFrame(&frame);
        TransferTest::TearDown();
    }
    // The page as the website serves it (on the hosts' kinds, by a web
    // server that runs as another account than the FTP server's).
    std::string Served(CFTPWorker& w, const std::string& name)
    {
        std::vector<char> bytes;
        if (!w.DownloadFile(bytes, name))
            return "(not served)";
        if (bytes.size() > 200)
            return StrFormat("(%zu bytes)", bytes.size() - 1);
        return std::string(bytes.data(), bytes.size() - 1);
    }
    std::string Boxes() const
    {
        std::string t;
        for (const auto& s : prompter.Texts())
            t += s + "\n";
        return t;
    }

    ProgressFrame progress;
};

}  // namespace

// Cancel two tenths of a second into a store of 2 GiB: the upload ends
// within a second, says nothing, and the page stands as it stood. What the
// cut store left is recorded: an upload into another folder leaves it, the
// next listing of its folder (by a new run) removes it.
TEST_P(FtpReplace, CancelInALargeStoreLeavesThePageAndTheNextListingRemovesTheRest)
{
    MakeWebFolder("a");
    WriteWebFile("a/page.htm", "the page that stood");
    const std::string big = MakeSparseFile("big.pbn", int64_t(2) << 30);
    auto w = LoggedIn();
    const auto start = std::chrono::steady_clock::now();
    progress.quit = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200); };
    EXPECT_FALSE(w->UploadFile(big, "a/page.htm"));
    const auto took = std::chrono::steady_clock::now() - start;
    progress.quit = nullptr;
    EXPECT_LT(took, std::chrono::milliseconds(1200)) << w->GetTranscript();
    EXPECT_EQ(Boxes(), "");
    EXPECT_EQ(Served(*w, "a/page.htm"), "the page that stood");

    ASSERT_TRUE(w->UploadFile(folder.Write("b.htm", "another page"), "b/other.htm")) << Boxes();
    w.reset();
    // What an earlier release's cut upload left goes with it.
    WriteWebFile("a/qmupload.tmp", "cut short");
    auto next = LoggedIn();
    CQmFileFind finder(next.get());
    ASSERT_TRUE(finder.FindFile("a/*")) << finder.GetError();
    for (const CRemoteEntry& e : finder.Entries())
        EXPECT_EQ(e.name.find(".qm-"), std::string::npos) << e.name;
    EXPECT_EQ(TempFilesBelow(WebPath("")), std::vector<std::string>());
    EXPECT_FALSE(PathExists(WebPath("a/qmupload.tmp")));
    EXPECT_EQ(Served(*next, "a/page.htm"), "the page that stood");
    EXPECT_EQ(Boxes(), "");
}

// A page renamed over one that stands, where the server will not rename
// over a file in that folder (ProFTPD's AllowOverwrite off) or will: every
// page is replaced; the page is removed only after its replacement was
// stored whole, and a worker that met the refusal once removes the page
// right before the rename for its later files, without trying in vain.
TEST_P(FtpReplace, WhereTheServerWillNotRenameOverAFileThePageGoesOnlyAfterAWholeStore)
{
    const bool proftpd = !GetParam().pyftpdlib && IsProFtpdKind(GetParam().kind);
    const std::string month = proftpd ? std::string(kNoOverwriteFolder) : "2024";
    const std::vector<std::string> pages{"1.htm", "2.htm", "3.htm"};
    MakeWebFolder(month);
    for (const std::string& page : pages)
        WriteWebFile(month + "/" + page, "old " + page);
    const std::string logFile = proftpd ? LoopbackSite::Get().HostFtpLog(GetParam().kind) : std::string();
    const size_t logFrom = proftpd ? ReadWholeFile(logFile).size() : 0;
    auto w = LoggedIn();
    for (const std::string& page : pages) {
        ASSERT_TRUE(w->UploadFile(folder.Write("n.htm", "new " + page), month + "/" + page)) << Boxes();
        EXPECT_EQ(Served(*w, month + "/" + page), "new " + page);
    }
    EXPECT_EQ(TempFilesBelow(WebPath(month)), std::vector<std::string>());
    EXPECT_EQ(Boxes(), "");
    if (!proftpd)
        return;
    // The server's own account of the commands: "<command> <argument> -> <reply>".
    const std::string log = ReadWholeFile(logFile).substr(logFrom);
    size_t refusedRenames = 0;
    for (const std::string& page : pages) {
        std::smatch found;
        ASSERT_TRUE(std::regex_search(log, found, std::regex("DELE (\\S*/)?" + page.substr(0, 1) + "\\.htm -> 250")))
            << page << "\n" << log;
        const size_t deleted = static_cast<size_t>(found.position(0));
        const size_t stored = log.rfind("STOR ", deleted);
        ASSERT_NE(stored, std::string::npos) << page << "\n" << log;
        EXPECT_NE(log.find(" -> 226", stored), std::string::npos) << log;
        EXPECT_LT(log.find(" -> 226", stored), deleted) << page << ": removed before the store was whole\n" << log;
    }
    for (size_t at = log.find("RNTO "); at != std::string::npos; at = log.find("RNTO ", at + 1))
        refusedRenames += log.compare(log.find(" -> ", at) + 4, 1, "5") == 0;
    EXPECT_EQ(refusedRenames, 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, FtpReplace,
    ::testing::Values(ReplaceCase{"PyftpdlibFtp", true, FtpKind::PureFtpd, PROTOCOL_FTP, false},
                      ReplaceCase{"PyftpdlibFtpProgressBar", true, FtpKind::PureFtpd, PROTOCOL_FTP, true},
                      ReplaceCase{"PyftpdlibFtps", true, FtpKind::PureFtpd, PROTOCOL_FTPS, false},
                      ReplaceCase{"PureFtpd", false, FtpKind::PureFtpd, PROTOCOL_FTP, false},
                      ReplaceCase{"PureFtpdFtps", false, FtpKind::PureFtpdShortListings, PROTOCOL_FTPS, false},
                      ReplaceCase{"ProFtpd", false, FtpKind::ProFtpd, PROTOCOL_FTP, false},
                      ReplaceCase{"ProFtpdProgressBar", false, FtpKind::ProFtpd, PROTOCOL_FTP, true},
                      ReplaceCase{"ProFtpdChroot", false, FtpKind::ProFtpdChroot, PROTOCOL_FTP, false},
                      ReplaceCase{"ProFtpdTls", false, FtpKind::ProFtpdTls, PROTOCOL_FTPS, false}),
    CaseName);

namespace {

// The site's pyftpdlib server with a fault of its own, serving the same files.
class FtpFaultyServer : public FtpReplace {
protected:
    void UseFaultyServer(const loopback::CFtpServer::Options& options)
    {
        LoopbackSite& site = LoopbackSite::Get();
        const bool tls = GetParam().protocol == PROTOCOL_FTPS;
        ASSERT_TRUE(faulty.Start(site.site, kUser, kPassword, tls ? site.certDir : std::string(),
                                 folder.File("faulty.log"), options));
        Ftp().m_strPort[GetParam().protocol] = std::to_string(faulty.Port());
    }
    loopback::CFtpServer faulty;
};

}  // namespace

// A store the server refuses part-way (a quota: 452, 552) leaves the page
// served, says the server's words once, and removes what the store made
// while the connection still works.
TEST_P(FtpFaultyServer, RefusedStoreLeavesThePageAndNoTemporary)
{
    MakeWebFolder("r");
    WriteWebFile("r/page.htm", "the page that stood");
    for (int code : {452, 552}) {
        loopback::CFtpServer::Options options;
        options.refuseStore = code;
        UseFaultyServer(options);
        prompter.Clear();
        auto w = LoggedIn();
        EXPECT_FALSE(w->UploadFile(folder.Write("n.htm", "new page"), "r/page.htm"));
        ASSERT_EQ(prompter.Texts().size(), 1u) << Boxes();
        EXPECT_NE(Boxes().find(StrFormat("The server refused to store r/page.htm: %d Disk quota exceeded.", code)),
                  std::string::npos)
            << Boxes();
        EXPECT_EQ(Served(*w, "r/page.htm"), "the page that stood");
        EXPECT_EQ(TempFilesBelow(WebPath("")), std::vector<std::string>()) << code;
        faulty.Stop();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pyftpdlib, FtpFaultyServer,
    ::testing::Values(ReplaceCase{"Ftp", true, FtpKind::PureFtpd, PROTOCOL_FTP, false},
                      ReplaceCase{"FtpProgressBar", true, FtpKind::PureFtpd, PROTOCOL_FTP, true},
                      ReplaceCase{"Ftps", true, FtpKind::PureFtpd, PROTOCOL_FTPS, false}),
    CaseName);
