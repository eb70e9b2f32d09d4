// orvan-local-service: the local service (the server in stateful mode),
// started by hand, by scripts/run.sh --demo or by its own tests.
//
//   ORVAN_LOCAL_SERVICE_PASSWORD=secret orvan-local-service --port 0 --email op@example.org --log /tmp/requests.log
//   orvan-local-service --email op@example.org --password secret --fail audit_list=http500 --fail gate_check=slow:3000
//
// Prints its base URL on the first line of standard output, then one line per
// request received; runs until SIGINT or SIGTERM, which end it whatever its
// standard output does (request_log.hpp).
#include <malloc.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "local_service/failure_switch.hpp"
#include "local_service/server.hpp"

namespace {

// A process's environment can be read by its owner only, its command line
// by every local user.
constexpr const char* kPasswordVariable = "ORVAN_LOCAL_SERVICE_PASSWORD";

constexpr std::string_view kUsage =
    "usage: orvan-local-service [--port N] --email E [--password P] [--log FILE] [--fail OPERATION=KIND]...\n"
    "  --port N      port on 127.0.0.1 (0, the default: a free port)\n"
    "  --email E     the account's e-mail address\n"
    "  --password P  the account's password; every local user can read a command line\n"
    "                (ps), so outside tests give it in ORVAN_LOCAL_SERVICE_PASSWORD instead,\n"
    "                as scripts/run.sh --demo does\n"
    "  --log FILE    also append each request, with its body (secrets redacted), to FILE\n"
    "  --fail OPERATION=KIND\n"
    "                make one operation (as the console names them: audit_list,\n"
    "                gate_check, auth_login, ...) fail, repeatable; KIND is\n"
    "                  http500   HTTP 500, the operation not run\n"
    "                  code[:N]  an envelope with code N (503 by default), not run\n"
    "                  null      run, and a success answered with data null\n"
    "                  slow:MS   run, and answered MS milliseconds late\n"
    "  --help        this text\n"
    "environment:\n"
    "  ORVAN_LOCAL_SERVICE_PASSWORD  the account's password when --password is not given\n"
    "                (a process's environment is readable by its user only)\n";

struct Options {
    std::uint16_t port = 0;
    std::string email;
    std::string password;
    std::optional<std::string> log;
    std::vector<orvan::local_service::FailureRule> failures;
};

struct HelpAsked {};

// The options, the help request, or the reason they were refused.
std::variant<Options, HelpAsked, std::string> parse(int argc, char** argv) {
    Options options;
    bool have_email = false;
    bool have_password = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help") return HelpAsked{};
        if (i + 1 >= argc) return std::string(flag) + " needs a value";
        const std::string_view value = argv[++i];
        if (flag == "--port") {
            unsigned port = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (error != std::errc() || end != value.data() + value.size() || port > 65535) {
                return "not a port: " + std::string(value);
            }
            options.port = static_cast<std::uint16_t>(port);
        } else if (flag == "--email") {
            options.email = value;
            have_email = true;
        } else if (flag == "--password") {
            options.password = value;
            have_password = true;
        } else if (flag == "--log") {
            options.log = std::string(value);
        } else if (flag == "--fail") {
            auto rule = orvan::local_service::parse_failure_rule(value);
            if (!rule) return rule.error();
            options.failures.push_back(std::move(*rule));
        } else {
            return "unknown option: " + std::string(flag);
        }
    }
    if (!have_password) {
        if (const char* password = std::getenv(kPasswordVariable)) {
            options.password = password;
            have_password = true;
        }
    }
    if (!have_email || !have_password) {
        return "--email and a password (" + std::string(kPasswordVariable) + " or --password) are required";
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = parse(argc, argv);
    if (std::holds_alternative<HelpAsked>(parsed)) {
        std::fputs(kUsage.data(), stdout);
        return 0;
    }
    if (const auto* refused = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "orvan-local-service: %s\n%s", refused->c_str(), kUsage.data());
        return 2;
    }
    const auto* options = &std::get<Options>(parsed);

    // A body's buffers (up to the body limit) are mapped apart and given back
    // when freed; glibc's moving threshold would keep them in the threads'
    // heaps after the connection ends.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);

    // Blocked before any thread starts (the request log's writer is one), so
    // that only sigwait() sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    orvan::local_service::Server service;
    service.keep_requests(false);  // nobody here reads them back
    const auto local = service.serve_local({.email = options->email, .password = options->password});
    for (const auto& rule : options->failures) {
        if (auto set = local->fail(rule.operation, rule.failure); !set) {
            std::fprintf(stderr, "orvan-local-service: %s\n%s", set.error().c_str(), kUsage.data());
            return 2;
        }
    }
    if (auto error = service.set_request_log({.standard_output = true, .file = options->log})) {
        std::fprintf(stderr, "orvan-local-service: %s\n", error->c_str());
        return 1;
    }
    if (auto started = service.start(options->port); !started) {
        std::fprintf(stderr, "orvan-local-service: %s\n", started.error().c_str());
        return 1;
    }
    // Through the log's writer, never straight to standard output: a
    // terminal paused already must not keep this thread from sigwait().
    service.log_note(service.base_url());

    int received = 0;
    sigwait(&stop_signals, &received);
    service.stop();
    return 0;
}
