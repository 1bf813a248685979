// What an SFTP step's answer is read as: each command's lines after its
// echo, nothing at all once a name has made up a line that looks like an
// echo; and the names the program gives a page it moves aside.
#include <gtest/gtest.h>

#include "support/test_app.h"
#include "transfer/remote_listing.h"
#include "transfer/replace_sequence.h"
#include "transfer/sftp_session.h"

namespace {

class SftpRepliesTest : public AppTest {};

// A stand-in for sftp in batch mode: it echoes each command it reads and
// answers "ls X" with the lines of the file X in the folder it runs in.
const char kEchoingSftp[] = "while IFS= read -r l; do printf 'sftp> %s\\n' \"$l\"; "
                            "case \"$l\" in ls\\ *) cat \"${l#ls }\" 2>/dev/null;; esac; done";

}  // namespace

TEST_F(SftpRepliesTest, EachCommandGetsItsOwnLinesAndAMadeUpEchoSpoilsThemAll)
{
    const std::string a = "-rw-r--r--    1 0        0             512 Dec 10 08:50 a.htm\n";
    const std::string b = "drwxr-xr-x    2 0        0            4096 Dec 10 08:50 sub\n";
    struct Case {
        const char* what;
        std::string first, second;  // what "ls first" and "ls second" print
        bool certain;
    };
    const Case cases[] = {
        {"plain answers", a, b, true},
        {"an empty answer", a, "", true},
        {"a name that makes up the next echo", a + "sftp> ls second\n" + b, b, false},
        {"a name that makes up an echo of its own", a + "sftp> ls first\n", b, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = folder.Write("first", c.first), second = folder.Write("second", c.second);
        CSftpSession session(*app, {"sh", "-c", std::string("cd '") + folder.Path() + "' && " + kEchoingSftp}, {});
        ASSERT_TRUE(session.Start());
        const SftpStepResult step = session.RunStep("ls first\nls second\n");
        ASSERT_EQ(step.end, SftpStepEnd::Done);
        if (c.certain) {
            EXPECT_EQ(step.ReplyTo("ls first"), c.first);
            EXPECT_EQ(step.ReplyTo("ls second"), c.second);
        } else {
            EXPECT_EQ(step.ReplyTo("ls first"), std::nullopt);
            EXPECT_EQ(step.ReplyTo("ls second"), std::nullopt);
        }
        EXPECT_EQ(step.ReplyTo("ls third"), std::nullopt);
    }
}

TEST(SftpListing, ReadsTheSizeOfEachEntry)
{
    const auto entries = ReadSftpListing("-rw-r--r--    1 0        0      4294967296 Dec 10 08:50 big.bin\n"
                                         "-rw-------    1 0        0               7 Dec 10  2024 small.htm\n",
                                         std::string());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].size, uint64_t(4) << 30);
    EXPECT_EQ((*entries)[1].size, 7u);
    EXPECT_TRUE((*entries)[0].OthersMayRead());
    EXPECT_FALSE((*entries)[1].OthersMayRead());
    // Readable by the group only is not readable by the web server.
    const auto group = ReadSftpListing("-rw-r-----    1 0        0               7 Dec 10  2024 g.htm\n", std::string());
    ASSERT_TRUE(group);
    EXPECT_FALSE((*group)[0].OthersMayRead());
}

// A page moved aside keeps its name in the aside's name, and neither kind
// of name the program makes is taken for the other.
TEST(AsideNames, GiveThePageBackAndAreNoTemporaries)
{
    for (const std::string page : {"page.htm", "a-b-c.htm", " lead.htm", ".qm-old-x", "x.tmp"}) {
        SCOPED_TRACE(page);
        const std::string aside = AsideName(page);
        EXPECT_EQ(PageOfAsideName(aside), page);
        EXPECT_FALSE(IsTemporaryUploadName(aside));
        EXPECT_NE(AsideName(page), aside) << "two asides of one page share a name";
    }
    EXPECT_EQ(PageOfAsideName(TemporaryUploadName()), "");
    for (const char* other : {"page.htm", ".qm-old-0123456789abcdef", ".qm-old-0123456789ABCDEF-p.htm",
                              ".qm-old-0123456789abcde-p.htm", ".qm-old-0123456789abcdef+p.htm"})
        EXPECT_EQ(PageOfAsideName(other), "") << other;
}
