// --serve on the command line, and a port that cannot be had.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/Overseer.h"

namespace overseer {
namespace {

TEST(CommandLineServe, TakesAnAddressAndAPort) {
    // A port alone gets the loopback address, and localhost comes out as 127.0.0.1. The value may
    // be the next argument or follow an equals sign.
    const struct {
        std::vector<std::string> args;
        const char* host;
        int port;
    } cases[] = {
        {{"--serve", "8470"}, "127.0.0.1", 8470},
        {{"--serve=0.0.0.0:8470"}, "0.0.0.0", 8470},
        {{"--zoom", "2", "--serve", "localhost:80"}, "127.0.0.1", 80},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        ASSERT_EQ(line.action, CommandLine::Action::Run) << line.text;
        // Fatal, since the lines below dereference the optional: an empty one would be undefined
        // behaviour instead of a failed case.
        ASSERT_TRUE(line.options.serve.has_value());
        EXPECT_EQ(line.options.serve->host, c.host);
        EXPECT_EQ(line.options.serve->port, c.port);
    }
    EXPECT_FALSE(parseCommandLine({}).options.serve.has_value()) << "nothing listens unless asked";
    EXPECT_EQ(parseCommandLine({"--serve"}).text, "overseer: --serve needs a value (see --help)\n");
    // Port 80 is in range, so it is the host name that gets this refused, though localhost passes
    // above.
    const CommandLine bad = parseCommandLine({"--serve", "example.com:80"});
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_EQ(bad.text,
              "overseer: --serve takes [ADDRESS:]PORT (an IPv4 address, a port 0 to 65535), not 'example.com:80' (see "
              "--help)\n");
    EXPECT_NE(parseCommandLine({"--help"}).text.find("  --serve [ADDRESS:]PORT\n"), std::string::npos);
}

TEST(CommandLineServe, APortInUseEndsTheProgramAtOnceWithOneLine) {
    // A port this test holds.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, so sin_port stays 0 and bind has the kernel pick a free port, which getsockname
    // reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    // sin_port is in network byte order: unswapped, 8470 would read as 5665 on a little-endian
    // machine.
    const std::string port = std::to_string(ntohs(a.sin_port));

    testing::Run run;
    run.arguments = {"--serve", port};
    run.timeoutMs = 10000;
    // The socket stays open until the run has returned; closed earlier, the port would be free for
    // the program to take.
    const testing::Outcome o = testing::runOverseer(run);
    ::close(fd);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.err, "overseer: cannot listen on 127.0.0.1:" + port + ": Address already in use\n");
    EXPECT_EQ(o.out, "");
}

}  // namespace
}  // namespace overseer
