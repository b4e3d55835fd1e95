// The ini's AcceptFrom and Encrypt values.
#pragma once

// Whether only friends' datagrams are taken: false for "All" (in any case) and for an
// empty value, true for "Friends" and for anything else, since whoever writes the
// setting at all wants the stricter rule.
bool AcceptsFriendsOnly(const char* text);

// Whether a computer with a shared key encrypts its clips: true unless the value is "No"
// (in any case), so that only a deliberate setting sends clear text.
bool EncryptsClips(const char* text);
