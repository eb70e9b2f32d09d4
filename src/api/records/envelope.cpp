/*
 * Reads the response envelope straight from text with the record reader. The three public readers
 * differ only in the Data type they pass to read_wrap.
 */
#include "api/records/envelope.hpp"

#include "api/json/json_reader.hpp"
#include "api/records/record_reading.hpp"
#include "api/records/site_record_fields.hpp"

namespace orvan::api {

// The envelope is read like any record: code and message are required, and data is optional, so it
// is none when missing or null.
template <class Data> struct RecordFields<WrapOf<Data>> {
    static constexpr std::string_view name = "Wrap";
    static constexpr auto fields = std::tuple{
        required("code", &WrapOf<Data>::code),
        required("message", &WrapOf<Data>::message),
        optional("data", &WrapOf<Data>::data),
    };
};

namespace {

// Fails if the record reader fails or if text remains after the object; in either case the
// reader's error becomes the result.
template <class Data> std::expected<WrapOf<Data>, std::string> read_wrap(std::string_view text) {
    TextReader reader(text);
    WrapOf<Data> wrap;
    if (!RecordReader<WrapOf<Data>>::read(reader, wrap) || !reader.expect_end()) {
        return std::unexpected(reader.take_error());
    }
    return wrap;
}

}  // namespace

std::expected<DocumentWrap, std::string> read_document_envelope(std::string_view text) {
    return read_wrap<json::Document>(text);
}

std::expected<Wrap, std::string> read_envelope(std::string_view text) { return read_wrap<json::Value>(text); }

std::expected<PageWrap, std::string> read_page_envelope(std::string_view text) { return read_wrap<SitePage>(text); }

}  // namespace orvan::api
