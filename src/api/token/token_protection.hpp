// Per-user protection of the saved sign-in token, so that the token file is
// of no use to anyone who copies it without the user's key.
//
// The token is sealed with AES-256-GCM under a random 256-bit key kept in
// <config>/orvan-console/token.key (mode 0600, folder mode 0700), where
// <config> is $XDG_CONFIG_HOME, or $HOME/.config when that is unset, empty
// or relative. The key is made on the first protect_token(). A key file that
// is not the user's own or whose mode is not exactly 0600 is not trusted:
// content sealed with it does not open, and protect_token() replaces it.
//
// Sealed content: a marker (starting with 0xFF, which no UTF-8 text starts
// with), a 96-bit random nonce, the ciphertext and the 16-byte tag.
//
//   auto sealed = protect_token(token);               // for the file
//   if (is_protected_content(bytes)) token = unprotect_token(bytes);
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvan::api {

// Whether `content` carries the marker of sealed content. Plain token text never does.
[[nodiscard]] bool is_protected_content(std::string_view content);

// Seals `token` with the user's key, creating the key if there is none yet.
// The error text names what failed; it never contains the token.
[[nodiscard]] std::expected<std::string, std::string> protect_token(std::string_view token);

// The token inside sealed content; none when it is not sealed content, the key
// is missing or unusable, or the content was not sealed with this key or was
// altered or cut short.
[[nodiscard]] std::optional<std::string> unprotect_token(std::string_view content);

}  // namespace orvan::api
