#pragma once
// A COM port that is a mobile-network modem or a phone with an AT port
// ("gsm:/dev/ttyUSB2"): a voice call there is "ATD<number>;", after which the
// modem answers "OK" at once (the dialer shows it and goes on waiting) and
// reports the call's end unsolicited ("BUSY", "NO ANSWER", "NO CARRIER").
// The port adds the ";" to the dial command, reports the far end's answer
// ("+COLP:", where the modem sends it) as "VCON", the voice modem's word for
// a call that is up, and the caller's number ("+CLIP:") as the "NMBR = " line
// of a modem with caller ID.
#include <memory>
#include <string>
#include <string_view>

#include "platform/devices.h"

// The translation, without I/O.
class GsmTranslator {
 public:
  static constexpr std::size_t MaxLine = 512;
  // The program's write as the modem takes it: each dial command ended by ";".
  static std::string ToModem(std::string_view bytes);
  // What the modem sent as the program reads it. A line that may still
  // become "+COLP:" or "+CLIP:" is held until its end arrives.
  std::string FromModem(std::string_view bytes);

 private:
  std::string held_;
  bool passing_ = false;
};

class GsmPort : public SerialPort {
 public:
  explicit GsmPort(std::unique_ptr<SerialPort> line) : line_(std::move(line)) {}

  int Open(const std::string& deviceText) override { return line_->Open(deviceText); }
  void Close() override { line_->Close(); }
  bool IsOpen() const override { return line_->IsOpen(); }
  bool InUse() const override { return line_->InUse(); }
  int Write(const std::string& bytes) override { return line_->Write(GsmTranslator::ToModem(bytes)); }
  std::string Read() override { return translator_.FromModem(line_->Read()); }
  int WaitFd() const override { return line_->WaitFd(); }
  void Receive() override { line_->Receive(); }

 private:
  std::unique_ptr<SerialPort> line_;
  GsmTranslator translator_;
};
