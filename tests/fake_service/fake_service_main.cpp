// orvan-fake-service: the fake service in stateful mode, started by hand or
// by an end-to-end test.
//
//   orvan-fake-service --port 0 --email op@example.org --password secret --log /tmp/requests.log
//
// Prints its base URL on the first line of standard output, then one line per
// request received; runs until SIGINT or SIGTERM.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fake_service/fake_service.hpp"

namespace {

// Printed to standard error whenever parsing fails.
constexpr std::string_view kUsage =
    "usage: orvan-fake-service [--port N] --email E --password P [--log FILE]\n"
    "  --port N      port on 127.0.0.1 (0, the default: a free port)\n"
    "  --email E     the account's e-mail address\n"
    "  --password P  the account's password\n"
    "  --log FILE    also append each request, with its body, to FILE\n";

struct Options {
    std::uint16_t port = 0;
    std::string email;
    std::string password;
    std::optional<std::string> log;
};

// Every flag must be followed by its value; a flag with no value, an unknown flag, a bad port, or
// a missing --email or --password gives nullopt. A repeated flag keeps its last value.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    bool have_email = false;
    bool have_password = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string_view value = argv[++i];
        if (flag == "--port") {
            unsigned port = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            // The whole value must be digits: "80x" fails the end check, "70000" fails the range
            // check, and "-1" fails because from_chars does not accept a sign for an unsigned
            // number.
            if (error != std::errc() || end != value.data() + value.size() || port > 65535) return std::nullopt;
            options.port = static_cast<std::uint16_t>(port);
        } else if (flag == "--email") {
            options.email = value;
            have_email = true;
        } else if (flag == "--password") {
            options.password = value;
            have_password = true;
        } else if (flag == "--log") {
            options.log = std::string(value);
        } else {
            return std::nullopt;
        }
    }
    if (!have_email || !have_password) return std::nullopt;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fputs(kUsage.data(), stderr);
        // Exit status 2 marks a usage error; a failure to start the service returns 1.
        return 2;
    }

    // Blocked before any thread starts, so that only sigwait() sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    orvan::fake_service::FakeService service;
    // The request log is set up before any account is served or the port is opened, so a log file
    // that cannot be opened ends the run before anything is served.
    if (auto error = service.set_request_log({.standard_output = true, .file = options->log})) {
        std::fprintf(stderr, "orvan-fake-service: %s\n", error->c_str());
        return 1;
    }
    service.serve_account({.email = options->email, .password = options->password});
    if (auto started = service.start(options->port); !started) {
        std::fprintf(stderr, "orvan-fake-service: %s\n", started.error().c_str());
        return 1;
    }
    // Flushed at once, because standard output to a pipe is fully buffered and a parent waiting
    // for the base URL would otherwise not see it.
    std::printf("%s\n", service.base_url().c_str());
    std::fflush(stdout);

    int received = 0;
    // The main thread waits here until SIGINT or SIGTERM arrives, then stops the service and exits
    // with 0.
    sigwait(&stop_signals, &received);
    service.stop();
    return 0;
}
