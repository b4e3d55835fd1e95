// What the sender's user reads about receipts: the two balloons, the tip's line, and that
// line's place in the tip.
#include "tray/receipt_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReceiptText, Balloons) {
  char16_t text[kNoticeTextSize];
  ComposeNoAnswerText(text, "Bob", 0xC0A80115, 17891);
  EXPECT_EQ(std::u16string(text),
            u"Not delivered to Bob: no answer from 192.168.1.21. Is that computer on, and does its firewall "
            u"let UDP port 17891 in?");
  ComposeNeverAnsweredText(text, "B\xC3\xB6rje", 0x0A4D0002, 1);
  EXPECT_EQ(
      std::u16string(text),
      u"No receipt from B\u00F6rje at 10.77.0.2. An older Tessaloranth takes clips without confirming "
      u"them; otherwise the clip did not arrive. Is that computer on, and does its firewall let UDP port "
      u"1 in?");
  ComposeNeverAnsweredText(text, std::string(400, 'n').c_str(), 0x0A4D0002, 1);
  EXPECT_EQ(std::u16string(text).size(), kNoticeTextSize - 1) << "a long name is cut, never overrun";
}

TEST(ReceiptText, SendLineAndItsPlaceInTheTip) {
  struct Case {
    const char* name;
    uint32_t hour, minute, unconfirmed;
    const char16_t* line;
  } cases[] = {
      {nullptr, 0, 0, 0, u""},
      {"Bob", 14, 2, 0, u"Sent to Bob at 14:02: received"},
      {"Bob", 9, 30, 1, u"1 clip not confirmed; Sent to Bob at 09:30: received"},
      {nullptr, 0, 0, 3, u"3 clips not confirmed"},
  };
  for (const Case& c : cases) {
    char16_t line[kSendLineSize];
    ComposeSendLineText(line, c.name, c.hour, c.minute, c.unconfirmed);
    EXPECT_EQ(std::u16string(line), c.line);
  }
  char16_t tip[kTipTextSize];
  TipState state{u"", 0, ""};
  state.sendLine = u"Sent to Bob at 14:02: received";
  ComposeTipText(tip, state);
  EXPECT_EQ(std::u16string(tip), u"Sent to Bob at 14:02: received");
  state.latestArrival = u"From Ann: hello";
  state.refused[kRefusedStranger] = 2;
  ComposeTipText(tip, state);
  EXPECT_EQ(std::u16string(tip),
            u"From Ann: hello\n2 clips refused: unknown senders\nSent to Bob at 14:02: received");
  std::u16string longArrival(200, u'a');
  state.latestArrival = longArrival.c_str();
  ComposeTipText(tip, state);
  EXPECT_EQ(std::u16string(tip).find(u"Sent to"), std::u16string::npos)
      << "no room: the line is left out whole";
}

}  // namespace
