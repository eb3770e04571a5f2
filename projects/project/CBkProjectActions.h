#pragma once
// What a project does around a run: result messages and e-mails, commands before and after
// (stored and edited; nothing runs them) and the shutdown. Stored in project.cfg [Actions].

#include <string>

#include "platform/core/Error.h"

class CIniFile;

class CBkProjectActions {
public:
    // The keys in their stored order; a missing or empty key reads as the reader's default, which
    // differs from the constructor's for bOnCompleteMsg, bWaitBefore and bWaitAfter.
    // A value that could not be read is kept in `unread` (the first only; see SettingsReader).
    void Read(const CIniFile& ini, platform::Error* unread = nullptr);
    void Write(CIniFile& ini) const;
    // False, with a message for the user, when a text would break its line of the file.
    platform::Status CheckStoredTexts() const;

    bool operator==(const CBkProjectActions&) const = default;

    bool bOnErrorMsg = true;
    bool bOnErrorEMail = true;
    bool bOnWarningMsg = false;
    bool bOnWarningEMail = false;
    bool bOnCompleteMsg = false;
    bool bOnCompleteEMail = false;
    std::string sNotifyEMail;  // runs mail it as well as the configuration's administrator address
    bool bRunBefore = false;
    std::string sCmdBefore;
    bool bWaitBefore = true;
    bool bRunAfter = false;
    std::string sCmdAfter;
    bool bWaitAfter = true;
    bool bShutDown = false;
};
