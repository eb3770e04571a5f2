#pragma once
// The password of a restore's encrypted archives, from the request to the key the archives read
// with: given with the request (a command line) or asked through the restore's prompter, held
// wiped (the archive layer's ZipPassword), and proven once it opened a file of the archive being
// read. A restore asks one question of it, whichever archive or file refused what it holds.

#include <string_view>

#include "platform/zip/ZipPassword.h"

namespace platform::ui {
class Prompter;
}

namespace engine {

class RestorePassword {
public:
    // What the restore does after the question.
    enum class Turn {
        Try,     // read again with Key()
        Skip,    // go on without the file (or end with a wrong password, where nothing else is read)
        Cancel,  // the person cancelled
    };

    // Asked when an archive needs it.
    RestorePassword() = default;
    // Given: tried first, once, before the person is asked.
    static RestorePassword Given(std::string_view text);

    // The one question: the next password to try. The given one while it has not been tried;
    // else the person's answer, asked as "again" (with "Saltar") when `refused` says a password
    // did not fit. Try makes the answer the key, not yet proven.
    Turn Next(platform::ui::Prompter& questions, bool refused);

    // A password is held: given and tried, or answered.
    bool Held() const { return m_held; }
    const platform::zip::ZipPassword& Key() const { return m_key; }

    // The catalogue tells whether its files are encrypted: only then does a file that opens
    // prove the password.
    void ExpectEncryptedFiles(bool encrypted) { m_encryptedFiles = encrypted; }
    void FileOpened() { m_proven = m_proven || m_encryptedFiles; }
    // It opened another file of the archive: a file it does not open is damaged.
    void Prove() { m_proven = true; }
    bool Proven() const { return m_proven; }
    // Another archive is opened: the key is proven again with its files.
    void ArchiveChanged() { m_proven = false; }

private:
    platform::zip::ZipPassword m_given;
    bool m_givenPending = false;
    platform::zip::ZipPassword m_key;
    bool m_held = false;
    bool m_encryptedFiles = false;
    bool m_proven = false;
};

}  // namespace engine
