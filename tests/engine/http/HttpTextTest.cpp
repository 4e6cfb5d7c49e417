/*
 * Pins down the text rules of the HTTP layer: which URLs are accepted, how much of one may be
 * logged, which header names and values pass, and how form and multipart bodies are laid out. The
 * tests call free functions and compare their results with literal text, so a change of a single
 * output byte shows up here. No server or socket is involved, and the tests share no state.
 */
#include "engine/http/HttpText.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace horde::engine::http;

TEST(HttpText, AcceptsOnlyAbsoluteHttpUrls) {
    struct Case {
        const char* url;
        bool ok;
    };
    for (auto [url, ok] : std::initializer_list<Case>{
             {"http://127.0.0.1:8080/a?b=c", true},
             {"HTTPS://example.com", true},
             {"https://user:pw@example.com/x", true},
             {"ftp://example.com/file", false},
             {"file:///etc/passwd", false},
             {"example.com/path", false},
             {"http://", false},
             {"http:///path", false},
             {"http://:80/", false},
             {"http://example.com/a b", false},
             {"http://example.com/\r\nHost: evil", false},
             {"http://example.com/\x7f", false},
         }) {
        EXPECT_EQ(IsHttpUrl(url), ok) << url;
    }
}

TEST(HttpText, RedactsCredentialsQueryAndFragment) {
    struct Case {
        const char* url;
        const char* logged;
    };
    for (auto [url, logged] : std::initializer_list<Case>{
             {"https://example.com/login?token=secret", "https://example.com/login"},
             {"https://user:pw@example.com/a/b?x#frag", "https://example.com/a/b"},
             {"http://example.com/page#part", "http://example.com/page"},
             {"http://example.com", "http://example.com"},
             {"http://example.com?token=1", "http://example.com"},
             {"http://a@b@example.com/p", "http://example.com/p"},
             {"not a url?x", "not a url"},
         }) {
        EXPECT_EQ(RedactUrl(url), logged) << url;
    }
}

TEST(HttpText, HeaderNamesAreTokensAndValuesHoldNoLineBreaks) {
    EXPECT_TRUE(IsValidHeaderName("X-Game-Token"));
    EXPECT_FALSE(IsValidHeaderName(""));
    EXPECT_FALSE(IsValidHeaderName("Bad Name"));
    EXPECT_FALSE(IsValidHeaderName("X-A:b"));
    EXPECT_FALSE(IsValidHeaderName("X-A\r\nHost"));
    EXPECT_TRUE(IsValidHeaderValue("text/plain; charset=utf-8"));
    EXPECT_TRUE(IsValidHeaderValue("a\tb"));
    EXPECT_TRUE(IsValidHeaderValue(""));
    EXPECT_FALSE(IsValidHeaderValue("a\r\nSet-Cookie: x"));
    EXPECT_FALSE(IsValidHeaderValue("a\nb"));
    EXPECT_FALSE(IsValidHeaderValue("a\rb"));
    // The explicit length 3 keeps the NUL inside the string; built from the bare literal it would
    // be "a", a valid value.
    EXPECT_FALSE(IsValidHeaderValue(std::string("a\0b", 3)));
}

TEST(HttpText, FormFieldsArePercentEncoded) {
    EXPECT_EQ(PercentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(PercentEncode("a b&c=d+e/%"), "a%20b%26c%3Dd%2Be%2F%25");
    // Multi-byte text is encoded byte by byte: one three-byte UTF-8 character gives three escapes.
    EXPECT_EQ(PercentEncode("\xE4\xBD\xA0"), "%E4%BD%A0");
    EXPECT_EQ(EncodeForm({{"uid", "42"}, {"name", "a&b=c"}, {"", "x"}}), "uid=42&name=a%26b%3Dc&=x");
    EXPECT_EQ(EncodeForm({}), "");
}

TEST(HttpText, MultipartRefusesPartsThatCouldBreakTheirHeaders) {
    std::string body;
    // A part with a file name but an empty type gets application/octet-stream, while a plain field
    // gets no Content-Type line.
    ASSERT_TRUE(EncodeMultipart({{"field", "value"}, {"file", "BYTES", "a.bin", ""}}, "BOUND", body));
    EXPECT_EQ(body,
              "--BOUND\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nvalue\r\n"
              "--BOUND\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\nBYTES\r\n--BOUND--\r\n");

    // Shared by the six refusals below, so the last check proves that none of them wrote to the
    // output before failing.
    std::string untouched = "before";
    EXPECT_FALSE(EncodeMultipart({{"na\"me", "v"}}, "BOUND", untouched));
    EXPECT_FALSE(EncodeMultipart({{"name\r\nX-Evil: 1", "v"}}, "BOUND", untouched));
    EXPECT_FALSE(EncodeMultipart({{"f", "v", "a\nb.txt", ""}}, "BOUND", untouched));
    EXPECT_FALSE(EncodeMultipart({{"f", "v", "", "text/plain\r\nX: y"}}, "BOUND", untouched));
    EXPECT_FALSE(EncodeMultipart({{"", "v"}}, "BOUND", untouched));
    // The delimiter is refused even in the middle of a value, where no line starts.
    EXPECT_FALSE(EncodeMultipart({{"f", "x--BOUNDy"}}, "BOUND", untouched));
    EXPECT_EQ(untouched, "before");
}

TEST(HttpText, Md5OfKnownTexts) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}
