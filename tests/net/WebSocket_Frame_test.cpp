// The WebSocket codec: addresses, frame sizes and masking, and the decoder's messages, fragments,
// control frames and refusals.
#include "runner/net/WebSocket_Frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/net/Socket_Types.h"

namespace net {
namespace {

// For an entry with valid false only the error text is checked; the fields after it are fillers.
struct UrlCase {
  const char* text;
  int32_t default_scheme;
  bool valid;
  int32_t scheme;
  const char* host;
  int32_t port;
  const char* path;
};

// The default scheme counts only when the text names none: "h:9000" with default 1 gives scheme 1.
// Without a port, scheme 0 gets 80 and scheme 1 gets 443. Extra slashes before the host are
// skipped, 65535 is the last port taken, and a query without a path or a bracketed IPv6 host is
// refused.
constexpr UrlCase kUrlCases[] = {
    {"ws://example", 0, true, 0, "example", 80, "/"},
    {"wss://h:8443/a/b?c=1", 0, true, 1, "h", 8443, "/a/b?c=1"},
    {"h:9000", 1, true, 1, "h", 9000, "/"},
    {"ws:////h", 0, true, 0, "h", 80, "/"},
    {"wss://h", 0, true, 1, "h", 443, "/"},
    {"h", 0, true, 0, "h", 80, "/"},
    {"http://h", 0, false, 0, "", 0, ""},
    {"://h", 0, false, 0, "", 0, ""},
    {"ws://", 0, false, 0, "", 0, ""},
    {"ws://:80", 0, false, 0, "", 0, ""},
    {"ws://h:", 0, false, 0, "", 0, ""},
    {"ws://h:x", 0, false, 0, "", 0, ""},
    {"ws://h:65536", 0, false, 0, "", 0, ""},
    {"ws://h:65535", 0, true, 0, "h", 65535, "/"},
    {"ws://h?x=1", 0, false, 0, "", 0, ""},
    {"ws://[::1]:80/", 0, false, 0, "", 0, ""},
};

TEST(WebSocketUrlTest, AddressesParseAsTheTableSays) {
  for (const UrlCase& entry : kUrlCases) {
    std::string error;
    const std::optional<WebSocketUrl> url = ParseWebSocketUrl(entry.text, entry.default_scheme, &error);
    ASSERT_EQ(url.has_value(), entry.valid) << entry.text;
    // A refused address leaves the optional empty, so the loop must move on before the field
    // checks dereference it.
    if (!url) {
      EXPECT_EQ(error, std::string("Invalid WebSocket URL '") + entry.text + "'");
      continue;
    }
    EXPECT_EQ(url->scheme, entry.scheme) << entry.text;
    EXPECT_EQ(url->host, entry.host) << entry.text;
    EXPECT_EQ(url->port, entry.port) << entry.text;
    EXPECT_EQ(url->path, entry.path) << entry.text;
  }
}

TEST(WebSocketFrameTest, HeaderSizesFollowTheLengthAndMaskingAddsFour) {
  struct Size {
    size_t payload;
    size_t header;
  };
  // The sizes sit on both sides of each change of length form: 125 is the last to fit the second
  // byte, 126 and 65535 bound the 16-bit form, and 65536 is the first to need 64 bits. For 126
  // masked bytes the frame is 4 + 4 + 126 = 134.
  for (Size size : {Size{0, 2}, Size{125, 2}, Size{126, 4}, Size{65535, 4}, Size{65536, 10}}) {
    std::vector<uint8_t> payload(size.payload, 0x5A);
    for (bool mask : {false, true}) {
      size_t capacity = 0;
      // A call without a buffer fails but leaves the needed size in capacity, which the second
      // call then relies on.
      EXPECT_FALSE(EncodeWebSocketFrame(nullptr, &capacity, payload.data(), payload.size(), mask, false));
      const size_t expected = size.header + (mask ? 4 : 0) + size.payload;
      EXPECT_EQ(capacity, expected) << size.payload << (mask ? " masked" : "");
      std::vector<uint8_t> frame(capacity);
      ASSERT_TRUE(EncodeWebSocketFrame(frame.data(), &capacity, payload.data(), payload.size(), mask, true));
      // 0x81 is the final bit plus the text opcode, asked for by the last argument. The top bit of
      // the next byte tells whether the frame is masked.
      EXPECT_EQ(frame[0], 0x81);
      EXPECT_EQ((frame[1] & 0x80) != 0, mask);
    }
  }
}

// The decoder's next pieces, as text ("message:<text>", "ping:<payload>", ...).
std::vector<std::string> Pieces(WebSocketDecoder& r_decoder) {
  std::vector<std::string> seen;
  // None means that the bytes held do not make up another piece, so the loop drains the decoder
  // without needing to know how many frames it was given.
  for (WebSocketPiece piece = r_decoder.Next(); piece.event != WebSocketEvent::None;
       piece = r_decoder.Next()) {
    const std::string payload =
        piece.data ? std::string(reinterpret_cast<const char*>(piece.data), piece.size) : "";
    switch (piece.event) {
      case WebSocketEvent::Message:
        seen.push_back(std::string(piece.text ? "text:" : "binary:") + payload);
        break;
      case WebSocketEvent::Ping:
        seen.push_back("ping:" + payload);
        break;
      case WebSocketEvent::Close:
        seen.push_back("close:" + std::to_string(piece.close_code));
        // A close or an error ends the stream, so nothing after it is asked for and it is the last
        // entry in the list.
        return seen;
      case WebSocketEvent::Error:
        seen.push_back("error:" + piece.error);
        return seen;
      default:
        // An event the tests do not expect still leaves an entry, so the comparison with the
        // expected list fails instead of passing over it.
        seen.push_back("other");
        break;
    }
  }
  return seen;
}

std::vector<uint8_t> Frame(WebSocketOpcode p_opcode, const std::string& p_payload, bool p_fin, bool p_mask) {
  std::vector<uint8_t> frame;
  AppendWebSocketFrame(frame, p_opcode, reinterpret_cast<const uint8_t*>(p_payload.data()), p_payload.size(),
                       p_mask);
  // The final bit is the top bit of the first byte. Clearing it turns a text frame's 0x81 into
  // 0x01, the opening fragment of a longer message.
  if (!p_fin) frame[0] &= 0x7F;
  return frame;
}

TEST(WebSocketFrameTest, AMaskedFrameArrivesWholeEvenWhenItsBytesComeOneAtATime) {
  const std::string payload(200, 'm');
  const std::vector<uint8_t> frame = Frame(WebSocketOpcode::Binary, payload, true, true);
  ASSERT_EQ(frame[1], 0x80 | 126);  // the 16-bit length form
  WebSocketDecoder decoder;
  // The frame has 4 + 4 + 200 = 208 bytes. Each of the first 207 must leave the decoder waiting,
  // whether it stops in the length, the mask or the payload; the last one releases the message.
  for (size_t i = 0; i + 1 < frame.size(); ++i) {
    ASSERT_TRUE(decoder.Append(&frame[i], 1));
    EXPECT_TRUE(Pieces(decoder).empty());
  }
  ASSERT_TRUE(decoder.Append(&frame.back(), 1));
  EXPECT_EQ(Pieces(decoder), std::vector<std::string>{"binary:" + payload});
}

TEST(WebSocketFrameTest, FragmentsJoinIntoOneMessageAndControlFramesComeBetween) {
  std::vector<uint8_t> bytes;
  for (const std::vector<uint8_t>& frame :
       {Frame(WebSocketOpcode::Text, "one ", false, true), Frame(WebSocketOpcode::Ping, "abcd", true, true),
        Frame(WebSocketOpcode::Continuation, "two ", false, true),
        Frame(WebSocketOpcode::Continuation, "three", true, true),
        Frame(WebSocketOpcode::Binary, "b", true, false),
        Frame(WebSocketOpcode::Close, "\x03\xe9", true, true)})
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  WebSocketDecoder decoder;
  ASSERT_TRUE(decoder.Append(bytes.data(), bytes.size()));
  // The ping comes out first although it was sent after "one ", because the text is complete only
  // with "three". The binary frame is unmasked, so masked and unmasked frames may mix. The close
  // code is big-endian: 0x03E9 is 1001.
  EXPECT_EQ(Pieces(decoder),
            (std::vector<std::string>{"ping:abcd", "text:one two three", "binary:b", "close:1001"}));
}

TEST(WebSocketFrameTest, LengthsOverTheCapAndUnknownOpcodesEndTheStream) {
  struct Bad {
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // The first length has its top bit set and would be negative as a signed number; the second is
  // 2^27 + 1, one over the cap. Several entries are headers without their payload, so the refusal
  // may not wait for it. The ping announcing 4096 bytes is within the cap but over the 125 allowed
  // to control frames.
  const std::vector<Bad> cases = {
      {{0x82, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 0}, "frame of 9223372036854775808 bytes is over the limit"},
      {{0x82, 0x7F, 0, 0, 0, 0, 0x08, 0, 0, 1}, "frame of 134217729 bytes is over the limit"},
      {{0x83, 0x00}, "unknown opcode"},
      {{0x80, 0x00}, "continuation frame without a message"},
      {Frame(WebSocketOpcode::Ping, std::string(126, 'p'), true, true),
       "control frame fragmented or over 125 bytes"},
      {{0x89, 0x7F, 0, 0, 0, 0, 0, 0, 0x10, 0}, "control frame fragmented or over 125 bytes"},
      {Frame(WebSocketOpcode::Ping, "ab", false, false), "control frame fragmented or over 125 bytes"},
      {Frame(WebSocketOpcode::Close, "\x03\xe8", false, true), "control frame fragmented or over 125 bytes"},
  };
  for (const Bad& bad : cases) {
    WebSocketDecoder decoder;
    // The bytes themselves are accepted here; the refusal comes out of Next as an error piece.
    ASSERT_TRUE(decoder.Append(bad.bytes.data(), bad.bytes.size()));
    EXPECT_EQ(Pieces(decoder), std::vector<std::string>{std::string("error:") + bad.error});
  }
}

// A frame of the cap's whole length is taken with the frame after it in the same bytes, whether
// they come at once or in two parts: only the bytes of a frame still arriving count toward the
// cap, which still refuses more than a header and the cap of one frame. On a decoder of a small
// cap (past the 16-bit length form); the runner's own holds a frame of its whole cap as it arrives.
TEST(WebSocketFrameTest, AFrameOfTheCapsLengthIsTakenWithTheFrameAfterItInTheSameBytes) {
  const size_t cap = size_t{1} << 17;
  std::vector<uint8_t> bytes = {0x82, 0x7F, 0, 0, 0, 0, 0, 0x02, 0, 0};  // binary, 2^17 bytes
  bytes.resize(bytes.size() + cap, 0x5A);
  const std::vector<uint8_t> after = Frame(WebSocketOpcode::Text, "after", true, true);
  bytes.insert(bytes.end(), after.begin(), after.end());
  // The cuts give everything at once, a break in the middle of the payload, and a break three
  // bytes before the big frame's end, so that the second part holds its tail together with the
  // whole next frame.
  for (size_t cut : {bytes.size(), cap / 2, 10 + cap - 3}) {
    WebSocketDecoder decoder(cap);
    ASSERT_TRUE(decoder.Append(bytes.data(), cut)) << cut;
    if (cut < bytes.size()) {
      ASSERT_TRUE(decoder.Append(bytes.data() + cut, bytes.size() - cut)) << cut;
    }
    const WebSocketPiece whole = decoder.Next();
    ASSERT_EQ(whole.event, WebSocketEvent::Message) << cut;
    EXPECT_FALSE(whole.text);
    ASSERT_EQ(whole.size, cap);
    EXPECT_EQ(whole.data[cap - 1], 0x5A);
    EXPECT_EQ(Pieces(decoder), std::vector<std::string>{"text:after"}) << cut;
    // Once both messages are out nothing may remain, or leftovers would count against later
    // frames.
    EXPECT_EQ(decoder.Buffered(), 0u);
  }
  // The length's lowest byte makes it 131073. This time Append itself refuses, and it drops what
  // it held.
  bytes[9] = 1;  // now one byte over the cap, and every byte held is of that frame
  WebSocketDecoder decoder(cap);
  EXPECT_FALSE(decoder.Append(bytes.data(), bytes.size()));
  EXPECT_EQ(decoder.Buffered(), 0u);

  WebSocketDecoder runner_decoder;
  const std::vector<uint8_t> start = {0x82, 0x7F, 0, 0, 0, 0, 0x08, 0, 0, 0, 0x5A};  // 2^27 bytes
  // The length bytes above are written by hand for this cap; a change of the constant stops the
  // build here instead of leaving the test beside the limit.
  static_assert(kMaxMessageBytes == int64_t{1} << 27);
  ASSERT_TRUE(runner_decoder.Append(start.data(), start.size()));
  EXPECT_EQ(runner_decoder.Next().event, WebSocketEvent::None) << "waits for the rest of the frame";
  // Ten header bytes and one of payload stay held: a length equal to the cap is still allowed.
  EXPECT_EQ(runner_decoder.Buffered(), start.size());
}

TEST(WebSocketFrameTest, TheAcceptValueIsTheOneTheProtocolGivesForItsSampleKey) {
  EXPECT_EQ(WebSocketAcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  // A key is 16 bytes in base64, which makes 24 characters with padding. Two calls must differ,
  // since each handshake needs a fresh key.
  EXPECT_EQ(NewWebSocketKey().size(), 24u);
  EXPECT_NE(NewWebSocketKey(), NewWebSocketKey());
}

}  // namespace
}  // namespace net
