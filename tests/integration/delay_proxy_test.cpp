// The delaying proxy stands for a network's round trip: what passes through
// it arrives whole, each exchange at least a round trip later, an SFTP
// session runs through it, and so does an FTP store, data connection and
// all.
#include <chrono>

#include "support/delay_proxy.h"
#include "transfer_fixture.h"

namespace {

// Returns the seconds elapsed since the given steady-clock point as a fraction, so 250 ms reads as
// 0.25.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

TEST(DelayProxy, EachExchangeTakesARoundTripAndArrivesWhole)
{
    CTempFolder folder;
    LoopbackSite& site = LoopbackSite::Get();
    const std::string page = site.www + "/delay-proxy-page.htm";
    // A 300000-byte file spans many reads, so the byte-for-byte comparison below shows the proxy
    // passes every chunk on whole and in order.
    ASSERT_TRUE(WriteRandomFile(page, 300000, 7));
    loopback::CDelayProxy proxy;
    // The 0.2-second floor checked below rests on this delay being paid once for the request and
    // once for the reply.
    ASSERT_TRUE(proxy.Start(site.Http().Port(), 100, folder.File("proxy.log")));

    const std::string fetched = folder.File("fetched");
    const auto start = std::chrono::steady_clock::now();
    // --max-time 20 makes a stalled proxy fail the run instead of hanging the test.
    ASSERT_EQ(loopback::RunProgram({"curl", "-sS", "--max-time", "20", "-o", fetched,
                                    "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/delay-proxy-page.htm"}),
              0);
    const double took = Seconds(start);
    EXPECT_EQ(ReadWholeFile(fetched), ReadWholeFile(page));
    EXPECT_GE(took, 0.2);  // the request there, the reply back
    EXPECT_LT(took, 5.0);

    // An SFTP session (a dozen round trips and more) gets through.
    const SshHost host = site.SftpHost(SshKind::Current);
    loopback::CDelayProxy sshProxy;
    // With a tenth of the delay, the 0.2-second floor still holds because the session makes a
    // dozen or more round trips at about 0.02 seconds each.
    ASSERT_TRUE(sshProxy.Start(host.port, 10, folder.File("ssh-proxy.log")));
    const std::string batch = folder.Write("batch", "put \"" + page + "\" \"" + site.www + "/delay-proxy-put.htm\"\n");
    const auto sftpStart = std::chrono::steady_clock::now();
    // -F /dev/null and the host-key options keep the user's own ssh settings and known hosts out
    // of the run, and BatchMode makes a failed login end the run instead of waiting at a prompt.
    EXPECT_EQ(loopback::RunProgram({"sftp", "-F", "/dev/null", "-oBatchMode=yes", "-oStrictHostKeyChecking=no",
                                    "-oUserKnownHostsFile=/dev/null", "-i", host.keyDir + "/userkey", "-P",
                                    std::to_string(sshProxy.Port()), "-b", batch, host.user + "@127.0.0.1"},
                                   folder.File("sftp.out")),
              0)
        << ReadWholeFile(folder.File("sftp.out"));
    EXPECT_GE(Seconds(sftpStart), 0.2);
    EXPECT_EQ(ReadWholeFile(site.www + "/delay-proxy-put.htm"), ReadWholeFile(page));
}

TEST(DelayProxy, FtpDataConnectionsGoThroughTheProxyToo)
{
    CTempFolder folder;
    LoopbackSite& site = LoopbackSite::Get();
    loopback::CDelayProxy proxy;
    ASSERT_TRUE(proxy.Start(site.Ftp().Port(), 10, folder.File("proxy.log"), true));
    const std::string local = folder.File("put.bin");
    ASSERT_TRUE(WriteRandomFile(local, 300000, 11));
    // EPSV first, then plain PASV: each store opens its own data connection, so the log below
    // shows two.
    for (const char* passive : {"--ftp-pasv", "--disable-epsv"}) {
        ASSERT_EQ(loopback::RunProgram({"curl", "-sS", "--max-time", "20", passive, "--user", kUser + ":" + kPassword,
                                        "-T", local,
                                        "ftp://127.0.0.1:" + std::to_string(proxy.Port()) + "/www/delay-proxy-put.bin"}),
                  0)
            << passive;
        EXPECT_EQ(ReadWholeFile(site.www + "/delay-proxy-put.bin"), ReadWholeFile(local)) << passive;
    }
    EXPECT_EQ(Count(ReadWholeFile(folder.File("proxy.log")), "data connection to port "), 2u)
        << ReadWholeFile(folder.File("proxy.log"));
}
