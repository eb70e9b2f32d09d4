// A test fixture for the domains of the local service: a freshly seeded
// service, signed in, reached over a plain socket, each answer's envelope
// parsed.
//
//   TEST_F(LocalClient, Something) {
//       const auto response = call("POST", "/api/devices", R"({"name":"pc","platform":"linux"})");
//       EXPECT_EQ(response.envelope["code"], 0);
//       EXPECT_EQ(get("/api/devices")["devices"].size(), 4u);
//   }
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "local_service/server.hpp"
#include "raw_client.hpp"

namespace orvan::local_service {

struct LocalResponse {
    int status = 0;
    nlohmann::json envelope;  // null when the body is no JSON
    std::string body;
};

// One operation's effect: called on a freshly seeded service, it answers 200
// with code 0 and "ok", and `check` reads its data and what it changed.
template <class Fixture> struct ChangeCase {
    const char* name;
    std::string method;
    std::string target;
    std::string body;
    std::function<void(Fixture&, const nlohmann::json& data)> check;
};

// A call the service refuses as a real one would: code and message, no data.
struct RefusalCase {
    const char* method;
    const char* target;
    const char* body;
    int code;
    const char* message;
};

// An operation as a table of every operation of a domain lists it.
struct ListedOperation {
    const char* name;
    const char* method;
    const char* target;
    const char* body;
};

// Public: tables of checks are lambdas that call it.
class LocalClient : public ::testing::Test {
public:
    static inline const Account kAccount{.email = "op@example.org", .password = "pw 1"};

    void SetUp() override {
        ASSERT_TRUE(service.start());
        restart();
    }

    // A freshly seeded service, signed in.
    void restart() {
        local = service.serve_local(kAccount);
        const auto login = send("POST", "/api/auth/login", R"({"email":"op@example.org","password":"pw 1"})", "");
        ASSERT_EQ(login.envelope["code"], 0) << login.envelope;
        token = login.envelope["data"]["token"];
    }

    // `authorization`: the header's value, or none for no header at all.
    LocalResponse send(std::string_view method, std::string_view target, std::string_view body,
                       std::optional<std::string> authorization) {
        std::string request = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (authorization) request += "Authorization: " + *authorization + "\r\n";
        if (!body.empty()) request += "Content-Type: application/json\r\n";
        request += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        request += body;
        Socket client(service.port());
        client.send(request);
        const std::string response = client.read_to_close();
        LocalResponse out;
        if (response.starts_with("HTTP/1.1 ")) out.status = std::stoi(response.substr(9, 3));
        out.body = body_of(response);
        out.envelope = nlohmann::json::parse(out.body, nullptr, /*allow_exceptions=*/false);
        if (out.envelope.is_discarded()) out.envelope = nullptr;
        return out;
    }
    LocalResponse call(std::string_view method, std::string_view target, std::string_view body = "") {
        return send(method, target, body, "Bearer " + token);
    }
    // The `data` of a successful GET.
    nlohmann::json get(std::string_view target) {
        const auto response = call("GET", target);
        EXPECT_EQ(response.envelope["code"], 0) << target << ": " << response.envelope;
        return response.envelope["data"];
    }

    template <class Fixture, std::size_t N> void run_change_cases(const ChangeCase<Fixture> (&cases)[N]) {
        for (const ChangeCase<Fixture>& c : cases) {
            SCOPED_TRACE(c.name);
            restart();
            const auto response = call(c.method, c.target, c.body);
            EXPECT_EQ(response.status, 200);
            ASSERT_EQ(response.envelope["code"], 0) << response.envelope;
            EXPECT_EQ(response.envelope["message"], "ok");
            c.check(static_cast<Fixture&>(*this), response.envelope["data"]);
        }
    }

    void expect_refused(const RefusalCase& c) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.body);
        const auto response = call(c.method, c.target, c.body);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.envelope["code"], c.code);
        EXPECT_EQ(response.envelope["message"], c.message);
        EXPECT_FALSE(response.envelope.contains("data"));
    }

    // Refused without a token and with one never issued, failing as the
    // failure switch says, then answered once the switch is cleared (so the
    // calls of a table build on each other in its order).
    void expect_guarded(const ListedOperation& operation) {
        SCOPED_TRACE(operation.name);
        const auto unsigned_in = send(operation.method, operation.target, operation.body, std::nullopt);
        EXPECT_EQ(unsigned_in.envelope, nlohmann::json::parse(R"({"code":401,"message":"unauthorized"})"));
        EXPECT_EQ(send(operation.method, operation.target, operation.body, "Bearer not-issued").envelope["code"], 401);

        ASSERT_TRUE(local->fail(operation.name, Failure::service_code(418)));
        const auto failed = call(operation.method, operation.target, operation.body);
        EXPECT_EQ(failed.envelope["code"], 418);
        EXPECT_EQ(failed.envelope["message"], std::string("injected failure: ") + operation.name);
        local->clear_failures();

        EXPECT_EQ(call(operation.method, operation.target, operation.body).envelope["code"], 0);
    }

    Server service;
    std::shared_ptr<LocalService> local;
    std::string token;
};

}  // namespace orvan::local_service
