// Writes text as a JSON string literal: the parsed literal holds the same
// characters as the text. The one escaper for the JSON writer and the web
// view's messages.
//
//   std::string out;
//   append_json_string(out, "say \"hi\"\n");   // out == R"("say \"hi\"\n")"
//   append_json_string(script, text, JsonStringMode::Script);
#pragma once

#include <string>
#include <string_view>

namespace orvan::text {

enum class JsonStringMode {
    // JSON text: the quote, the backslash and U+0000-U+001F escaped (\b \t \n
    // \f \r by letter, the rest as \u00xx); every other byte, the solidus, DEL,
    // non-ASCII and invalid UTF-8 included, copied as it is.
    Json,
    // Also a JavaScript string literal, for text that goes into a script: as
    // Json, and DEL, U+2028 and U+2029 (line ends in older script engines)
    // escaped as \u, and each malformed UTF-8 sequence (per maximal subpart)
    // written as \ufffd, so that bad bytes cannot break the script.
    Script,
    // As Script, and every other non-ASCII character as \u escapes too (a
    // pair of them above U+FFFF): the literal is pure ASCII, which WebKit
    // takes as a script as it is, where one non-ASCII byte makes it convert
    // the whole script to UTF-16 first.
    Ascii,
};

// Appends the quoted literal for `text` to `out`.
void append_json_string(std::string& out, std::string_view text, JsonStringMode mode = JsonStringMode::Json);

}  // namespace orvan::text
