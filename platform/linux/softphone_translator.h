#pragma once
// A softphone standing in for a voice modem: the dialer's Hayes commands
// become the softphone's commands, and the softphone's events become the
// modem's result words, so that the dialer runs as with a modem. Pure: it is
// given what the program writes, the softphone's messages and the time, and
// hands out what to send either way; the port does the I/O.
//
// * "ATD<number>" dials the number as SIP dials it (DialedNumber); the far
//   end ringing (180, 183) is "RINGING"; its answer is "VCON", the voice
//   modem's word for a voice call that is up (never "CONNECT": the call is a
//   voice call, the user's, on the softphone).
// * A call that fails: 486, 600, 603 are "BUSY"; 408, 480, 487 "NO ANSWER";
//   anything else the reason ("404 Not Found") at once and "NO CARRIER"
//   ReasonShown seconds later, so that the dialer shows the reason as the
//   modem's message before it takes the call as failed.
// * "ATH"/"ATH0" ends the call; a lone carriage return (which releases a
//   modem once the user has the call) changes nothing; once the program is
//   ending, a hang-up ends only a call still being dialled.
// * A call coming in is "RING" with the caller's "NMBR = " and "NAME = "
//   lines, as a modem with caller ID gives them; it is never answered here.
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/hayes_commands.h"
#include "platform/linux/softphone_protocol.h"

class SoftphoneTranslator {
 public:
  static constexpr double ReasonShown = 2;  // seconds between a failure's reason and NO CARRIER

  // What the program wrote to the port.
  void FromProgram(std::string_view bytes, double now);
  // One message of the softphone.
  void FromSoftphone(const SoftphoneEvent& e, double now);
  // The program is ending: an answered call stays up, a hang-up ends only a
  // call still being dialled.
  void Ending() { ending_ = true; }

  // The commands to send (JSON texts), oldest first; taking them empties the list.
  std::vector<std::string> TakeCommands();
  // The modem's words due by `now`, as a modem sends them ("\r\nBUSY\r\n").
  std::string TakeAnswer(double now);
  // The time the next words are due; a negative number when none wait.
  double NextDue() const;
  // True while a call of the program is being dialled (not yet answered).
  bool Dialling() const { return call_ == Call::Dialling; }

 private:
  enum class Call { None, Dialling, Answered };
  struct Words {
    double due;
    std::string text;
  };
  void Command(std::string_view line, double now);
  void Send(std::string_view name, std::string_view params = {});
  void Say(std::string_view word, double due);
  void Ended(const std::string& reason, double now);
  void Incoming(const SoftphoneEvent& e, double now);

  CommandLines lines_;
  std::vector<std::string> commands_;
  std::vector<Words> words_;
  Call call_ = Call::None;
  bool ringingSaid_ = false;
  bool ending_ = false;
  std::string dialToken_;  // the token of the last dial command
  unsigned tokens_ = 0;
};

// The caller's number in a SIP address ("sip:+15550102@host;user=phone" is
// "+15550102"; "tel:555-0102" is "555-0102").
std::string CallerOfUri(std::string_view uri);
