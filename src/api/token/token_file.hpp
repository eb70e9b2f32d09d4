// The saved sign-in token: ".orvan_token" in the current working directory,
// sealed with the user's key (api/token_protection.hpp). A file holding the
// plain token text is read as well. Nothing here reports a failure: a token
// that cannot be read is no token, one that cannot be written or deleted is
// left as it is.
//
//   std::optional<std::string> token = load_token();   // at start-up
//   save_token(token_from_sign_in);                    // after sign-in
//   clear_token();                                     // at sign-out
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvan::api {

inline constexpr std::string_view kTokenFileName = ".orvan_token";

// Path of the token file: the working directory (or "." when it cannot be
// had) followed by the file name. Worked out anew at each call.
[[nodiscard]] std::string token_file_path();

// The token with White_Space removed at both ends; none when the file is
// missing or unreadable, is a symbolic link or anything but a regular file,
// holds more than 64 KB, sealed content cannot be opened, the text is not
// UTF-8, or nothing but white space is left. It never blocks on the file.
[[nodiscard]] std::optional<std::string> load_token();

// Seals the token, unchanged, and replaces the file's whole content (mode 0600).
void save_token(std::string_view token);

// Deletes the file; a missing file is fine.
void clear_token();

}  // namespace orvan::api
