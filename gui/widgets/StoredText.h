#pragma once
// The text a window takes back from a field that showed a stored value. The stored bytes need not be
// UTF-8 (a description written by another program in Latin-1: "Cádiz" as the byte E1); shown, such a
// byte reads as U+FFFD, and taken back as typed it would be stored as the bytes EF BF BD. A value the
// person did not change keeps its bytes: only a changed text is taken as typed, in UTF-8.

#include <QString>

#include <string>

namespace gui {

// The stored text as a field shows it.
QString ShownText(const std::string& stored);
// `stored` when `shown` is still ShownText(stored); otherwise `shown` in UTF-8.
std::string TakenText(const QString& shown, const std::string& stored);

}  // namespace gui
