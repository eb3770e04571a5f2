#include "projects/project/CBkProjectActions.h"

#include <utility>

#include "common/CIniFile.h"
#include "projects/stored/SettingsExchange.h"

namespace {

constexpr const char* kSection = "Actions";

// Every stored action, in the file's order: key, member and the value the reader gives a missing
// key. A new action is a member of CBkProjectActions and one line here.
template <class Job, class Actions>
void ExchangeActions(Job& job, Actions& a) {
    job(kSection, "bOnErrorMsg", a.bOnErrorMsg, true);
    job(kSection, "bOnErrorEMail", a.bOnErrorEMail, true);
    job(kSection, "bOnWarningMsg", a.bOnWarningMsg, false);
    job(kSection, "bOnWarningEMail", a.bOnWarningEMail, false);
    job(kSection, "bOnCompleteMsg", a.bOnCompleteMsg, true);  // the constructor's is false
    job(kSection, "bOnCompleteEMail", a.bOnCompleteEMail, false);
    job(kSection, "sNotifyEMail", a.sNotifyEMail, "", "La dirección de email");
    job(kSection, "bRunBefore", a.bRunBefore, false);
    job(kSection, "sCmdBefore", a.sCmdBefore, "", "El comando antes de la copia");
    job(kSection, "bWaitBefore", a.bWaitBefore, false);  // the constructor's is true
    job(kSection, "bRunAfter", a.bRunAfter, false);
    job(kSection, "sCmdAfter", a.sCmdAfter, "", "El comando después de la copia");
    job(kSection, "bWaitAfter", a.bWaitAfter, false);  // the constructor's is true
    job(kSection, "bShutDown", a.bShutDown, false);
}

}  // namespace

void CBkProjectActions::Read(const CIniFile& ini, platform::Error* unread) {
    projects::SettingsReader reader(ini);
    ExchangeActions(reader, *this);
    if (unread && !unread->IsSet())
        *unread = reader.Damage();
}

void CBkProjectActions::Write(CIniFile& ini) const {
    projects::SettingsWriter writer(ini);
    ExchangeActions(writer, *this);
}

platform::Status CBkProjectActions::CheckStoredTexts() const {
    projects::SettingsTextCheck check;
    ExchangeActions(check, *this);
    return check.GetError();
}
