// The softphone's control connection: netstrings of JSON.
#include "platform/linux/softphone_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks the control connection's text handling in both directions: netstring framing, the JSON
// events that come in and the JSON commands that go out. A NetstringReader keeps an unfinished
// frame between Add calls, so the order of those calls is part of each case. The event and command
// functions keep no such state and are checked one message at a time.
TEST(Netstring, FramesAndUnframes) {
  EXPECT_EQ(Netstring("{}"), "2:{},");
  NetstringReader r;
  EXPECT_TRUE(r.Add("5:he").empty());
  // One piece ends "hello", carries a whole empty frame and starts a third, so the empty payload
  // must come out as an entry of its own while "3:a" stays behind for the next call.
  EXPECT_EQ(r.Add("llo,0:,3:a"), (std::vector<std::string>{"hello", ""}));
  EXPECT_EQ(r.Add("bc,"), (std::vector<std::string>{"abc"}));
  EXPECT_FALSE(r.Broken());
}

TEST(Netstring, BadFramesBreakTheStream) {
  // In "3:abcd" the fourth byte stands where the comma belongs. "70000:" fails on its announced
  // length, before a byte of payload, and "1234567" fails even without its colon.
  for (const char* bad : {"x:abc,", "3:abcd", "9999999:", "1234567", ":", "70000:"}) {
    NetstringReader r;
    r.Add(bad);
    EXPECT_TRUE(r.Broken()) << bad;
    // A broken reader stays broken: even a well-formed frame gives nothing afterwards.
    EXPECT_TRUE(r.Add("2:{},").empty()) << bad;
  }
}

TEST(SoftphoneEvents, ReadsTheFieldsOfTheRealEvents) {
  // As baresip 1.0.0 sends them.
  const SoftphoneEvent e = ReadSoftphoneEvent(
      R"({"event":true,"type":"CALL_INCOMING","class":"call","accountaor":"sip:a@127.0.0.1:5061",)"
      R"("direction":"incoming","peeruri":"sip:5550102@127.0.0.1:5072","peerdisplayname":"Bob Baker",)"
      R"("id":"07e7649c3a6f8584","param":"sip:5550102@127.0.0.1:5072"})");
  EXPECT_TRUE(e.isEvent);
  EXPECT_EQ(e.type, "CALL_INCOMING");
  EXPECT_EQ(e.direction, "incoming");
  EXPECT_EQ(e.peerUri, "sip:5550102@127.0.0.1:5072");
  EXPECT_EQ(e.peerDisplayName, "Bob Baker");

  // The nested rtcp_stats object has to be passed over without disturbing the fields beside it.
  const SoftphoneEvent rtcp = ReadSoftphoneEvent(
      R"({"event":true,"type":"CALL_RTCP","param":"audio","rtcp_stats":{"tx":{"sent":0,"lost":0,"jit":0},)"
      R"("rx":{"sent":0,"lost":0,"jit":0},"rtt":0}})");
  EXPECT_TRUE(rtcp.isEvent);
  EXPECT_EQ(rtcp.param, "audio");

  const SoftphoneEvent response =
      ReadSoftphoneEvent(R"({"response":true,"ok":false,"data":"Invalid argument","token":"t1"})");
  EXPECT_FALSE(response.isEvent);
  EXPECT_TRUE(response.isResponse);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.data, "Invalid argument");
  EXPECT_EQ(response.token, "t1");
}

TEST(SoftphoneEvents, EscapesAndBadJson) {
  EXPECT_EQ(ReadSoftphoneEvent(R"({"event":true,"peerdisplayname":"\u00c5ngstr\u00f6m \"B\" \ud83d\ude00"})")
                .peerDisplayName,
            "\xC3\x85ngstr\xC3\xB6m \"B\" \xF0\x9F\x98\x80");
  // Text that is cut off or followed by more must not count as an event, even when "event":true
  // has already been read.
  for (const char* bad : {"", "{", R"({"event":true)", R"({"event":tru})", R"({"a":"\x"})", R"([1,2])",
                          R"({"event":true} x)", R"({"a":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})"})
    EXPECT_FALSE(ReadSoftphoneEvent(bad).isEvent) << bad;
}

TEST(SoftphoneCommands, AreEscapedJson) {
  EXPECT_EQ(SoftphoneCommand("dial", "5550102", "1"), R"({"command":"dial","params":"5550102","token":"1"})");
  EXPECT_EQ(SoftphoneCommand("x", "a\"b\\c\n", "2"), R"({"command":"x","params":"a\"b\\c\u000a","token":"2"})");
}
