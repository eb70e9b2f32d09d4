# Writes a C++ source holding the PEM bundle INPUT as a byte array, so the
# root authorities that verify servers are part of the binary.
#   cmake -DINPUT=<bundle.crt> -DOUTPUT=<file.cpp> -P embed_root_certificates.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  message(FATAL_ERROR "The root certificate bundle ${INPUT} is empty")
endif()
# Sixteen bytes a line.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time; do not edit.
#include \"platform/http/root_certificates.hpp\"

namespace orvan::http {

namespace {
constexpr unsigned char kBundle[${size}] = {
${bytes}
};
}  // namespace

std::string_view built_in_root_certificates() {
    return {reinterpret_cast<const char*>(kBundle), sizeof kBundle};
}

}  // namespace orvan::http
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
