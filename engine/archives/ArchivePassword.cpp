/*
 * Supplies the next password to try on an encrypted archive: the given one on the first call,
 * without a question, and after that the prompter's answers. Each password handed out becomes the
 * held key and starts unproven.
 */
#include "engine/archives/ArchivePassword.h"

#include "platform/ui/Prompter.h"

namespace engine {

ArchivePassword ArchivePassword::Given(std::string_view text) {
    ArchivePassword password;
    password.m_given = text;
    password.m_givenPending = true;
    return password;
}

ArchivePassword::Turn ArchivePassword::Next(platform::ui::Prompter& questions, bool refused, bool offerSkipRest) {
    using platform::ui::PasswordChoice;
    if (m_givenPending) {
        m_givenPending = false;
        TakeKey(m_given.View());
        return Turn::Try;
    }
    platform::ui::PasswordReply reply = questions.AskPassword({refused, refused && offerSkipRest});
    switch (reply.choice) {
    case PasswordChoice::Ok: break;
    case PasswordChoice::Skip: return Turn::Skip;
    // A caller that did not offer this choice gets a plain Skip, so it need not handle SkipRest.
    case PasswordChoice::SkipRest: return offerSkipRest ? Turn::SkipRest : Turn::Skip;
    case PasswordChoice::Cancel: return Turn::Cancel;
    }
    TakeKey(reply.password);
    reply.password.assign(reply.password.size(), '\0');  // the answer's own copy, overwritten in place
    return Turn::Try;
}

void ArchivePassword::TakeKey(std::string_view text) {
    // Compared before m_key is overwritten: the same password typed again keeps its list of
    // archives.
    if (!m_held || text != m_key.View())
        m_provenIn.clear();
    m_key = text;
    m_held = true;
    m_proven = false;
}

}  // namespace engine
