#pragma once
// The pieces of an Internet message (RFC 5322, MIME) that the mail client writes: header values
// made safe and encoded, the quoted-printable body, the date.

#include <ctime>
#include <string>
#include <string_view>

namespace platform::mail {

// The value without CR, LF and the other control characters (TAB becomes a blank): nothing taken
// from settings or project names can end a header line early and start another.
std::string CleanHeaderValue(std::string_view value);

// An unstructured header value (Subject): as it stands when it is printable ASCII that fits one
// line, else RFC 2047 encoded words (UTF-8, base64), never splitting a character, folded onto
// continuation lines. `headerNameLength` is the length of "Subject: ". The value must be clean.
std::string EncodeUnstructured(std::string_view value, size_t headerNameLength);

// A mailbox: "Name" <address>, <address> without a name; a non-ASCII name as encoded words.
// Both parts must be clean. `headerNameLength` is the length of "From: " or the like.
std::string FormatMailbox(std::string_view name, std::string_view address, size_t headerNameLength);

// Quoted-printable (RFC 2045) of one line of UTF-8 text, with soft line breaks so that no encoded
// line passes 76 characters. The result has no final line break.
std::string QuotedPrintableLine(std::string_view line);

// "Tue, 08 Dec 2026 10:15:00 +0100" for a time, in the local zone.
std::string FormatMailDate(std::time_t when);

// True for an address that can stand between "<" and ">" in the envelope and the headers: no
// blanks, no control characters, none of <>,;"\ and at most one "@" that is not at an end.
bool IsPlainAddress(std::string_view address);

}  // namespace platform::mail
