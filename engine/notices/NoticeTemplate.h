#pragma once
// The notification templates of a finished backup run: which one a notice uses, and how it is
// filled in. A template (program texts 101 to 103) holds the subject between <SUBJECT> and
// </SUBJECT>, the window message between <MSG> and </MSG>, the e-mail body between <BODY> and
// </BODY>, the placeholders <#DATE> <#PRGVER> <#PRJNAME> <#STATUS> <#ERRNUM> <#WRNNUM>, and the
// tokens <\t>, <\n> and <\r> for TAB, LF and CR.

#include <cstdint>
#include <string>

#include "engine/notices/NamedFiles.h"
#include "platform/core/Time.h"

namespace engine {

// Program texts of the notices.
enum NoticeText : int {
    kTextVersionLabel = 27,    // before the product version
    kTextMailer = 98,          // the mailer name of every e-mail
    kTextStatusOk = 99,        // status of a run with result 0
    kTextStatusFailed = 100,   // status of any other run
    kTextCompleted = 101,      // template: a completed run
    kTextWarnings = 102,       // template: a run with warnings
    kTextErrors = 103,         // template: a run with errors
    kTextMailSent = 104,       // log line: the e-mail went out
    kTextMailFailed = 105,     // log line format, one %s: the mail error
    kTextComputerName = 106,   // format, one %s: put before </TITLE>
};

// The three flags of one kind of notice (window or e-mail).
struct NoticeFlags {
    bool onError = false;
    bool onComplete = false;
    bool onWarning = false;
};

// What a notice tells about a finished run.
struct RunOutcome {
    std::string projectName;
    int32_t runResult = 0;
    int errorCount = 0;
    int warningCount = 0;
    // The last message of the highest level (warning or error) the run logged; empty when none.
    std::string worstMessage;
    // When the run named its archive; Time::Empty() when it never did.
    platform::Time namingTime = platform::Time::Empty();
    // The files the run named in its log as it ended with them: those it left out, and those it
    // stored with a note or a warning (the window notice lists them).
    NamedFiles leftOut;
    NamedFiles storedWithNote;
};

// The surroundings a template is filled in: the time and the computer's name.
struct NoticeContext {
    platform::Time now;
    std::string computerName;  // empty when it cannot be read
    // Now and this computer's name.
    static NoticeContext Current();
};

// The template text number for a notice: errors (when there are any and the error flag is on)
// before a completed run (complete flag) before warnings (when there are any and the warning flag
// is on); 0 when no flag applies and no notice goes out.
int ChooseNoticeTemplate(const NoticeFlags& flags, int errorCount, int warningCount);

// Fills a template in place: date, version, computer name, project, status with the worst
// message, counters, every occurrence. With a width above 0 the worst message is broken at words
// into lines of at most `width` characters (BreakAtWords; the window notice passes 80); -1 leaves it
// whole (e-mail).
void FillMailTemplate(std::string& text, int width, const RunOutcome& outcome, const NoticeContext& context);

// The text between the first `startMark` and the next `endMark`; empty when either is missing.
std::string TemplatePart(const std::string& text, const char* startMark, const char* endMark);

}  // namespace engine
