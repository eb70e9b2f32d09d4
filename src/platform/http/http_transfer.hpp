// One prepared request carried out with libcurl on the calling thread: one
// easy handle, one connection, nothing kept afterwards.
//
// Blocks until the response has been read, the transfer failed, or
// `cancelled` became true (then the connection is closed within about 50 ms
// and the result is meaningless). send() runs this on a worker thread.
#pragma once

#include <atomic>
#include <expected>
#include <string_view>

#include "platform/http/http_client.hpp"
#include "platform/http/prepared_request.hpp"

namespace orvan::http {

struct TransferOptions {
    // PEM bundle of the root authorities that servers (and HTTPS proxies) are verified against.
    std::string_view root_certificates;
};

[[nodiscard]] std::expected<Response, Failure> perform_transfer(const PreparedRequest& request,
                                                                const TransferOptions& options,
                                                                const std::atomic<bool>& cancelled);

}  // namespace orvan::http
