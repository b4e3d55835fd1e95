#include "tray/receipt_text.h"

#include "tray/bounded_text.h"
#include "tray/bounded_utf.h"

namespace {

void AppendAddress(BoundedText<char16_t>* out, uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    AppendUnsigned(out, (address >> shift) & 0xFF);
    if (shift) AppendChar(out, u'.');
  }
}

void AppendFirewallQuestion(BoundedText<char16_t>* out, uint16_t port) {
  AppendText(out, "Is that computer on, and does its firewall let UDP port ");
  AppendUnsigned(out, port);
  AppendText(out, " in?");
}

void AppendTwoDigits(BoundedText<char16_t>* out, uint32_t value) {
  AppendChar(out, static_cast<char16_t>(u'0' + value / 10 % 10));
  AppendChar(out, static_cast<char16_t>(u'0' + value % 10));
}

}  // namespace

void ComposeNoAnswerText(char16_t text[kNoticeTextSize], const char* friendName, uint32_t address,
                         uint16_t port) {
  BoundedText<char16_t> out = StartBoundedText(text, kNoticeTextSize);
  AppendText(&out, "Not delivered to ");
  AppendUtf8(&out, friendName);
  AppendText(&out, ": no answer from ");
  AppendAddress(&out, address);
  AppendText(&out, ". ");
  AppendFirewallQuestion(&out, port);
}

void ComposeNeverAnsweredText(char16_t text[kNoticeTextSize], const char* friendName, uint32_t address,
                              uint16_t port) {
  BoundedText<char16_t> out = StartBoundedText(text, kNoticeTextSize);
  AppendText(&out, "No receipt from ");
  AppendUtf8(&out, friendName);
  AppendText(&out, " at ");
  AppendAddress(&out, address);
  AppendText(&out,
             ". An older Tessaloranth takes clips without confirming them; otherwise the clip "
             "did not arrive. ");
  AppendFirewallQuestion(&out, port);
}

void ComposeSendLineText(char16_t text[kSendLineSize], const char* confirmedName, uint32_t hour,
                         uint32_t minute, uint32_t unconfirmed) {
  BoundedText<char16_t> out = StartBoundedText(text, kSendLineSize);
  if (unconfirmed != 0) {
    AppendUnsigned(&out, unconfirmed);
    AppendText(&out, unconfirmed == 1 ? " clip not confirmed" : " clips not confirmed");
    if (confirmedName) AppendText(&out, "; ");
  }
  if (!confirmedName) return;
  AppendText(&out, "Sent to ");
  AppendUtf8(&out, confirmedName);
  AppendText(&out, " at ");
  AppendTwoDigits(&out, hour);
  AppendChar(&out, u':');
  AppendTwoDigits(&out, minute);
  AppendText(&out, ": received");
}
