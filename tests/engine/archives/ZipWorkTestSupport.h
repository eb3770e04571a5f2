#pragma once
// Helpers of the archive windows' job tests: a worker record on an archive, answers from a
// script, archives written by our layer and by Python's zipfile.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/zip/ArchiveObject.h"
#include "engine/archives/ZipJob.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace ziptest {

// Answers the jobs' questions from scripts (Yes, and OK with "secret", when a script runs out) and
// keeps every question asked: a message with OK is an error, one with Yes, No and Cancel a
// question, one with OK and Cancel the volume question (its volume and file read back from its
// text).
class ScriptedPrompts : public platform::ui::Prompter {
public:
    platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override;
    platform::ui::PasswordReply AskPassword(const platform::ui::PasswordQuestion& question) override;
    platform::ui::OverwriteReply AskOverwrite(const platform::ui::OverwriteQuestion& question) override;
    // Kept with the errors; answers `chooseViewer`.
    bool AskOffer(const platform::ui::OfferQuestion& question) override;

    std::vector<platform::ui::PasswordReply> passwords;
    std::vector<platform::ui::OverwriteReply> overwrites;
    std::vector<platform::ui::Answer> questions;
    std::function<bool(uint32_t)> onVolume;
    bool chooseViewer = false;

    std::vector<bool> passwordRetries;       // the retry flag of each password question
    std::vector<bool> skipRestOffers;        // whether each offered "Saltar Todos"
    std::vector<std::string> overwritePaths;
    std::vector<std::string> questionTexts;
    std::vector<std::string> errors;
    std::vector<std::string> viewerOffers;  // the errors that offered the viewer
    std::vector<uint32_t> volumes;
    std::vector<std::string> volumeFiles;
    std::vector<std::string> otherPrompts;  // the prompts with other buttons (none of the jobs')

private:
    size_t m_password = 0;
    size_t m_overwrite = 0;
    size_t m_question = 0;
};

struct Entry {
    std::string name;
    std::string content;
    bool folder = false;
};

// Writes an archive with our layer: each entry's content through a file below `scratch`; with a
// volume size, split into volumes (.z01 ...) of that size, or with insertDisk spanned over disks,
// insertDisk putting disk n (2 on) in the drive when the one before is full.
void WriteOurArchive(const std::string& path, const std::vector<Entry>& entries, const std::string& scratch,
                     const std::string& password = "",
                     platform::ArchiveEncryption encryption = platform::ArchiveEncryption::none,
                     platform::ArchiveCompression method = platform::ArchiveCompression::deflate,
                     uint64_t volumeSize = 0, const std::function<bool(uint32_t)>& insertDisk = {});

// A backup chain as the engine leaves it: `archives.size()` archives in `folder`, each holding the
// files given for it (relative name -> content) under the root folder's name in the archive, and
// the catalogue LastFilesList.lst of the chain up to it (named `catalogueEntry` in the archive when
// given). Returns the archives' paths, oldest first.
std::vector<std::string> WriteChain(const std::string& folder,
                                    const std::vector<std::vector<std::pair<std::string, std::string>>>& archives,
                                    const std::string& scratch, const std::string& project = "Docs",
                                    const std::string& catalogueEntry = {});
// The archive names of a chain of a project, one per second from 10:00:00.
std::string ChainArchiveName(int number, const std::string& project = "Docs");

// Runs Python's zipfile: `body` is Python code that sees `z`, a ZipFile open for writing at `path`.
int PythonZip(const std::string& path, const std::string& body);

// A record with the archive at `path` opened by the viewer's open job; the open's result code.
int OpenInViewer(engine::ZipWorkerRecord& record, const std::string& path, ScriptedPrompts& prompts);

// The archive at `path` opened by the viewer's open job and every row of it tested with `prompts`'
// answers: the test's result (the open's code, when the open failed).
engine::ZipJobResult TestEveryRow(const std::string& path, const std::string& temp, ScriptedPrompts& prompts);

// Every row number in archive order.
std::vector<uint32_t> AllRows(const engine::ZipWorkerRecord& record);
// The row numbers of the rows with these names.
std::vector<uint32_t> RowsNamed(const engine::ZipWorkerRecord& record, const std::vector<std::string>& names);

}  // namespace ziptest
