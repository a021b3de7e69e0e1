// Payload scrubbers, the ClientHello server-name reader and the shared text functions, with the hostile
// payload tables (DNS pointers and label lengths, TLS lengths, HTTP line ends).
#include "pcap/editing/scrub.hpp"

#include <gtest/gtest.h>

#include "kernel_test_frames.hpp"
#include "pcap/editing/scrub_text.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {
namespace scrub_test {

using namespace kerneltest;

// The TCP payload of an Ethernet/IPv4 frame made by eth4_tcp starts here.
constexpr std::size_t kTcpPayload = 14 + 20 + 20;
// The same for eth4_udp, whose UDP header has 8 bytes: 42. Neither constant fits IPv6 frames,
// whose header is 20 bytes longer.
constexpr std::size_t kUdpPayload = 14 + 20 + 8;

// Puts the payload into a TCP frame to port 80, scrubs it and returns the payload from the same
// place and with the same length. Each call also checks that the checksums were repaired and that
// the changed flag agrees with the byte count, so the tests below need only compare text.
std::string scrubbed_http(const std::string& payload, PacketRewriteOutcome* out = nullptr) {
  Bytes frame = eth4_tcp("10.0.0.1", "10.0.0.2", 40000, 80, bytes_of(payload));
  auto outcome = scrub_http_secrets_in_packet(1, 1, frame);
  expect_checksums_valid(1, frame);
  EXPECT_EQ(outcome.changed, outcome.bytes_changed > 0);
  if (out) *out = outcome;
  return text_of(frame, kTcpPayload, payload.size());
}

// Replacements are cut or padded to the length of the value they cover, so these lengths decide
// the expected texts in the scrub tests below.
TEST(ScrubTexts, PlaceholderLengthsAndForms) {
  EXPECT_EQ(kPlaceholderHost.size(), 16u);
  EXPECT_TRUE(kPlaceholderHost.ends_with(".invalid"));
  EXPECT_EQ(kPlaceholderUrl, "https://" + std::string(kPlaceholderHost) + "/");
  EXPECT_EQ(kPlaceholderUrl.size(), 25u);
  EXPECT_EQ(kTlsPlaceholderHost.size(), 20u);
  EXPECT_TRUE(kTlsPlaceholderHost.ends_with(".invalid"));
  EXPECT_EQ(kEmailPlaceholder.size(), 16u);
  EXPECT_NE(kEmailPlaceholder.find('@'), std::string_view::npos);
  const auto& table = token_prefix_table();
  // One length per row of the prefix table, in table order; a row added to the table needs an
  // entry here too, since the loop runs to the table's size.
  const std::size_t lengths[] = {7, 8, 8, 8, 4, 4, 4, 3};
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].prefix.size(), lengths[i]) << i;
  EXPECT_EQ(table[1].prefix, net::payment_live_secret_key_prefix());
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_TRUE(std::all_of(table[i].prefix.begin(), table[i].prefix.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }));
    EXPECT_EQ(table[i].prefix.back(), '_');
  }
  EXPECT_TRUE(std::all_of(table[6].prefix.begin(), table[6].prefix.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
}

TEST(ScrubTexts, SharedFunctions) {
  const Bytes label = {'a', 'Z', '9', '-', '_', '.', 0xff};
  // A dot is not allowed inside a single label, so it becomes the three-byte replacement character
  // just as the invalid byte 0xff does.
  EXPECT_EQ(sanitize_dns_label(label), "aZ9-_\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(printable_or_dot(Bytes{'a', ' ', '~', 0x7f, 0x0a}), "a ~..");
  // The limit counts characters, not bytes: two characters are three bytes here, and the accented
  // letter is not split.
  EXPECT_EQ(text::truncate_chars("h\xC3\xA9llo", 2), "h\xC3\xA9");
  // The form feed is stripped but the vertical tab stays.
  EXPECT_EQ(strip_whitespace("de ad\tbe\r\nef\f\v"), "deadbeef\v");
  EXPECT_TRUE(payload_eq_ignore_case(bytes_of("AbC"), bytes_of("aBc")));
  EXPECT_FALSE(payload_eq_ignore_case(bytes_of("ab"), bytes_of("abc")));
  // "[" (0x5B) and "{" (0x7B) differ only in the bit that separates upper from lower case, so
  // folding has to be limited to letters.
  EXPECT_FALSE(secret_eq_ignore_case(bytes_of("[b"), bytes_of("{b")));
}

TEST(HttpScrub, HeaderTable) {
  const std::string request =
      "GET / HTTP/1.1\r\nAuthorization: Bearer abcdef\r\nHost:example.com\r\n"
      "HOST:  example.org\r\nX-Api-Key : secretvalue\r\nCookie: abc\r\n\r\nbody";
  PacketRewriteOutcome outcome;
  const std::string out = scrubbed_http(request, &outcome);
  // The whole value goes, including the word Bearer: its 13 bytes become the 8 of REDACTED and 5
  // of padding.
  EXPECT_NE(out.find("Authorization: REDACTEDxxxxx\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Host:redacted.in\r\n"), std::string::npos) << out;  // 11-byte value, placeholder cut
  // Header names match in any case, and the blanks between colon and value are left alone.
  EXPECT_NE(out.find("HOST:  redacted.in\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("X-Api-Key : secretvalue"), std::string::npos) << out;  // blank before the colon
  EXPECT_NE(out.find("Cookie: red\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.size(), request.size());

  const std::string response =
      "HTTP/1.1 200 OK\r\nSet-Cookie: 123456789012\r\nReferer: https://a.example/very/long/path\r\n\r\n";
  const std::string r = scrubbed_http(response);
  // The 12-byte value takes the 10 bytes of the cookie placeholder plus two of padding; the
  // three-byte cookie in the request got only its first three letters.
  EXPECT_NE(r.find("Set-Cookie: redacted=0xx\r\n"), std::string::npos) << r;
  // The value has 32 bytes, so the 25-byte placeholder URL is followed by 7 of padding.
  EXPECT_NE(r.find("Referer: https://redacted.invalid/xxxxxxx\r\n"), std::string::npos) << r;
}

TEST(HttpScrub, TokensAndEmails) {
  const std::string token4 = "token: Bearer abcd and Bearer abc;";
  // A bearer token needs at least four characters: "abcd" is replaced, "abc" is left.
  EXPECT_EQ(scrubbed_http(token4), "token: Bearer REDA and Bearer abc;");
  std::string jwt = net::json_web_token_prefix() + "hbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig";
  const std::string body = "{\"id_token\":\"" + jwt + "\"}";
  const std::string out = scrubbed_http(body);
  // Tokens in a body are padded with a capital X, unlike header values and emails, which use a
  // small one. The prefix itself is overwritten too.
  EXPECT_EQ(out, "{\"id_token\":\"REDACTED" + std::string(jwt.size() - 8, 'X') + "\"}");
  const std::string key = net::payment_live_secret_key_prefix() + "0b7d31e94fa2";
  EXPECT_EQ(scrubbed_http("k=" + key + ";"), "k=REDACTED" + std::string(key.size() - 8, 'X') + ";");
  // The address has 23 bytes, and the placeholder fills 16 of them.
  EXPECT_EQ(scrubbed_http("mail alice.smith@example.com now"), "mail redact@x.invalidxxxxxxx now");
  EXPECT_EQ(scrubbed_http("a@b. and x@nodot"), "a@b. and x@nodot");  // domain too short, no dot
  EXPECT_EQ(scrubbed_http("a@b.c"), "redac");
  // Prefixes in any case, several candidates before and after a match, a token that is itself a prefix.
  const std::pair<std::string, std::string> walks[] = {
      {"x BEARER 1234567 bearer zz bEaReR abcdef Bearer", "x BEARER REDACTE bearer zz bEaReR REDACT Bearer"},
      {"bBbB bearer bearer abcd BEARER", "bBbB bearer REDACT abcd BEARER"},
      {"a@b c@d.ee f@gg.hh @x.yy q@@r.st", "a@b redact redact@ @x.yy q@@r.st"},
      {"Aa@b.cc", "redact@"},
  };
  // In the second row the first "bearer" takes the next one as its token, so "abcd" no longer
  // follows a prefix and stays. In the third row "a@b" has no dot, "@x.yy" has nothing before the
  // sign and "q@@r.st" has two signs, so only the two complete addresses change, cut to 6 and 7
  // bytes.
  for (const auto& [payload, scrubbed] : walks) EXPECT_EQ(scrubbed_http(payload), scrubbed) << payload;
}

TEST(HttpScrub, HostilePayloadsKeepLengthAndBounds) {
  const std::string big_line =
      "GET / HTTP/1.1\r\nCookie: " + std::string(65000, 'c');  // a 64 KiB line within one IPv4 packet
  const std::string cases[] = {
      "GET ",
      "GET / HTTP/1.1 Authorization: x",  // no line end at all
      "\n\nHost: example.com\r\n",        // "\n\n" at position 0, no request line either
      "GET /\n\nHost: example.com\n",     // header block ends before the Host line
      "POST / HTTP/1.1\r\n\r\nBearer ",   // "Bearer " at the very end
      "@abc.de",
      "ab@",
      "x@y.zz@",
      big_line,
  };
  for (const std::string& c : cases) {
    Bytes frame = eth4_tcp("10.0.0.1", "10.0.0.2", 40000, 80, bytes_of(c));
    const Bytes before = frame;
    const auto o = scrub_http_secrets_in_packet(1, 1, frame);
    ASSERT_EQ(frame.size(), before.size());
    // The TCP checksum starts 16 bytes into the TCP header, at offset 50 of the frame, which is 4
    // before the payload. Everything ahead of it, including the IPv4 header, must be untouched.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + kTcpPayload - 4, frame.begin()));
    EXPECT_TRUE(o.warnings.empty());
    EXPECT_EQ(o.changed, o.bytes_changed > 0);
  }
  EXPECT_EQ(scrubbed_http("GET /\n\nHost: example.com\n"), "GET /\n\nHost: example.com\n");
  // Without a line end the whole payload is the request line, so the word Authorization in it is
  // not a header.
  EXPECT_EQ(scrubbed_http("GET / HTTP/1.1 Authorization: x"), "GET / HTTP/1.1 Authorization: x");
  const std::string cut = scrubbed_http(big_line);
  // The cookie value starts after 16 bytes of request line and the 8 bytes of "Cookie: ", at 24.
  EXPECT_EQ(cut.substr(24, 12), "redacted=0xx");
}

TEST(TlsScrub, ServerNamePlaceholder) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // The two names cover both directions: 30 bytes are longer than the 20-byte placeholder and get
  // padding, 5 bytes take only its beginning.
  for (const Case& c : {Case{std::string(30, 'a'), std::string(kTlsPlaceholderHost) + std::string(10, 'x')},
                        Case{"abcde", std::string(kTlsPlaceholderHost.substr(0, 5))}}) {
    const Bytes hello = tls_client_hello(c.name);
    Bytes frame = eth4_tcp("10.0.0.1", "10.0.0.2", 40000, 443, hello);
    EXPECT_EQ(read_tls_client_hello_sni(std::span<const std::uint8_t>(frame).subspan(kTcpPayload)), c.name);
    const auto o = scrub_tls_sni_in_packet(1, 1, frame);
    // The IPv4 header checksum does not cover the payload, so only the TCP checksum needs repair.
    EXPECT_EQ(o.checksum_repairs, 1u);
    const std::string payload = text_of(frame, kTcpPayload, hello.size());
    EXPECT_NE(payload.find(c.expected), std::string::npos);
    EXPECT_EQ(payload.find(c.name), std::string::npos);
    expect_checksums_valid(1, frame);
  }
  Bytes udp = eth4_udp("10.0.0.1", "10.0.0.2", 40000, 443, tls_client_hello("example.com"));
  EXPECT_FALSE(scrub_tls_sni_in_packet(1, 1, udp).changed);  // TCP only
}

// Each row breaks one length field of a valid hello. The scrubber must then leave the name alone
// instead of following the bad length, and in no case may the frame change size.
TEST(TlsScrub, LengthsPastRecordOrPayload) {
  const Bytes good = tls_client_hello("example.com");
  struct Mutation {
    const char* what;
    std::size_t at;
    std::uint16_t value;
  };
  // Offsets inside the record: 3 record length, 7 handshake length (low 16 bits), 43 session id length,
  // 44 cipher-suite length, 49 extensions length, 51 first extension type, 53 its length.
  for (const Mutation& m :
       {Mutation{"record length short", 3, 20}, Mutation{"handshake length short", 7, 30},
        Mutation{"session id past payload", 43, 0xFF00}, Mutation{"cipher suites past", 44, 0xFFFF},
        Mutation{"extensions length huge", 49, 0xFFFF}, Mutation{"extension length huge", 53, 0xFFFF},
        Mutation{"name length past extension", 58, 0x00FF}}) {
    Bytes hello = good;
    // The session id length is a single byte, so only the high byte 0xFF is written, 255 bytes and
    // past the payload. The other fields are two bytes wide.
    if (m.at == 43) {
      hello[43] = std::uint8_t(m.value >> 8);
    } else {
      net::write_be16(hello, m.at, m.value);
    }
    Bytes frame = eth4_tcp("10.0.0.1", "10.0.0.2", 40000, 443, hello);
    const auto o = scrub_tls_sni_in_packet(1, 1, frame);
    const auto name = read_tls_client_hello_sni(std::span<const std::uint8_t>(frame).subspan(kTcpPayload));
    if (m.at == 49) {
      // The extension bound is the smaller of the record and the extensions length: the name still fits.
      EXPECT_TRUE(o.changed) << m.what;
    } else {
      EXPECT_FALSE(o.changed) << m.what;
      // Offset 58 is the name length, after the two-byte list length and the name type at 55 to
      // 57. For that row only the scrubber's refusal is checked, and the reader's result is left
      // open.
      if (m.at != 58) {
        EXPECT_FALSE(name) << m.what;
      }
    }
    EXPECT_EQ(frame.size(), kTcpPayload + hello.size());
  }
  // A name with a character outside letters, digits, "-", "." and "_" is not reported.
  Bytes odd = tls_client_hello("bad name.example");
  EXPECT_FALSE(read_tls_client_hello_sni(odd));
  // Blanks around the name are trimmed before the characters are checked, while the blank inside
  // the name above makes it invalid.
  EXPECT_EQ(read_tls_client_hello_sni(tls_client_hello(" padded.example ")), "padded.example");
}

// A DNS message: header with the counts, then the names (each a list of labels) as questions and answers.
Bytes dns_message(const std::vector<std::string>& questions, std::size_t answers, const std::string& answer_name) {
  // The header comes to 12 bytes with the four counts, so the first question name starts at offset
  // 12.
  Bytes m = {0x12, 0x34, 0x81, 0x80};
  net::append_be16(m, std::uint16_t(questions.size()));
  net::append_be16(m, std::uint16_t(answers));
  net::append_be16(m, 0);
  net::append_be16(m, 0);
  // Writes each part between dots as a length byte and its text, then a zero byte: "a.b" becomes 1
  // a 1 b 0. When no dot is left, the end of the text stands in for it, and moving one past that
  // ends the loop.
  const auto name = [&](const std::string& dotted) {
    std::size_t start = 0;
    while (start <= dotted.size()) {
      const std::size_t dot = std::min(dotted.find('.', start), dotted.size());
      m.push_back(std::uint8_t(dot - start));
      m.insert(m.end(), dotted.begin() + std::ptrdiff_t(start), dotted.begin() + std::ptrdiff_t(dot));
      start = dot + 1;
    }
    m.push_back(0);
  };
  for (const auto& q : questions) {
    name(q);
    m.insert(m.end(), {0, 1, 0, 1});
  }
  for (std::size_t a = 0; a < answers; ++a) {
    // An empty answer name stands for a compression pointer to offset 12, which is the first
    // question's name.
    if (answer_name.empty()) {
      m.insert(m.end(), {0xC0, 12});
    } else {
      name(answer_name);
    }
    // After the name come type A, class IN, a time to live of 60 seconds, the data length 4 and
    // the address bytes.
    m.insert(m.end(), {0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 192, 0, 2, 1});
  }
  return m;
}

TEST(DnsScrub, LabelsQuestionsAndAnswers) {
  Bytes frame = eth4_udp("10.0.0.1", "10.0.0.53", 5000, 53, dns_message({"abc.defghij.klm"}, 0, ""));
  const auto o = scrub_dns_names_in_packet(1, 1, frame);
  // Labels are numbered from h00 within a name and cut or padded to their old length, so the
  // length bytes stay. The explicit 17 is needed because the expected text ends in a zero byte.
  EXPECT_EQ(text_of(frame, kUdpPayload + 12, 17), std::string("\x03h00\x07h01xxxx\x03h02\x00", 17));
  // Only label text counts: 3 + 7 + 3.
  EXPECT_EQ(o.bytes_changed, 13u);
  expect_checksums_valid(1, frame);

  Bytes many = eth4_udp("10.0.0.53", "10.0.0.1", 53, 5000, dns_message({"q.example"}, 40, "ans.example"));
  scrub_dns_names_in_packet(1, 1, many);
  const std::string text = text_of(many, kUdpPayload, many.size() - kUdpPayload);
  std::size_t rewritten = 0, kept = 0;
  for (std::size_t at = text.find("\x03h00"); at != std::string::npos; at = text.find("\x03h00", at + 1)) ++rewritten;
  for (std::size_t at = text.find("ans"); at != std::string::npos; at = text.find("ans", at + 1)) ++kept;
  // The question's label "q" has one byte and cannot become a full "h00", so all 32 hits are
  // answers. The limit for answers therefore does not include the question, and the last 8 of 40
  // keep their names.
  EXPECT_EQ(rewritten, 32u);
  EXPECT_EQ(kept, 8u);

  // A pointer answer is left as it is; DNS over TCP skips the length.
  Bytes pointers = eth4_udp("10.0.0.53", "10.0.0.1", 5353, 5000, dns_message({"a.b"}, 2, ""));
  // The two changed bytes are the question's "a" and "b"; both answers only point at it. The
  // source port 5353 is enough to make this DNS.
  EXPECT_EQ(scrub_dns_names_in_packet(1, 1, pointers).bytes_changed, 2u);
  Bytes tcp = eth4_tcp("10.0.0.1", "10.0.0.53", 5000, 53, dns_over_tcp(dns_message({"abc.de"}, 0, "")));
  EXPECT_EQ(scrub_dns_names_in_packet(1, 1, tcp).bytes_changed, 5u);
  expect_checksums_valid(1, tcp);
  Bytes off_port = eth4_udp("10.0.0.1", "10.0.0.2", 5000, 54, dns_message({"abc.de"}, 0, ""));
  EXPECT_FALSE(scrub_dns_names_in_packet(1, 1, off_port).changed);
}

TEST(DnsScrub, MalformedNamesTable) {
  struct Case {
    const char* what;
    Bytes name;           // bytes from offset 12
    std::uint64_t bytes;  // changed bytes
    bool terminated;
  };
  const Bytes header = {0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  Bytes loop = {0xC0, 12};
  // A length byte may be at most 63, and a pointer has both top bits set. 64 and 191 have only one
  // of them set and are neither, so the name fails there. Labels rewritten before the failure stay
  // rewritten and counted, as the 3 and 7 show.
  const std::vector<Case> cases = {
      {"pointer to itself (never followed)", loop, 0, true},
      {"cut pointer", {0xC0}, 0, false},
      {"label length 64", {64, 'a'}, 0, false},
      {"label length 191", {3, 'a', 'b', 'c', 191, 'x'}, 3, false},
      {"label ends at the message end", {3, 'a', 'b', 'c', 4, 'w', 'x', 'y', 'z'}, 7, false},
      {"label past the end", {3, 'a', 'b', 'c', 9, 'w'}, 3, false},
      {"whole name", {1, 'a', 0}, 1, true},
  };
  for (const Case& c : cases) {
    Bytes message = header;
    message.insert(message.end(), c.name.begin(), c.name.end());
    const DnsNameScrub r = scrub_dns_name_labels(message, 12);
    EXPECT_EQ(r.bytes_changed, c.bytes) << c.what;
    // A next offset is returned only if the name ended in a zero byte or a full pointer. Two
    // labels that just reach the end of the message do not count as a whole name.
    EXPECT_EQ(r.next_offset.has_value(), c.terminated) << c.what;
    // The first frame only serves to join header and name: the name is appended behind its
    // payload, and both are then packed into a new frame, so that the lengths and checksums are
    // right before the scrub.
    Bytes frame = eth4_udp("10.0.0.1", "10.0.0.53", 5000, 53, header);
    frame.insert(frame.end(), c.name.begin(), c.name.end());
    frame = eth4_udp("10.0.0.1", "10.0.0.53", 5000, 53, Bytes(frame.begin() + kUdpPayload, frame.end()));
    const auto o = scrub_dns_names_in_packet(1, 1, frame);
    EXPECT_EQ(o.bytes_changed, c.bytes) << c.what;  // bytes of a failing name count (and get repaired)
    expect_checksums_valid(1, frame);
  }
  // 65 labels: the first 64 are rewritten, then the name fails.
  Bytes long_name = header;
  for (int i = 0; i < 65; ++i) long_name.insert(long_name.end(), {1, 'a'});
  long_name.push_back(0);
  EXPECT_FALSE(scrub_dns_name_labels(long_name, 12).next_offset);
  // Each label takes two bytes, so the letter of the 64th is at 12 + 2 * 63 + 1 = 139. It shows
  // the cut form of its new label.
  EXPECT_EQ(long_name[12 + 2 * 63 + 1], 'h');
  // QDCOUNT 65535 walks at most 32 names; a TCP payload of 1 byte has no message.
  Bytes flood = dns_message(std::vector<std::string>(40, "ab"), 0, "");
  // The message really holds 40 names, so the walk ends at the limit of 32 and not because the
  // data runs out. Each of those names has two bytes of text.
  net::write_be16(flood, 4, 65535);
  Bytes frame = eth4_udp("10.0.0.1", "10.0.0.53", 5000, 53, flood);
  EXPECT_EQ(scrub_dns_names_in_packet(1, 1, frame).bytes_changed, 32u * 2);
  // Over TCP a two-byte length comes before the message, and one byte cannot hold even that.
  Bytes one = eth4_tcp("10.0.0.1", "10.0.0.53", 5000, 53, Bytes{0});
  EXPECT_FALSE(scrub_dns_names_in_packet(1, 1, one).changed);
}

TEST(PatternScrub, ReplacementBytesAndCase) {
  Bytes frame = eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("secret SECRET sEcReT"));
  // The flag asks for an exact case match, so only the first word is hit. A space given as the
  // replacement byte comes out as X.
  EXPECT_EQ(scrub_pattern_in_packet(1, 1, frame, bytes_of("secret"), true, 32).bytes_changed, 6u);
  EXPECT_EQ(text_of(frame, kUdpPayload, 20), "XXXXXX SECRET sEcReT");
  // Without regard to case the two remaining words match, 12 bytes in all, and 35 is the code of
  // "#".
  EXPECT_EQ(scrub_pattern_in_packet(1, 1, frame, bytes_of("secret"), false, 35).bytes_changed, 12u);
  EXPECT_EQ(text_of(frame, kUdpPayload, 20), "XXXXXX ###### ######");
  expect_checksums_valid(1, frame);
  // The pattern matches, but each byte already has the replacement's value. Nothing changes, so no
  // checksum is repaired either.
  const auto again = scrub_pattern_in_packet(1, 1, frame, bytes_of("###"), true, '#');
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.checksum_repairs, 0u);
  // An empty pattern matches nowhere.
  EXPECT_FALSE(scrub_pattern_in_packet(1, 1, frame, {}, true, 'a').changed);
}

TEST(ZeroPayload, CountsNonZeroAndSkipsZero) {
  Bytes frame = eth6_udp("2001:db8::1", "2001:db8::2", 1, 2, Bytes{0, 1, 2, 0});
  const auto o = zero_payload_in_packet(1, 1, frame);
  // Two of the four payload bytes are already zero and are not counted as changed.
  EXPECT_EQ(o.bytes_changed, 2u);
  // IPv6 has no header checksum, so the one repair is that of UDP.
  EXPECT_EQ(o.checksum_repairs, 1u);
  expect_checksums_valid(1, frame);
  // On a payload that is all zero the second run has nothing to do and leaves the checksum alone.
  const auto again = zero_payload_in_packet(1, 1, frame);
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.checksum_repairs, 0u);
}

}  // namespace scrub_test
}  // namespace pcap
