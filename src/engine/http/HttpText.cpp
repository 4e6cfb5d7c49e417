/*
 * Text rules and encodings behind the HTTP requests: checks for URLs and header parts, form and
 * multipart bodies, and the MD5 text used to verify downloads. The functions keep no state between
 * calls and work byte by byte, so UTF-8 input needs no decoding. A multipart body takes two steps:
 * NewBoundary makes a separator, and EncodeMultipart refuses it if a section's data contains it.
 */
#include "engine/http/HttpText.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <random>

namespace horde::engine::http {

namespace {

// Only text is lowered, so prefix must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The length of "http://" or "https://" at the start, or 0.
size_t SchemeLength(std::string_view url) {
    if (StartsWithNoCase(url, "http://")) return 7;
    if (StartsWithNoCase(url, "https://")) return 8;
    return 0;
}

// Bytes from 0x80 up are not counted as control characters, so UTF-8 text passes the checks built
// on this.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsTokenChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
        case '-': case '.': case '^': case '_': case '`': case '|': case '~': return true;
        default: return false;
    }
}

// These texts are written into part headers: a quote would end a quoted parameter early, and a CR
// or LF would start a new header line.
bool IsSafeParameter(std::string_view text) {
    for (unsigned char c : text)
        if (IsControl(c) || c == '"') return false;
    return true;
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool IsHttpUrl(std::string_view url) {
    size_t scheme = SchemeLength(url);
    if (scheme == 0) return false;
    for (unsigned char c : url)
        if (IsControl(c) || c == ' ') return false;
    std::string_view rest = url.substr(scheme);
    // With no path, query or fragment this is npos, and substr then takes the whole rest as the
    // authority.
    size_t hostEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, hostEnd);
    // What counts is the host after any user information: "user@/x" leaves an empty host and
    // ":80/x" starts with the port, so both are refused.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return !authority.empty() && authority.front() != ':';
}

std::string RedactUrl(std::string_view url) {
    std::string_view cut = url.substr(0, url.find_first_of("?#"));
    size_t scheme = cut.find("://");
    if (scheme == std::string_view::npos) return std::string(cut);
    size_t authorityStart = scheme + 3;
    // Bounding the authority at the first slash keeps an '@' in the path from being taken for user
    // information.
    size_t authorityEnd = cut.find('/', authorityStart);
    std::string_view authority = cut.substr(authorityStart, authorityEnd == std::string_view::npos
                                                                ? std::string_view::npos
                                                                : authorityEnd - authorityStart);
    size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(cut);
    std::string out(cut.substr(0, authorityStart));
    out.append(cut.substr(authorityStart + at + 1));
    return out;
}

bool IsValidHeaderName(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!IsTokenChar(c)) return false;
    return true;
}

bool IsValidHeaderValue(std::string_view value) {
    for (unsigned char c : value)
        if (IsControl(c) && c != '\t') return false;
    return true;
}

std::string PercentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7F. A space (0x20) becomes
    // "%20", not '+', and the two UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string EncodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Every field adds at least '=', so out is empty only before the first one, even when
        // names and values are empty.
        if (!out.empty()) out.push_back('&');
        out += PercentEncode(name);
        out.push_back('=');
        out += PercentEncode(value);
    }
    return out;
}

std::string NewBoundary() {
    std::random_device rd;
    std::string out = "----horde-form-";
    for (int i = 0; i < 4; ++i) {
        uint32_t v = rd();
        // Each draw supplies eight digits, lowest four bits first, so four draws give 32 hex
        // digits after the prefix.
        for (int j = 0; j < 8; ++j, v >>= 4) out.push_back("0123456789abcdef"[v & 0xF]);
    }
    return out;
}

// Builds into a local string, so out is untouched when a section is refused.
bool EncodeMultipart(const std::vector<MultipartSection>& sections, std::string_view boundary, std::string& out) {
    if (boundary.empty()) return false;
    std::string body;
    const std::string delimiter = "--" + std::string(boundary);
    for (const auto& s : sections) {
        if (s.name.empty() || !IsSafeParameter(s.name) || !IsSafeParameter(s.fileName) ||
            !IsSafeParameter(s.contentType))
            return false;
        // Data holding the delimiter would be read as the end of its part.
        if (s.data.find(delimiter) != std::string::npos) return false;
        body += delimiter;
        body += "\r\nContent-Disposition: form-data; name=\"" + s.name + "\"";
        if (!s.fileName.empty()) body += "; filename=\"" + s.fileName + "\"";
        body += "\r\n";
        std::string type = s.contentType;
        // A part with a file name gets a default type; a plain field without a type is sent with
        // no Content-Type line.
        if (type.empty() && !s.fileName.empty()) type = "application/octet-stream";
        if (!type.empty()) body += "Content-Type: " + type + "\r\n";
        // The blank line separates the part's headers from its data and is needed even when there
        // is no Content-Type.
        body += "\r\n";
        body += s.data;
        body += "\r\n";
    }
    // The closing delimiter with its trailing "--" is written even for an empty section list.
    body += delimiter;
    body += "--\r\n";
    out = std::move(body);
    return true;
}

std::string Md5Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    std::string out;
    // length is the real digest size, 16 bytes for MD5, while the array is sized for the largest
    // digest. Each byte gives two digits, high half first: 0xAB becomes "ab".
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back("0123456789abcdef"[digest[i] >> 4]);
        out.push_back("0123456789abcdef"[digest[i] & 0xF]);
    }
    return out;
}

}  // namespace horde::engine::http
