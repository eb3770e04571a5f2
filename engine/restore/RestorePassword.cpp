/*
 * Hands out the passwords to try one at a time: the given one first, then each answer, which
 * replaces the key and drops the proof the one before it had earned.
 */
#include "engine/restore/RestorePassword.h"

#include "platform/ui/Prompter.h"

namespace engine {

RestorePassword RestorePassword::Given(std::string_view text) {
    RestorePassword password;
    password.m_given = text;
    password.m_givenPending = true;
    return password;
}

RestorePassword::Turn RestorePassword::Next(platform::ui::Prompter& questions, bool refused) {
    if (m_givenPending) {
        m_givenPending = false;
        m_key = m_given;
        m_held = true;
        m_proven = false;
        return Turn::Try;
    }
    platform::ui::PasswordReply reply = questions.AskPassword({refused});
    // Without an Ok the key held so far, and whether it is proven, stay as they were.
    if (reply.choice != platform::ui::PasswordChoice::Ok)
        return reply.choice == platform::ui::PasswordChoice::Skip ? Turn::Skip : Turn::Cancel;
    m_key = reply.password;
    reply.password.assign(reply.password.size(), '\0');  // the answer's own copy, overwritten in place
    m_held = true;
    m_proven = false;
    return Turn::Try;
}

}  // namespace engine
