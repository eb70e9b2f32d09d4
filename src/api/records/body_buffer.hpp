// A request body's JSON text in a fresh buffer, ready to send. The buffer
// starts at 128 bytes, enough for most bodies without growing.
//
//   std::string text = write_body(LoginRequest{.email = e, .password = p});
//   std::string empty = write_body(json::Value{json::Object{}});   // {}
//
// Works for every type with a write_json(std::string&, const T&) writer: the
// request bodies, the site records, a list of NavItem and a JSON value.
#pragma once

#include <cstddef>
#include <string>

#include "api/json/json_writer.hpp"
#include "api/records/request_bodies.hpp"
#include "api/records/site_writers.hpp"

namespace orvan::api {

inline constexpr std::size_t kBodyBufferCapacity = 128;

template <class Body>
[[nodiscard]] std::string write_body(const Body& body) {
    std::string buffer;
    buffer.reserve(kBodyBufferCapacity);
    write_json(buffer, body);
    return buffer;
}

}  // namespace orvan::api
