// Post Games of 100 score files with PBN hand records, from the scan to the
// index upload, against loopback servers:
//   post files=100 seconds=<n> per_file_ms=<n>   (fastest of 5) with an Upload History of
//                                                 100 and of 100,000 records
//   history ratio=<per file at 100,000 / per file at 100>   (flat: <= 1.3)
// the same for SFTP, and last
//   post ratio=<our seconds / one curl session uploading the same files>
//   sftp post ratio=<our seconds over SFTP / one sftp -b session uploading
//                    the same files>
//   sftp post ratio at 20 ms=<the same through a proxy of our own that
//                    delays each direction by 10 ms, a network's round trip>
//   post ratio at 20 ms=<our seconds over FTP through that proxy (data
//                    connections included) / one curl session of bare puts
//                    of the same files through it>   (goal: <= 1.6)
//   ftps post ratio=<our seconds over FTPS / one curl session over FTPS
//                    uploading the same files>   (on loopback; no goal)
//   index website pages=<n> seconds=<n> sftp_session_seconds=<n> ratio=<n>
//       (Index Website over SFTP of a site of a few hundred pages, against
//        one sftp -b session reading the same pages)
// After each run a line tells where a posted file's time went:
//   per_file_ms layout=<n> merge=<n> uploads=<n> history=<n> journal=<n>
//               index=<n> other=<n>
// (history: recording in the Upload History; journal: writing and syncing
// the posting journal; index: building and uploading the index pages, once
// per run, spread over the files; other: the scan, the template download,
// the final save and everything else).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "app/quillmark_app.h"
#include "platform/date_helpers.h"
#include "platform/path_helpers.h"
#include "standin/standin_layout.h"
#include "platform/text_helpers.h"
#include "posting/score_file.h"
#include "support/posting_samples.h"
#include "support/quiet_status_sink.h"
#include "support/delay_proxy.h"
#include "support/servers.h"
#include "support/test_app.h"
#include "transfer/ftp_worker.h"

namespace {

const char kTemplate[] =
    "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Club results</title></head>\r\n"
    "<body>\r\n<h1>Club results</h1>\r\n<!--quillmark:insert-->\r\n<!--quillmark:insertend-->\r\n"
    "</body></html>\r\n";
const char kIndexTemplate[] =
    "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Index</title></head>\r\n"
    "<body>\r\n<table>\r\n<!--quillmark:index-->\r\n<!--quillmark:indexend-->\r\n</table>\r\n</body></html>\r\n";

const int kFiles = 100;
const int kRounds = 5;

// Game i (0..99) is played on the i-th day from 2 January 2023.
void WriteGames(CTempFolder& folder, const std::string& scores)
{
    const int64_t now = std::time(nullptr);
    for (int i = 0; i < kFiles; ++i) {
        const int64_t day = LocalMidnight(2023, 1, 2) + int64_t(i) * 86400 + 43200;
        const std::string code = FormatDate(day, "%y%m%d");
        const std::string text = StrFormat("<pre>\r\nEVENT> Club Pairs | SESSION> Afternoon | SECTION> B\r\n"
                                           "DATE> %s | MP LIMITS> None\r\n"
                                           "   1  61.50  Ann Lee - Bo Chen\r\n Board 1\r\n Board 2\r\n</pre>\r\n",
                                           FormatDate(day, "%B %d, %Y").c_str());
        const std::string path = folder.Write("scores/" + code + "a.txt", text);
        const timeval times[2] = {{static_cast<time_t>(now - 600 + i), 0}, {static_cast<time_t>(now - 600 + i), 0}};
        ::utimes(path.c_str(), times);
        folder.Write("scores/" + code + "A.pbn", samples::HandRecordText());
    }
}

void FillHistory(CQuillmarkApp& app, int records)
{
    CColScoreFile& history = app.GetHistory();
    history.RemoveAll();
    app.GetIndexEntries().RemoveAll();
    for (int i = 0; i < records; ++i) {
        CScoreFile r;
        const std::string name = StrFormat("2019\\%02d\\filler%06d.htm", i % 12 + 1, i);
        r.SetPosted(name, 0);
        r.SetPath(name);
        r.SetDigest(Sha256Of(name.data(), name.size()));
        r.SetPostedTime(1600000000 + i);
        history.Add(r);
    }
    // On disk before the run, as after a start that loaded it.
    app.SaveData(true);
}

struct RunResult {
    double seconds = 0;
    bool ok = false;
    CPhaseTimes times;
};

RunResult TimedPost(CQuillmarkApp& app, CQuietStatusSink& frame, int historySize)
{
    FillHistory(app, historySize);
    app.PostingTimes().Reset();
    const auto start = std::chrono::steady_clock::now();
    app.PostGames(PostMode::PostGames);
    RunResult r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.times = app.PostingTimes();
    r.ok = frame.GetLastStatus() == StrFormat("Post Games succeeded: %d score files. Indexing succeeded.", kFiles) &&
           app.GetHistory().GetCount() == historySize + kFiles;
    if (!r.ok)
        std::printf("run did not succeed: %s\n", frame.GetLastStatus().c_str());
    return r;
}

void PrintRun(const RunResult& r)
{
    std::printf("post files=%d seconds=%.2f per_file_ms=%.1f\n", kFiles, r.seconds, r.seconds * 1000 / kFiles);
    const PostingPhase phases[] = {PostingPhase::Layout,  PostingPhase::Merge,   PostingPhase::Uploads,
                                   PostingPhase::History, PostingPhase::Journal, PostingPhase::Index};
    const char* names[] = {"layout", "merge", "uploads", "history", "journal", "index"};
    double rest = r.seconds;
    std::printf("  per_file_ms");
    for (size_t i = 0; i < sizeof phases / sizeof phases[0]; ++i) {
        rest -= r.times.Seconds(phases[i]);
        std::printf(" %s=%.2f", names[i], r.times.Seconds(phases[i]) * 1000 / kFiles);
    }
    std::printf(" other=%.2f\n", rest * 1000 / kFiles);
}

// Every file below folder, relative to it.
void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* e = dir ? ::readdir(dir) : nullptr) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const std::string path = JoinPath(folder, name);
        if (::stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ListFiles(path, prefix + name + "/", out);
        else
            out.push_back(prefix + name);
    }
    if (dir)
        ::closedir(dir);
}

bool IsPage(const std::string& name)
{
    const std::string extension = GetExtension(name);
    return extension == ".htm" || extension == ".html";
}

// The fastest of rounds runs of a program (0 when one failed).
double FastestRun(const std::vector<std::string>& argv, int rounds = kRounds)
{
    double fastest = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (loopback::RunProgram(argv) != 0)
            return 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round == 0 || seconds < fastest)
            fastest = seconds;
    }
    return fastest;
}

// The fastest of rounds Post Games runs with a small history; ok is
// cleared when one failed.
RunResult FastestPost(CQuillmarkApp& app, CQuietStatusSink& frame, int rounds, bool& ok)
{
    RunResult fastest;
    for (int round = 0; round < rounds; ++round) {
        const RunResult r = TimedPost(app, frame, 100);
        ok = ok && r.ok;
        if (round == 0 || r.seconds < fastest.seconds)
            fastest = r;
    }
    return fastest;
}

// One curl session putting the produced files (below www) below base, a
// URL ending in "/"; options go first.
std::vector<std::string> CurlSession(const std::vector<std::string>& produced, const std::string& www,
                                     const std::string& base, const std::vector<std::string>& options)
{
    std::vector<std::string> curl{"curl", "-s", "-S", "--ftp-create-dirs"};
    curl.insert(curl.end(), options.begin(), options.end());
    for (const auto& name : produced) {
        if (name.find("results_template") != std::string::npos)
            continue;
        curl.push_back("-T");
        curl.push_back(JoinPath(www, name));
        curl.push_back(base + name);
    }
    return curl;
}

// Plain FTP through the delaying proxy, data connections included, against
// one curl session of bare puts through it; then FTPS on loopback against
// one curl session over FTPS.
bool MeasureFtpRoundTripAndFtps(CQuillmarkApp& app, CQuietStatusSink& frame, CTempFolder& folder,
                                const std::vector<std::string>& produced, const std::string& www,
                                const loopback::CFtpServer& ftp, int roundTripMs)
{
    bool ok = true;
    CFTPSettings& s = app.Setup().m_Ftp;
    const size_t files = CurlSession(produced, www, "", {}).size() / 3 - 1;
    loopback::CDelayProxy proxy;
    if (roundTripMs > 0 && proxy.Start(ftp.Port(), roundTripMs / 2, folder.File("ftp-proxy.log"), true)) {
        s.m_nProtocol = PROTOCOL_FTP;
        s.m_strPort[0] = std::to_string(proxy.Port());
        const RunResult ours = FastestPost(app, frame, 2, ok);
        const double bare = FastestRun(
            CurlSession(produced, www, "ftp://bench:bench%20pass@127.0.0.1:" + std::to_string(proxy.Port()) + "/curl20/", {}),
            2);
        std::printf("post ratio at %d ms=%.2f (ours %.2f s over FTP, one curl session of bare puts %.2f s for %zu "
                    "files)\n",
                    roundTripMs, bare > 0 ? ours.seconds / bare : 0.0, ours.seconds, bare, files);
        ok = ok && bare > 0;
        s.m_strPort[0] = std::to_string(ftp.Port());
    } else if (roundTripMs > 0) {
        std::printf("the delaying proxy did not start\n");
        ok = false;
    }

    const std::string certDir = folder.File("cert");
    ::mkdir(certDir.c_str(), 0700);
    loopback::CFtpServer ftps;
    if (!loopback::MakeSelfSignedCertificate(certDir) ||
        !ftps.Start(folder.File("site"), "bench", "bench pass", certDir, folder.File("ftps.log"))) {
        std::printf("the FTPS server did not start\n");
        return false;
    }
    s.m_nProtocol = PROTOCOL_FTPS;
    s.m_strPort[1] = std::to_string(ftps.Port());
    s.m_strParameters[1] = "--cacert \"" + certDir + "/cert.pem\"";
    const RunResult ours = FastestPost(app, frame, 2, ok);
    const double session = FastestRun(
        CurlSession(produced, www, "ftp://bench:bench%20pass@127.0.0.1:" + std::to_string(ftps.Port()) + "/ftpscopy/",
                    {"--ssl-reqd", "--cacert", certDir + "/cert.pem"}),
        2);
    std::printf("ftps post ratio=%.2f (ours %.2f s over FTPS, one curl session over FTPS %.2f s for %zu files)\n",
                session > 0 ? ours.seconds / session : 0.0, ours.seconds, session, files);
    s.m_nProtocol = PROTOCOL_FTP;
    return ok && session > 0;
}

// One sftp session running the batch file.
std::vector<std::string> SftpSession(const loopback::CSshServer& ssh, const std::string& batch)
{
    return {"sftp", "-q", "-F", "/dev/null", "-oBatchMode=yes", "-i", ssh.dir + "/userkey",
            "-oStrictHostKeyChecking=no", "-oUserKnownHostsFile=/dev/null", "-P", std::to_string(ssh.Port()),
            "-b", batch, loopback::CurrentUser() + "@127.0.0.1"};
}

}  // namespace

int main(int argc, char** argv)
{
    // "ftp": the FTP and FTPS figures only; "rtt=<ms>": the FTP and SFTP
    // figures at that round trip (20 ms unless given, 0: none).
    bool ftpOnly = false;
    int roundTripMs = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "ftp")
            ftpOnly = true;
        else if (a.rfind("rtt=", 0) == 0)
            roundTripMs = std::atoi(a.c_str() + 4);
    }
    CTempFolder folder;
    const std::string site = folder.File("site");
    const std::string www = site + "/www";
    for (const auto& dir : {site, www, www + "/results", folder.File("scores"), folder.File("data"),
                            folder.File("tmp")})
        ::mkdir(dir.c_str(), 0755);
    ::setenv("TMPDIR", folder.File("tmp").c_str(), 1);
    ::setenv("QUILLMARK_DATA_DIR", folder.File("data").c_str(), 1);
    folder.Write("site/www/results/results_template.html", kTemplate);
    folder.Write("site/www/index_template.htm", kIndexTemplate);

    const std::string user = "bench", password = "bench pass";
    loopback::CFtpServer ftp;
    loopback::CHttpServer http;
    loopback::CSshServer ssh;
    if (!ftp.Start(site, user, password, {}, folder.File("ftp.log")) ||
        !http.Start(www, folder.File("posts.jsonl"), folder.File("http.log")) ||
        !ssh.Start(folder.File("ssh"), folder.File("sshd.log"))) {
        std::printf("servers did not start\n");
        return 1;
    }

    RegisterStandInLayout();
    CQuillmarkApp app;
    SetAppPtr(&app);
    CQuietStatusSink frame;
    CScriptedPrompter prompter;
    app.SetMainFrame(&frame);
    app.SetPrompter(&prompter);
    app.CreateLog(folder.File("data/QuillmarkLogfile.txt"));
    app.TestDataProtection();
    if (!app.SetFtpPassword(password)) {
        std::printf("the FTP password cannot be stored\n");
        return 1;
    }
    CSetupData& setup = app.Setup();
    setup.m_strScoreFileDirectory = folder.File("scores");
    setup.m_HandRecordFolders.Add(setup.m_strScoreFileDirectory, true);
    setup.m_strWebsiteUrl = http.Url();
    setup.m_strWebsiteScoreFileDirectory = "results";
    setup.m_strScoreFileTemplate = "results_template.html";
    setup.m_strIndexTemplate = "index_template.htm";
    setup.m_strIndexFile = "index.htm";
    samples::UseLayouts(setup, folder.Path());
    CFTPSettings& s = setup.m_Ftp;
    setup.SetFlags(SF_AUTO_FILL_HAND_RECORD);
    s.m_strServer = "127.0.0.1";
    WriteGames(folder, setup.m_strScoreFileDirectory);

    bool ok = true;
    // The machine may be shared: each figure is the fastest of a few runs,
    // the sizes taking turns.
    auto measure = [&](const char* protocol) {
        RunResult small, large;
        for (int round = 0; round < kRounds; ++round) {
            const RunResult s = TimedPost(app, frame, 100);
            const RunResult l = TimedPost(app, frame, 100000);
            ok = ok && s.ok && l.ok;
            if (round == 0 || s.seconds < small.seconds)
                small = s;
            if (round == 0 || l.seconds < large.seconds)
                large = l;
        }
        PrintRun(small);
        PrintRun(large);
        std::printf("history ratio=%.2f (%s)\n", large.seconds / small.seconds, protocol);
        ok = ok && small.ok && large.ok;
        return small.seconds;
    };

    // ---- plain FTP -------------------------------------------------------------
    s.m_nProtocol = PROTOCOL_FTP;
    s.m_strUser = user;
    s.m_strPort[0] = std::to_string(ftp.Port());
    s.m_strDirectory = "www";
    const double oursFtp = measure("FTP");

    // The produced files as they are on the server now, uploaded again by
    // one curl session into another folder.
    std::vector<std::string> produced;
    ListFiles(www + "/results", "results/", produced);
    produced.push_back("index.htm");
    const std::string copy = folder.File("produced");
    ::mkdir(copy.c_str(), 0755);
    const std::vector<std::string> curl =
        CurlSession(produced, www, "ftp://bench:bench%20pass@127.0.0.1:" + std::to_string(ftp.Port()) + "/curl/", {});
    bool curlOk = true;
    double curlSeconds = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        curlOk = curlOk && loopback::RunProgram(curl) == 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round == 0 || seconds < curlSeconds)
            curlSeconds = seconds;
    }

    ok = MeasureFtpRoundTripAndFtps(app, frame, folder, produced, www, ftp, roundTripMs) && ok;

    // ---- SFTP --------------------------------------------------------------------
    if (!ftpOnly) {
        s.m_nProtocol = PROTOCOL_SFTP;
        s.m_strUser = loopback::CurrentUser();
        s.m_strPort[2] = std::to_string(ssh.Port());
        s.m_strDirectory = www;
        s.m_strParameters[2] =
            "-i " + ssh.dir + "/userkey -oStrictHostKeyChecking=no -oUserKnownHostsFile=/dev/null";
        const double oursSftp = measure("SFTP");

        // The same produced files uploaded again by one sftp session into
        // another folder.
        std::string batch = "cd " + www + "\n-mkdir sftpcopy\n";
        std::set<std::string> folders;
        size_t files = 0;
        for (const auto& name : produced) {
            if (name.find("results_template") != std::string::npos)
                continue;
            for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1)) {
                if (folders.insert(name.substr(0, at)).second)
                    batch += "-mkdir sftpcopy/" + name.substr(0, at) + "\n";
            }
            batch += "put " + JoinPath(www, name) + " sftpcopy/" + name + "\n";
            ++files;
        }
        const double sftpSeconds = FastestRun(SftpSession(ssh, folder.Write("upload.batch", batch)));
        std::printf("sftp post ratio=%.2f (ours %.2f s over SFTP, one sftp -b session %.2f s for %zu files)\n",
                    sftpSeconds > 0 ? oursSftp / sftpSeconds : 0.0, oursSftp, sftpSeconds, files);
        ok = ok && sftpSeconds > 0;

        // The same at a network's round trip, through a delaying proxy on
        // loopback: fewer runs, each takes seconds.
        loopback::CDelayProxy proxy;
        if (roundTripMs > 0 && proxy.Start(ssh.Port(), roundTripMs / 2, folder.File("proxy.log"))) {
            s.m_strPort[2] = std::to_string(proxy.Port());
            const RunResult delayed = FastestPost(app, frame, 2, ok);
            std::vector<std::string> session = SftpSession(ssh, folder.Write("upload.batch", batch));
            for (auto& a : session) {
                if (a == std::to_string(ssh.Port()))
                    a = std::to_string(proxy.Port());
            }
            const double bare = FastestRun(session, 2);
            std::printf("sftp post ratio at %d ms=%.2f (ours %.2f s, one sftp -b session of bare puts %.2f s for %zu "
                        "files)\n",
                        roundTripMs, bare > 0 ? delayed.seconds / bare : 0.0, delayed.seconds, bare, files);
            ok = ok && bare > 0;
            s.m_strPort[2] = std::to_string(ssh.Port());
        } else if (roundTripMs > 0) {
            std::printf("the delaying proxy did not start\n");
            ok = false;
        }

        // Index Website over SFTP: the posted pages and two older copies of
        // them in folders of their own, against one sftp session reading
        // every page.
        std::vector<std::string> pages;
        for (const auto& name : produced) {
            if (IsPage(name) && name.rfind("results/", 0) == 0 && name.find("results_template") == std::string::npos)
                pages.push_back(name.substr(8));
        }
        std::string read = "cd " + www + "/results\n";
        for (const char* older : {"older1", "older2"}) {
            ::mkdir((www + "/results/" + older).c_str(), 0755);
            for (const auto& page : pages) {
                const std::string copyName = std::string(older) + "/" + GetFileNameOnly(page);
                folder.Write("site/www/results/" + copyName, ReadWholeFile(JoinPath(www + "/results", page)));
            }
        }
        std::vector<std::string> allPages;
        ListFiles(www + "/results", "", allPages);
        const std::string readTo = folder.File("read");
        ::mkdir(readTo.c_str(), 0755);
        size_t pageCount = 0;
        for (const auto& name : allPages) {
            if (IsPage(name) && name.find("results_template") == std::string::npos) {
                read += "get " + name + " " + readTo + "/" + std::to_string(pageCount) + ".html\n";
                ++pageCount;
            }
        }
        const double readSeconds = FastestRun(SftpSession(ssh, folder.Write("read.batch", read)));
        double indexSeconds = 0;
        bool indexed = true;
        for (int round = 0; round < kRounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            indexed = app.IndexWebsite() && indexed;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (round == 0 || seconds < indexSeconds)
                indexSeconds = seconds;
        }
        const int64_t entries = app.GetIndexEntries().GetCount();
        std::printf("index website pages=%zu entries=%lld seconds=%.2f sftp_session_seconds=%.2f ratio=%.2f\n",
                    pageCount, static_cast<long long>(entries), indexSeconds, readSeconds,
                    readSeconds > 0 ? indexSeconds / readSeconds : 0.0);
        ok = ok && indexed && readSeconds > 0;
    }

    std::printf("post ratio=%.2f (ours %.2f s over FTP, one curl session %.2f s for %zu files)\n",
                oursFtp / curlSeconds, oursFtp, curlSeconds, curl.size() / 3 - 1);
    if (!ok || !curlOk)
        std::printf("note: some runs failed; figures are not meaningful\n");
    SetAppPtr(nullptr);
    return ok && curlOk ? 0 : 1;
}
