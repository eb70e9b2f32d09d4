// Percent-encoding for URL parts: the encode sets of the URL standard. The
// decoder is text::percent_decode.
//
//   percent_encode_append(out, "a b<", EncodeSet::Query);   // appends "a%20b%3C"
#pragma once

#include <string>
#include <string_view>

namespace orvan::http {

// Each set holds the one before it in this list, plus a few characters; every
// byte from 0x7F up (so every non-ASCII character's UTF-8 bytes) is in all of them.
enum class EncodeSet {
    C0Control,     // bytes 0x00-0x1F
    Fragment,      // + space " < > `
    Query,         // C0Control + space " # < >
    SpecialQuery,  // Query + '
    Path,          // Query + ? ` { }
    Userinfo,      // Path + / : ; = @ [ \ ] ^ |
};

// Appends `bytes` to `out`, writing each byte of the set as "%XX" (upper-case hex).
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set);

}  // namespace orvan::http
