/*
 * Checks a project as a whole and stops at the first failure, whose message goes back unchanged.
 * The full check takes the root folders and target first, then the mail if asked for, then the
 * schedule. Whether mail can go out depends on both the project's actions and the account in the
 * shared configuration.
 */
#include "projects/project/ProjectRules.h"

#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/RootNesting.h"
#include "projects/stored/TypedValues.h"

namespace projects {

namespace {

platform::Status RuleRefused(const std::string& text) { return platform::Error("", "", text); }

platform::Status CheckProjectSchedule(const CBkProject& project) {
    for (const CBkScheduleItem& item : project.GetSchedule()) {
        // A disabled entry may hold a day that never comes without blocking the project.
        if (!item.Enabled)
            continue;
        // Only the seven weekday bits count (1 to 64): a Day of 128 masks to 0 and is refused like
        // an empty one.
        if (item.Kind == ScheduleKind::Weekly && (item.Day & 0x7F) == 0)
            return RuleRefused("Una ejecución semanal de las " + item.Time.Format("%H:%M") +
                               " no tiene ningún día de la semana: no llegaría nunca");
        // Day 0 stands for the last day, which every month has, so only a numbered day is checked.
        if (item.Kind == ScheduleKind::Yearly && item.Day != 0)
            if (platform::Status day = CheckYearlyDay(item.Month, item.Day); !day)
                return day;
    }
    return {};
}

}  // namespace

platform::Status CheckProjectRunRules(const CBkProject& project) {
    // Read once, so that all roots are compared against the same mount table.
    const MountTable mounts = platform::ReadMounts();
    for (int i = 0; i < project.GetRootCount(); ++i) {
        const CBkRootItem* root = project.GetRoot(i);
        if (platform::Status usable = CheckRootFolder(root->GetReadFolders(), project.GetRootFolders(root), mounts);
            !usable)
            return usable;
    }
    if (project.Target.iTargetType == TargetType::OtherFolder)
        return CheckFullPathSetting(project.Target.sFolder, "La carpeta de destino");
    return {};
}

platform::Status CheckMailCanBeSent(const CZkBkNotifyAccount& account, const std::string& projectAddress) {
    // Names only the first gap, in the order server, sender, recipient; either recipient address
    // is enough.
    const char* missing = account.sSmtpServer.empty()                            ? "no hay servidor SMTP"
                          : account.sEMailAddr.empty()                           ? "no hay dirección de remitente"
                          : account.sAdminEMail.empty() && projectAddress.empty() ? "no hay destinatario"
                                                                                   : nullptr;
    // The closing words about the project appear only when the recipient is the gap, since the
    // project can supply neither server nor sender.
    if (missing)
        return RuleRefused(std::string("\"Enviar email\" necesita la cuenta de correo: ") + missing +
                           " en la Configuración (\"Notificar\")" +
                           (account.sAdminEMail.empty() && projectAddress.empty() && !account.sSmtpServer.empty() &&
                                    !account.sEMailAddr.empty()
                                ? " ni en el proyecto"
                                : ""));
    if (platform::Status sender = CheckMailAddress(account.sEMailAddr, "La dirección de remitente de la Configuración");
        !sender)
        return sender;
    if (!account.sAdminEMail.empty())
        return CheckMailAddress(account.sAdminEMail, "El email del administrador de la Configuración");
    return {};
}

platform::Status CheckProjectMail(const CBkProject& project) {
    const CBkProjectActions& actions = project.Actions;
    if (!actions.bOnErrorEMail && !actions.bOnWarningEMail && !actions.bOnCompleteEMail)
        return {};
    CZkBkNotifyAccount account;
    {
        // Copied under the lock, so that the checks see one consistent account and run without
        // holding it.
        const std::lock_guard lock(project.GetConfig().GetLock());
        account = project.GetConfig().NotifyAccount;
    }
    return CheckMailCanBeSent(account, actions.sNotifyEMail);
}

platform::Status CheckProjectRules(const CBkProject& project, bool withMail) {
    if (platform::Status run = CheckProjectRunRules(project); !run)
        return run;
    if (withMail)
        if (platform::Status mail = CheckProjectMail(project); !mail)
            return mail;
    return CheckProjectSchedule(project);
}

}  // namespace projects
