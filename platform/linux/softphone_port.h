#pragma once
// A COM port that is a softphone: "baresip:HOST:PORT" names a running
// baresip's control connection (its ctrl_tcp module), and the port answers
// the dialer's Hayes commands with the modem's words (SoftphoneTranslator).
// No softphone at the address is a failed open.
#include <string>

#include "platform/devices.h"
#include "platform/linux/softphone_protocol.h"
#include "platform/linux/softphone_translator.h"

class SoftphonePort : public SerialPort {
 public:
  SoftphonePort(std::string host, std::string port);
  ~SoftphonePort() override;
  SoftphonePort(const SoftphonePort&) = delete;
  SoftphonePort& operator=(const SoftphonePort&) = delete;

  // Connects to the softphone (the device text's speed and options do not
  // matter); 68 when nothing answers at the address.
  int Open(const std::string& deviceText) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  int Write(const std::string& bytes) override;
  std::string Read() override;
  void Receive() override;
  int WaitFd() const override;
  void Ending() override { translator_.Ending(); }

  // Ends the calls of this process still being dialled, for a program that
  // ends by a signal (an answered call is the user's and stays). Safe in a
  // signal handler.
  static void HangUpDialling();

 private:
  // Sends the translator's commands; 0, 24 when the softphone takes nothing
  // for a second, 57 when the connection is gone.
  int SendCommands();
  void NoteDialling();

  std::string host_, port_;
  int fd_ = -1;
  bool dead_ = false;
  NetstringReader reader_;
  SoftphoneTranslator translator_;
  int slot_ = -1;
};
