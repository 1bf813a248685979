// The Setup command with scripted sheet answers: what is stored, the change
// log line by line, the password line, the save, and values that are refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/setup_checks.h"
#include "support/test_app.h"

namespace {

// Each test starts from the same stored setup: a known score folder, times, address and FTP
// account, a protected password whose bytes are kept in oldBlob, and a fixed clock. Any change a
// test finds can therefore only come from the sheet's answers.
class SetupCommandTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        app->TestDataProtection();
        CSetupData& s = app->Setup();
        s.m_strScoreFileDirectory = folder.Path();
        // The log shows this value as 11/14/2023 19:26:40.
        s.m_tPostFilesModifiedAfter = 1699990000;
        s.m_strWebsiteUrl = "http://Club.example.org/Results";
        // This is one day after the epoch, logged as 01/02/1970.
        s.m_tOldestToIndex = 86400;
        s.m_Ftp.m_strServer = "ftp.example.org";
        s.m_Ftp.m_strUser = "club";
        // Active FTP and the no-BWS alert start on. Later tests expect passive and alert changes
        // to clear these bits, not to add new ones.
        s.SetFlags(SF_ACTIVE_FTP | SF_ALERT_NO_BWS);
        ASSERT_TRUE(app->SetFtpPassword("old secret"));
        // Kept so that cancelled, unchanged or failed runs can be checked to leave the protected
        // bytes exactly as they were.
        oldBlob = s.m_ProtectedPassword;
        // The log shows 1700000000 as 11/14/2023 22:13:20. It is the latest time Post Files
        // Modified After may take, so 1700000001 is refused below.
        clock.now = 1700000000;
        app->SetClock(&clock);
    }

    // The "Setup ..." lines of the log without their time stamps.
    std::vector<std::string> SetupLines() const
    {
        std::vector<std::string> out;
        std::istringstream in(LogText());
        for (std::string line; std::getline(in, line);) {
            // A log line such as "[stamp]Setup: Changes saved" is kept as "Setup: Changes saved".
            // It must start with "[" and hold "]Setup", and the substring drops everything up to
            // and including the "]".
            const size_t at = line.find("]Setup");
            if (line.rfind("[", 0) == 0 && at != std::string::npos)
                out.push_back(line.substr(at + 1));
        }
        return out;
    }

    CFixedClock clock;
    std::vector<uint8_t> oldBlob;
};

}  // namespace

TEST_F(SetupCommandTest, OkWithoutChangesOrCancelWritesAndSavesNothing)
{
    // The sheet shows the stored password only as twelve asterisks. OK is pressed only when that
    // mask is shown, so a mask handed back untouched must count as no change.
    prompter.setupAnswer = [](SetupSheetValues& v) { return v.ftp.password == "************"; };
    app->OnSetupSetup();
    // Cancel after edits changes nothing either.
    prompter.setupAnswer = [](SetupSheetValues& v) {
        v.ftp.server = "other.example.org";
        return false;
    };
    app->OnSetupSetup();
    EXPECT_EQ(app->Setup().m_Ftp.m_strServer, "ftp.example.org");
    EXPECT_TRUE(SetupLines().empty());
    EXPECT_TRUE(frame.Texts().empty());
    EXPECT_EQ(app->Setup().m_ProtectedPassword, oldBlob);
    // The missing data file shows that neither run saved anything.
    EXPECT_FALSE(FileExists(JoinPath(dataDir, "ProgramData.bin")));
}

TEST_F(SetupCommandTest, EveryChangeIsStoredAndLoggedInOrder)
{
    const std::string scores = folder.File("scores");
    ::mkdir(scores.c_str(), 0700);
    const std::string html = folder.Write("page.pbn", "layout");
    // The pages are marked ready first, so the IsIndexReady check below shows that the address
    // change withdrew them.
    app->GetIndexPages().m_bPagesReady = true;
    prompter.setupAnswer = [&](SetupSheetValues& v) {
        v.computer.scoreFileDirectory = scores;
        // This is one second before the clock, logged as 22:13:19, and is accepted because it is
        // not later than now.
        v.computer.postFilesModifiedAfter = 1699999999;
        v.computer.htmlLayout = html;
        v.computer.autoFillHandRecord = true;
        // Only the letter case differs: still a new address.
        v.website.websiteUrl = "http://club.example.org/results";
        // 86400 * 365 = 31536000 seconds. 1970 is not a leap year, so this is logged as
        // 01/01/1971.
        v.website.oldestToIndex = 86400 * 365;
        v.website.daysToIndex = 90;
        v.ftp.server = "WWW.BridgeWebs.com";
        v.ftp.password = "n3w pa55word";
        // port[1] is the FTPS port, which the log reports as moving from 21 to 990.
        v.ftp.port[1] = "990";
        v.ftp.passive = true;
        v.ftp.protocol = PROTOCOL_SFTP;
        v.ftp.alertNoBws = false;
        return true;
    };
    app->OnSetupSetup();
    // The order is fixed: Computer, then Website, then FTP, then the save line. A server name
    // holding BridgeWebs also logs a "(BridgeWebs?)" flag change. The password gets a "changed"
    // line without either value.
    const std::vector<std::string> expected = {
        "Setup Computer: Score File Directory [" + folder.Path() + "]->[" + scores + "]",
        "Setup Computer: Post Files Modified After [11/14/2023 19:26:40]->[11/14/2023 22:13:19]",
        "Setup Computer: HTML Layout []->[" + html + "]",
        "Setup Computer: Automatically fill the hand record field if possible [0]->[1]",
        "Setup Website: Website URL [http://Club.example.org/Results]->[http://club.example.org/results]",
        "Setup Website: Oldest To Index [01/02/1970]->[01/01/1971]",
        "Setup Website: Days To Index [0]->[90]",
        "Setup FTP: FTP Server [ftp.example.org]->[WWW.BridgeWebs.com]",
        "Setup FTP: (BridgeWebs?) [0]->[1]",
        "Setup FTP: FTP Password changed",
        "Setup FTP: Port Number (FTPS) [21]->[990]",
        "Setup FTP: Passive FTP [0]->[1]",
        "Setup FTP: Protocol [FTP]->[SFTP]",
        "Setup FTP: Alert No BWS [1]->[0]",
        "Setup: Changes saved",
    };
    EXPECT_EQ(SetupLines(), expected);
    EXPECT_EQ(LogText().find("n3w pa55word"), std::string::npos);
    // Fourteen change lines are counted; "Changes saved" is not one of them.
    EXPECT_EQ(app->m_nSetupChangeCount, 14);

    const CSetupData& s = app->Setup();
    EXPECT_EQ(s.m_strWebsiteUrl, "http://club.example.org/results");
    // Pages built for the old address are not published.
    EXPECT_FALSE(app->IsIndexReady());
    // Passive clears SF_ACTIVE_FTP and the unticked alert clears SF_ALERT_NO_BWS. The BridgeWebs
    // and hand-record bits are set.
    EXPECT_EQ(s.GetFlags(), static_cast<uint32_t>(SF_BRIDGEWEBS | SF_AUTO_FILL_HAND_RECORD));
    CSecretString back;
    ASSERT_TRUE(app->GetFtpPassword(back, false));
    EXPECT_EQ(back.Get(), "n3w pa55word");
    // Both status texts go to pane 2, one before the save and one after it.
    EXPECT_EQ(frame.Texts(), (std::vector<std::pair<int, std::string>>{{2, "Setup: Saving changes"},
                                                                        {2, "Setup: Changes saved"}}));
    EXPECT_TRUE(FileExists(JoinPath(dataDir, "ProgramData.bin")));
}

// After a reset the sheet shows the current time, and the first OK stores it.
TEST_F(SetupCommandTest, FirstOkAfterResetStoresTheTimeShown)
{
    // Zero stands for a reset setup. The sheet then shows the clock's time, and the answer returns
    // OK only if it did.
    app->Setup().m_tPostFilesModifiedAfter = 0;
    prompter.setupAnswer = [](SetupSheetValues& v) { return v.computer.postFilesModifiedAfter == 1700000000; };
    app->OnSetupSetup();
    EXPECT_EQ(app->Setup().m_tPostFilesModifiedAfter, 1700000000);
    EXPECT_EQ(SetupLines(), (std::vector<std::string>{
                                "Setup Computer: Post Files Modified After [01/01/1970 00:00:00]->[11/14/2023 22:13:20]",
                                "Setup: Changes saved"}));
}

TEST_F(SetupCommandTest, FailedPasswordProtectionKeepsTheStoredPassword)
{
    // The protector refuses to protect, so the new password cannot be stored. The user name change
    // must still go through and be saved.
    CFailingProtector refusing;
    app->SetDataProtector(&refusing);
    prompter.setupAnswer = [](SetupSheetValues& v) {
        v.ftp.password = "typed";
        v.ftp.user = "someone";
        return true;
    };
    app->OnSetupSetup();
    EXPECT_EQ(app->Setup().m_ProtectedPassword, oldBlob);
    EXPECT_EQ(app->Setup().m_bPasswordProtected, 1);
    EXPECT_EQ(SetupLines(), (std::vector<std::string>{"Setup FTP: FTP User [club]->[someone]",
                                                      "Setup: Changes saved"}));
    ASSERT_FALSE(prompter.Texts().empty());
    // The refusal is reported with the system's text for permission denied, and the user is told
    // that the previous password stays.
    EXPECT_EQ(prompter.Texts().back(),
              "Unable to save password: Permission denied\r\n\r\nThe FTP Password stored before is kept.");
    // The log names the failing operation but never the typed password.
    EXPECT_NE(LogText().find("Operation=[CQuillmarkApp::OnSetupSetup: CQuillmarkApp::Encrypt]"), std::string::npos);
    EXPECT_EQ(LogText().find("typed"), std::string::npos);

    // The kept password still reads back.
    app->SetDataProtector(nullptr);
    // With the failing protector removed, the old password still reads back, which shows the kept
    // bytes are intact.
    CSecretString back;
    ASSERT_TRUE(app->GetFtpPassword(back, false));
    EXPECT_EQ(back.Get(), "old secret");
}

// Values the sheet should have caught are refused as a whole: nothing is
// stored, nothing saved, and the user is told which.
TEST_F(SetupCommandTest, InvalidValuesAreNeverStored)
{
    struct Case {
        std::function<void(SetupSheetValues&)> edit;
        const char* messageStart;
    };
    // 65557 lies above the 65535 limit. The server holds a scheme, the URL lacks one, and the
    // score folder does not exist. The time is one second past the clock.
    const Case cases[] = {
        {[](SetupSheetValues& v) { v.ftp.port[0] = "65557"; }, "Enter a port number between 1 and 65535 for FTP."},
        {[](SetupSheetValues& v) { v.ftp.server = "ftp://ftp.example.org"; }, "The server name is not valid"},
        {[](SetupSheetValues& v) { v.website.websiteUrl = "www.example.org"; }, "The Website URL is not valid"},
        {[this](SetupSheetValues& v) { v.computer.scoreFileDirectory = folder.File("missing"); },
         "The Score File Directory does not exist"},
        {[](SetupSheetValues& v) { v.computer.postFilesModifiedAfter = 1700000001; },
         "Post Files Modified After cannot be later than the current time (11/14/2023 22:13:20)."},
    };
    for (const Case& c : cases) {
        prompter.Clear();
        prompter.setupAnswer = [&](SetupSheetValues& v) {
            // The user name is changed in every case, so a partial store of the valid fields would
            // show up in the check below.
            v.ftp.user = "changed too";
            c.edit(v);
            return true;
        };
        app->OnSetupSetup();
        EXPECT_EQ(app->Setup().m_Ftp.m_strUser, "club") << c.messageStart;
        ASSERT_EQ(prompter.Texts().size(), 2u);
        // The second prompter text must begin with the expected message; rfind at position 0 is a
        // starts-with test.
        EXPECT_EQ(prompter.Texts()[1].rfind(c.messageStart, 0), 0u) << prompter.Texts()[1];
    }
    EXPECT_TRUE(SetupLines().empty());
    // The refused port edit left the stored FTP port at 21.
    EXPECT_EQ(app->Setup().m_Ftp.m_strPort[0], "21");
    EXPECT_FALSE(FileExists(JoinPath(dataDir, "ProgramData.bin")));
}

// Malformed entries of each kind are refused; usual ones pass.
TEST(SetupChecksTest, SingleFieldChecks)
{
    // An empty result means accepted. Leading blanks, signs, trailing letters, 0 and anything
    // above 65535 are refused.
    for (const char* bad : {"", "0", "65536", "-21", " 21", "21a"})
        EXPECT_NE(CheckPort(bad, "FTP"), "") << bad;
    EXPECT_EQ(CheckPort("65535", "FTP"), "");
    for (const char* bad : {"  ", "example.org/results", "bad host", "-x.org", "a..b"})
        EXPECT_NE(CheckServerName(bad), "") << bad;
    for (const char* good : {"127.0.0.1", "my_host.example", "fe80::1"})
        EXPECT_EQ(CheckServerName(good), "") << good;
    for (const char* bad : {"ftp://example.org", "http://", "http://exa mple.org", "http://example.org\\results",
                            "http://host:99999", "http://user@host"})
        EXPECT_NE(CheckWebsiteUrl(bad), "") << bad;
    for (const char* good : {"HTTPS://Example.org/club/", "http://[::1]:8080/x"})
        EXPECT_EQ(CheckWebsiteUrl(good), "") << good;
    // The addresses of the club's pages follow the Website URL: one that
    // ends its path with a query or a fragment, or holds an encoded control
    // character, cannot begin them; escapes and letters of any language can.
    for (const char* bad : {"http://example.org/results.php?club=7", "http://example.org/#top",
                            "http://example.org/a%0Ab"}) {
        const std::string why = CheckWebsiteUrl(bad);
        EXPECT_NE(why.find("cannot begin the addresses of the club's pages: " + std::string(bad)), std::string::npos)
            << why;
    }
    for (const char* good : {"http://example.org/My%20Club", "http://example.org/R\xC3\xA9sultats/",
                             "http://example.org/100%"})
        EXPECT_EQ(CheckWebsiteUrl(good), "") << good;
    // days starts at -1, so the check can be seen to fill it in. The limit is 999999 inclusive.
    int32_t days = -1;
    EXPECT_EQ(CheckDaysToIndexText("999999", days), "");
    EXPECT_EQ(CheckDaysToIndexText("1000000", days), "Enter an integer between 0 and 999999.");
    EXPECT_EQ(CheckDaysToIndexText("12x", days), "Enter an integer.");
}

// The wireless alert follows the dialog's box as it was at closing, and is
// saved only when that changed it.
TEST_F(SetupCommandTest, WirelessAlertFollowsTheBoxAndSavesOnce)
{
    const std::string programData = JoinPath(dataDir, "ProgramData.bin");
    // Unticked while the alert is on: nothing changes and no file is written.
    EXPECT_TRUE(app->ApplyDoNotShowWirelessAlert(false));
    EXPECT_TRUE(app->Setup().GetFlags() & SF_ALERT_NO_BWS);
    EXPECT_FALSE(FileExists(programData));

    // Ticked: the alert bit is cleared and the setup is saved.
    EXPECT_TRUE(app->ApplyDoNotShowWirelessAlert(true));
    EXPECT_FALSE(app->Setup().GetFlags() & SF_ALERT_NO_BWS);
    ASSERT_TRUE(FileExists(programData));
    ::unlink(programData.c_str());
    // Ticked again on a later file: already off, nothing to save.
    EXPECT_TRUE(app->ApplyDoNotShowWirelessAlert(true));
    EXPECT_FALSE(FileExists(programData));
    // Only SF_ACTIVE_FTP is left of the starting flags.
    EXPECT_EQ(app->Setup().GetFlags(), static_cast<uint32_t>(SF_ACTIVE_FTP));
}
