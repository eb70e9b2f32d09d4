#include "platform/http/http_client.hpp"

#include <atomic>
#include <string>

#include "platform/async/background.hpp"
#include "platform/http/http_transfer.hpp"
#include "platform/http/prepared_request.hpp"
#include "platform/http/root_certificates.hpp"

namespace orvan::http {

orvan::async::Task<std::expected<Response, Failure>> send(Request request) {
    auto prepared = prepare_request(std::move(request));
    if (!prepared) co_return std::unexpected(std::move(prepared.error()));
    // Named, not a temporary inside the co_await: g++ 12 mishandles
    // temporaries with non-trivial destructors there.
    std::string url = prepared->display_url;
    auto transfer = orvan::async::in_background(
        [request = std::move(*prepared)](const std::atomic<bool>& cancelled) {
            return perform_transfer(request, TransferOptions{.root_certificates = built_in_root_certificates()},
                                    cancelled);
        },
        [url = std::move(url)](const std::string& why) -> std::expected<Response, Failure> {
            // No thread to carry it: the request is never sent.
            return std::unexpected(
                Failure{Failure::Stage::Send, "error sending request for url (" + url + "): " + why});
        });
    co_return co_await transfer;
}

}  // namespace orvan::http
