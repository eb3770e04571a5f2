#pragma once
// The rules a whole project must meet, checked in one place: the editor's OK and the wizard's
// Finish before they store it, and every run before it starts. The pages check each value as it
// is typed with the same checks (TypedValues.h); this check also catches what no single page sees
// (a root that takes its sub-folders after another root was added inside it, a mail chosen on one
// page whose account lacks a sender). Each failure's Text() is the message for the person, in
// Spanish, as it stands.

#include <string>

#include "platform/core/Error.h"

class CBkProject;
struct CZkBkNotifyAccount;

namespace projects {

// What a run needs: root folders that are full paths and never nest (no file stored twice: a
// folder read by two roots, through a root's own box or through a folder entry below it that is
// used with its sub-folders), and a target it can use (a folder target names a full path).
platform::Status CheckProjectRunRules(const CBkProject& project);

// Everything a stored project must meet: CheckProjectRunRules, a mail it can send when it asks for
// one (a server and a sender in the configuration's account, and a recipient), and scheduled runs
// that can come (a weekly run on some weekday, a yearly run on a day that exists). Without
// `withMail` the mail is not checked: the editor passes false when the person left the project's
// mail as it was (older projects have the mail on errors on by default, with or without an
// account), so that such a project can still be edited.
platform::Status CheckProjectRules(const CBkProject& project, bool withMail = true);

// Whether the account can send a run's mail: a server, a sender address, and a recipient (the
// account's admin address or `projectAddress`, the project's own), each address a valid one.
platform::Status CheckMailCanBeSent(const CZkBkNotifyAccount& account, const std::string& projectAddress);

// The project's wish for mail after a run (on errors, warnings or completion) can be met by the
// configuration's account: server, sender and a recipient.
platform::Status CheckProjectMail(const CBkProject& project);

}  // namespace projects
