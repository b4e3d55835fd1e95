// The ini's AcceptFrom value.
#pragma once

// Whether only friends' datagrams are taken: false for "All" (in any case) and for an
// empty value, true for "Friends" and for anything else, since whoever writes the
// setting at all wants the stricter rule.
bool AcceptsFriendsOnly(const char* text);
