#pragma once
// The questions a worker asks that are more than a message box: a password (first ask, or again
// after a wrong one, with "Saltar"), folders to confirm or change, rows to tick, a file to overwrite
// (with apply-to-all), an offer beside a message and a file to pick. They go to the current
// Prompter like its message boxes; what an unattended prompter answers is said at each default
// below.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace platform::ui {

// The password prompt: retry names a password that did not fit and offers "Saltar"; with
// offerSkipRest a retry also offers "Saltar Todos" (this file and every later one the password in
// hand does not open).
struct PasswordQuestion {
    bool retry = false;
    bool offerSkipRest = false;
};
enum class PasswordChoice { Ok, Skip, Cancel, SkipRest };
struct PasswordReply {
    PasswordChoice choice = PasswordChoice::Cancel;
    std::string password;  // read only with Ok
};

// One row of a folder list the user may change: its label and its path (ending with "/").
struct FolderRow {
    std::string label;
    std::string path;
};

// One row of a tick list: ticked or not; a row that cannot be ticked stays unticked.
struct TickRow {
    std::string text;
    bool tickable = true;
    bool ticked = false;
};

// Whether to write over an existing file; the times let an answerer choose by them.
struct OverwriteQuestion {
    std::string caption;
    std::string text;
    std::string path;
    time_t newTime = 0;       // of the copy that would replace it
    time_t existingTime = 0;  // of the file there now
};
enum class OverwriteChoice { Yes, No, Cancel };
struct OverwriteReply {
    OverwriteChoice choice = OverwriteChoice::Yes;
    bool applyToAll = false;  // read only with Yes and No
};

// A message with an offer beside it: OK closes it (Enter and Esc too); only the button named
// `offer` takes the offer.
struct OfferQuestion {
    std::string caption;
    std::string text;
    std::string offer;
};

// A file to open: the caption, where the choice starts and the name it must match.
struct OpenFileQuestion {
    std::string caption;
    std::string initialPath;
    std::string namePattern;
};

}  // namespace platform::ui
