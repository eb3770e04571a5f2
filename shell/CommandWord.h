#pragma once
// The word a launcher forwards to the running program, cut from its command line: the text before the
// first "/" found from the second character on (a leading "/" belongs to the word), then before the
// first "=" found from the second character on. "/ManualStart=x" gives "/ManualStart", "/Demo/Quit"
// gives "/Demo". Comparisons of words are exact and case-sensitive.

#include <string>

namespace shell {

std::string CommandWord(const std::string& commandLine);
// The word without trailing white space, as the running program acts on it.
std::string TrimmedCommandWord(const std::string& commandLine);
// The word as a message may show it, escaped as log lines are (common::EscapeLogText), so that a
// word cannot start a line of its own or move the cursor.
std::string PrintableWord(const std::string& word);

inline constexpr const char* kShowMonitorWord = "/ShowMonitor";
inline constexpr const char* kQuitWord = "/Quit";
inline constexpr const char* kDemoWord = "/Demo";
inline constexpr const char* kManualStartWord = "/ManualStart";
// "/Quit" when the program is idle (no backup or restore in progress, no window open but the task
// monitor and the log viewer); refused otherwise. The package's removal sends it.
inline constexpr const char* kQuitIfIdleWord = "/QuitIfIdle";

}  // namespace shell
