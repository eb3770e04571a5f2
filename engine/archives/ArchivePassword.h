#pragma once
// The password of encrypted archives, from the request to the key the archives read with: given
// with the request (a command line) or asked through the prompter, held wiped (the archive layer's
// ZipPassword), and proven once it opened a file of the archive being read. A restore asks one
// question of it, whichever archive or file refused what it holds; the archive windows' jobs and
// the archive removal hold theirs the same way.

#include <set>
#include <string>
#include <string_view>

#include "platform/zip/ZipPassword.h"

namespace platform::ui {
class Prompter;
}

namespace engine {

class ArchivePassword {
public:
    // What the reader does after the question.
    enum class Turn {
        Try,       // read again with Key()
        Skip,      // go on without the file (or end with a wrong password, where nothing else is read)
        Cancel,    // the person cancelled
        SkipRest,  // "Saltar Todos": go on without this file and every later one the key does not open
    };

    // Asked when an archive needs it.
    ArchivePassword() = default;
    // Given: tried first, once, before the person is asked.
    static ArchivePassword Given(std::string_view text);

    // The one question: the next password to try. The given one while it has not been tried;
    // else the person's answer, asked as "again" (with "Saltar", and with `offerSkipRest` also
    // "Saltar Todos") when `refused` says a password did not fit. Try makes the answer the key,
    // not yet proven; a key other than the one held is proven in no archive.
    Turn Next(platform::ui::Prompter& questions, bool refused, bool offerSkipRest = false);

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

    // For readers that go back and forth between the archives of a chain: the archives (by path)
    // where the key opened an encrypted file, or the person gave it again after a file failed with
    // it. There a failure of the data that the traditional cipher's weak check let through is
    // damage, not the password.
    void ProveIn(const std::string& archive) { m_provenIn.insert(archive); }
    bool ProvenIn(const std::string& archive) const { return m_provenIn.contains(archive); }

private:
    void TakeKey(std::string_view text);

    platform::zip::ZipPassword m_given;
    bool m_givenPending = false;
    platform::zip::ZipPassword m_key;
    bool m_held = false;
    bool m_encryptedFiles = false;
    bool m_proven = false;
    std::set<std::string> m_provenIn;
};

}  // namespace engine
