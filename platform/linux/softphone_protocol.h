#pragma once
// The softphone's control connection (baresip's ctrl_tcp): each message is a
// netstring ("<length>:<bytes>,") holding one JSON object. Commands are
// {"command":"dial","params":"5550102","token":"3"}; events are
// {"event":true,"type":"CALL_CLOSED","direction":"outgoing",
// "peeruri":"sip:...","peerdisplayname":"...","param":"486 Rejected",...};
// answers to commands are {"response":true,"ok":...}.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One message as a netstring.
std::string Netstring(std::string_view message);

// Takes the bytes of the connection as they arrive and hands out the whole
// messages. A length that is not a number, one above MaxMessage or a frame
// not ended by "," breaks the stream: Broken() answers true from then on and
// no more messages come.
class NetstringReader {
 public:
  static constexpr std::size_t MaxMessage = 65536;
  // Adds the bytes; answers the messages they completed, in order.
  std::vector<std::string> Add(std::string_view bytes);
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  bool broken_ = false;
};

// The softphone's event or its response to a command, from the fields the
// port uses; neither for bad JSON.
struct SoftphoneEvent {
  bool isEvent = false;
  bool isResponse = false;
  bool ok = false;              // a response: the command was carried out
  std::string token;            // a response: the command's token
  std::string data;             // a response: its text ("Invalid argument")
  std::string type;             // "CALL_RINGING", "CALL_CLOSED", ...
  std::string direction;        // "outgoing", "incoming"
  std::string peerUri;          // "sip:5550102@127.0.0.1:5072"
  std::string peerDisplayName;  // "Bob Baker", in UTF-8
  std::string param;            // "486 Rejected" for CALL_CLOSED
};

// The event or response a message holds: the top-level fields above, with
// "event" or "response" true. Nested objects and arrays are passed over.
SoftphoneEvent ReadSoftphoneEvent(std::string_view json);

// The command {"command":NAME,"params":PARAMS,"token":TOKEN} as JSON, the
// texts escaped as JSON needs.
std::string SoftphoneCommand(std::string_view name, std::string_view params, std::string_view token);
