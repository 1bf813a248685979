/*
 * Starts tests/servers/delay_proxy.py as a child server on a newly picked free port, forwarding to
 * targetPort with the given delay each way, and reports a failed start on stderr, naming the log
 * to look in.
 */
#include "support/delay_proxy.h"

#include <iostream>

namespace loopback {

bool CDelayProxy::Start(int targetPort, int delayMsEachWay, const std::string& logFile, bool ftp)
{
    const int port = PickFreePort();
    std::vector<std::string> argv{"/usr/bin/python3", std::string(QM_SOURCE_DIR) + "/tests/servers/delay_proxy.py",
                                  "--port", std::to_string(port), "--target", std::to_string(targetPort),
                                  "--delay-ms", std::to_string(delayMsEachWay)};
    if (ftp)
        argv.push_back("--ftp");
    const bool started = CServerProcess::Start(argv, port, logFile);
    if (!started)
        std::cerr << "The delaying proxy did not start (see " << logFile << ")\n";
    return started;
}

}  // namespace loopback
