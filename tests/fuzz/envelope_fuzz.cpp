// libFuzzer target over both envelope readers (and the record conversions of
// what read_envelope returns). The first byte picks the
// reader (even: read_envelope, odd: read_page_envelope); the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/reader_properties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string broken = (data[0] % 2 == 0) ? orvan::api::fuzzing::check_envelope_reader(text)
                                                  : orvan::api::fuzzing::check_page_reader(text);
    if (!broken.empty()) {
        std::fprintf(stderr, "property violated: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
