#pragma once
// Text helpers of the HTTP client: which URLs it accepts, how URLs appear in logs, and the
// encodings of request bodies.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace horde::engine::http {

// An absolute http:// or https:// URL (scheme in any case) with a host, and no space or control
// character anywhere (so nothing can be smuggled into a request line).
bool IsHttpUrl(std::string_view url);

// The URL as it may appear in a log: without user name and password, query string or fragment,
// which often carry tokens.
std::string RedactUrl(std::string_view url);

// A header name is an HTTP token; a value holds no CR, LF or other control character except tab.
// Either one breaking these rules could start a header (or a request) of its own.
bool IsValidHeaderName(std::string_view name);
bool IsValidHeaderValue(std::string_view value);

// RFC 3986 percent-encoding: letters, digits and "-._~" stay, every other byte becomes %XX.
std::string PercentEncode(std::string_view text);

using FormFields = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded: "name=value" pairs, each side percent-encoded, joined by '&'.
std::string EncodeForm(const FormFields& fields);

// One part of a multipart/form-data body: a plain field when fileName is empty, else a file.
struct MultipartSection {
    std::string name;
    std::string data;
    std::string fileName;
    std::string contentType;  // empty: none for a field, application/octet-stream for a file
};

// A fresh boundary: 32 random hexadecimal digits after a fixed prefix.
std::string NewBoundary();

// The body of a multipart/form-data request with `boundary`. False (and `out` untouched) when a
// name, file name or content type holds a quote, CR, LF or other control character, or the
// boundary occurs inside a part.
bool EncodeMultipart(const std::vector<MultipartSection>& sections, std::string_view boundary, std::string& out);

// Lower-case hexadecimal MD5 of the bytes.
std::string Md5Hex(std::string_view bytes);

}  // namespace horde::engine::http
