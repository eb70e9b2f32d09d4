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

#include <optional>
#include <string>
#include <string_view>

#include "fake_service/fake_service.hpp"
#include "fake_service/raw_client.hpp"

namespace orvan::fake_service {

struct LocalResponse {
    int status = 0;
    nlohmann::json envelope;  // null when the body is no JSON
    std::string body;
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

    FakeService service;
    std::shared_ptr<LocalService> local;
    std::string token;
};

}  // namespace orvan::fake_service
