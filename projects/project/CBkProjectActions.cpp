#include "projects/project/CBkProjectActions.h"

#include "common/CIniFile.h"

namespace {
constexpr const char* kSection = "Actions";
}

void CBkProjectActions::Read(const CIniFile& ini) {
    bOnErrorMsg = ini.GetBool(kSection, "bOnErrorMsg", true);
    bOnErrorEMail = ini.GetBool(kSection, "bOnErrorEMail", true);
    bOnWarningMsg = ini.GetBool(kSection, "bOnWarningMsg", false);
    bOnWarningEMail = ini.GetBool(kSection, "bOnWarningEMail", false);
    bOnCompleteMsg = ini.GetBool(kSection, "bOnCompleteMsg", true);
    bOnCompleteEMail = ini.GetBool(kSection, "bOnCompleteEMail", false);
    sNotifyEMail = ini.GetString(kSection, "sNotifyEMail", "");
    bRunBefore = ini.GetBool(kSection, "bRunBefore", false);
    sCmdBefore = ini.GetString(kSection, "sCmdBefore", "");
    bWaitBefore = ini.GetBool(kSection, "bWaitBefore", false);
    bRunAfter = ini.GetBool(kSection, "bRunAfter", false);
    sCmdAfter = ini.GetString(kSection, "sCmdAfter", "");
    bWaitAfter = ini.GetBool(kSection, "bWaitAfter", false);
    bShutDown = ini.GetBool(kSection, "bShutDown", false);
}

void CBkProjectActions::Write(CIniFile& ini) const {
    ini.SetBool(kSection, "bOnErrorMsg", bOnErrorMsg);
    ini.SetBool(kSection, "bOnErrorEMail", bOnErrorEMail);
    ini.SetBool(kSection, "bOnWarningMsg", bOnWarningMsg);
    ini.SetBool(kSection, "bOnWarningEMail", bOnWarningEMail);
    ini.SetBool(kSection, "bOnCompleteMsg", bOnCompleteMsg);
    ini.SetBool(kSection, "bOnCompleteEMail", bOnCompleteEMail);
    ini.SetString(kSection, "sNotifyEMail", sNotifyEMail);
    ini.SetBool(kSection, "bRunBefore", bRunBefore);
    ini.SetString(kSection, "sCmdBefore", sCmdBefore);
    ini.SetBool(kSection, "bWaitBefore", bWaitBefore);
    ini.SetBool(kSection, "bRunAfter", bRunAfter);
    ini.SetString(kSection, "sCmdAfter", sCmdAfter);
    ini.SetBool(kSection, "bWaitAfter", bWaitAfter);
    ini.SetBool(kSection, "bShutDown", bShutDown);
}
