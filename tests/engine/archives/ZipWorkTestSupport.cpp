/*
 * Gives archive tests their scripted user, their sample archives and short ways to run the
 * viewer's jobs. ScriptedPrompts stands in for the dialogs: it records each question and answers
 * from lists the test fills beforehand, with a fixed answer once a list runs out. WriteOurArchive
 * writes one archive from entries in memory, and WriteChain calls it repeatedly to make a series
 * whose members each carry the catalogue as it stood at that point. The remaining functions open
 * an archive into a worker record, test its rows or pick rows by index.
 */
#include "tests/engine/archives/ZipWorkTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/ProjectFileNames.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipOpenJob.h"
#include "engine/archives/ZipTestJob.h"
#include "tests/support/RunProgram.h"

namespace ziptest {

using platform::ui::Answer;
using platform::ui::Buttons;

namespace {

// The volume and the file a volume question names: "... disk N" or "... volume N of the archive:\n[file]".
std::pair<uint32_t, std::string> VolumeAskedFor(const std::string& text) {
    // The first run of digits is taken as the volume, because stoul stops at the first character
    // that is not a digit. "disk 3 of the archive:\n[b.zip]" gives 3 and "b.zip". A text without
    // digits gives volume 0.
    const size_t digits = text.find_first_of("0123456789");
    const uint32_t volume = digits == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(text.substr(digits)));
    const size_t open = text.find('[');
    // When there is no opening bracket, this search starts at npos and finds nothing, so the file
    // comes back empty.
    const size_t close = text.find(']', open);
    return {volume, open == std::string::npos || close == std::string::npos ? "" : text.substr(open + 1, close - open - 1)};
}

}  // namespace

// The set of buttons, not the wording, decides which list a prompt is recorded in and how it is
// answered.
Answer ScriptedPrompts::Ask(const platform::ui::Prompt& prompt) {
    switch (prompt.buttons) {
    case Buttons::Ok:
        errors.push_back(prompt.text);
        return Answer::Ok;
    case Buttons::YesNoCancel:
        questionTexts.push_back(prompt.text);
        // Scripted answers are used up in order across all the jobs that share this object. Once
        // they run out, the answer is Yes.
        return m_question < questions.size() ? questions[m_question++] : Answer::Yes;
    case Buttons::OkCancel: {
        const auto [volume, file] = VolumeAskedFor(prompt.text);
        volumes.push_back(volume);
        volumeFiles.push_back(file);
        // Without an onVolume handler a request for a volume is cancelled. With one, the handler
        // can put the volume in place before it returns true.
        return onVolume && onVolume(volume) ? Answer::Ok : Answer::Cancel;
    }
    default:
        otherPrompts.push_back(prompt.text);
        return Answer::Cancel;
    }
}

// After the scripted replies, "secret" is given every time, so a test whose archive has another
// password must queue it in passwords.
platform::ui::PasswordReply ScriptedPrompts::AskPassword(const platform::ui::PasswordQuestion& question) {
    passwordRetries.push_back(question.retry);
    skipRestOffers.push_back(question.offerSkipRest);
    if (m_password < passwords.size()) return passwords[m_password++];
    return {platform::ui::PasswordChoice::Ok, "secret"};
}

platform::ui::OverwriteReply ScriptedPrompts::AskOverwrite(const platform::ui::OverwriteQuestion& question) {
    overwritePaths.push_back(question.path);
    if (m_overwrite < overwrites.size()) return overwrites[m_overwrite++];
    return {platform::ui::OverwriteChoice::Yes, false};
}

// The text goes into errors as well as viewerOffers, so a test that counts errors counts these
// offers too.
bool ScriptedPrompts::AskOffer(const platform::ui::OfferQuestion& question) {
    errors.push_back(question.text);
    viewerOffers.push_back(question.text);
    return chooseViewer;
}

// Each entry's content is first written to a file under scratch and then added under the entry's
// name. A given insertDisk selects a spanned archive even when volumeSize is set; otherwise a
// volumeSize other than zero selects volumes, and zero a plain archive. The encryption argument
// has no effect when the password is empty.
void WriteOurArchive(const std::string& path, const std::vector<Entry>& entries, const std::string& scratch,
                     const std::string& password, platform::ArchiveEncryption encryption,
                     platform::ArchiveCompression method, uint64_t volumeSize,
                     const std::function<bool(uint32_t)>& insertDisk) {
    // It is declared before the archive that holds its address, so it is destroyed after it. It
    // keeps only a reference to insertDisk, which lives as long as the call.
    struct NextVolume : platform::ArchiveVolumeCallback {
        explicit NextVolume(const std::function<bool(uint32_t)>& insert) : insertDisk(insert) {}
        bool OnVolume(uint64_t) override { return !insertDisk || insertDisk(m_uVolumeNeeded); }
        const std::function<bool(uint32_t)>& insertDisk;
    } nextVolume(insertDisk);
    platform::ArchiveObject archive;
    archive.ArchiveSetVolumeCallback(&nextVolume, 3);
    using enum platform::ArchiveOpenMode;
    archive.ArchiveOpen(path, insertDisk ? createSpanned : volumeSize ? createVolumes : create, volumeSize);
    archive.ArchiveSetCompressionMethod(method);
    if (!password.empty()) {
        archive.ArchiveSetPassword(password);
        archive.ArchiveSetEncryption(encryption);
    }
    std::filesystem::create_directories(scratch);
    int n = 0;
    for (const Entry& entry : entries) {
        // The source names are only numbered. The "d" keeps a folder from meeting a file of the
        // same number when scratch is used again: entry 0 is "source0" as a file and "source0d" as
        // a folder.
        const std::string source = scratch + "/source" + std::to_string(n++) + (entry.folder ? "d" : "");
        if (entry.folder) {
            std::filesystem::create_directories(source);
        } else {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before ArchiveAddFile reads it.
            std::ofstream(source, std::ios::binary) << entry.content;
        }
        archive.ArchiveAddFile(source, entry.name);
    }
    archive.ArchiveClose();
}

// Numbers below 10 are padded to two digits, so 3 ends in "03.zip" and 12 in "12.zip".
std::string ChainArchiveName(int number, const std::string& project) {
    return project + "_m13-12-2026_10#00#" + std::string(number < 10 ? "0" : "") + std::to_string(number) + ".zip";
}

// One catalogue grows through the whole loop, so the list stored in a later archive also covers
// the files of the earlier ones. The paths come back in chain order.
std::vector<std::string> WriteChain(const std::string& folder,
                                    const std::vector<std::vector<std::pair<std::string, std::string>>>& archives,
                                    const std::string& scratch, const std::string& project,
                                    const std::string& catalogueEntry) {
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(scratch);
    CBkProjectFileList catalogue;
    catalogue.Folders.push_back(std::make_unique<CBkFileListFolder>(&catalogue, "/home/ana/Docs/", 7));
    CBkFileListFolder& root = *catalogue.Folders.front();
    root.AssignUniqueName(-1);
    std::vector<std::string> paths;
    for (size_t k = 0; k < archives.size(); ++k) {
        for (const auto& [name, content] : archives[k]) {
            // The folder part keeps its slash: "sub/a.txt" becomes "sub/" and "a.txt", and a name
            // without a slash gets an empty folder.
            const size_t slash = name.find_last_of('/');
            CBkFileEntry entry;
            entry.Folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
            entry.FileName = name.substr(slash == std::string::npos ? 0 : slash + 1);
            entry.Size = static_cast<int64_t>(content.size());
            // Files first seen in a later archive are one second newer for each step along the
            // chain.
            entry.Time = platform::Time(1'700'000'000 + static_cast<int64_t>(k));
            entry.Attributes = 0x20;
            CBkFileListFolder::SetHashes(entry);
            // A file already listed by an earlier archive is changed in place, so it never appears
            // twice. Its number goes back to 0 so that it does not keep pointing to the earlier
            // archive.
            if (CBkFileEntry* old = root.FindEntry(entry.Folder, entry.FileName)) {
                old->ArchiveNumber = 0;
                old->Size = entry.Size;
            } else {
                root.AppendEntry(entry);
            }
        }
        const std::string path = folder + "/" + ChainArchiveName(static_cast<int>(k) + 1, project);
        const std::string list = scratch + "/list" + std::to_string(k);
        // The list has to be saved before its archive is written, because it becomes that
        // archive's last entry.
        catalogue.Save(list, path);
        std::vector<Entry> entries;
        const std::string top = root.GetArchiveFolderName(static_cast<int>(k) + 1);
        for (const auto& [name, content] : archives[k]) entries.push_back({top + "/" + name, content});
        std::ifstream in(list, std::ios::binary);
        entries.push_back({catalogueEntry.empty() ? std::string(projects::kCatalogueFileName) : catalogueEntry,
                           std::string(std::istreambuf_iterator<char>(in), {})});
        WriteOurArchive(path, entries, scratch + "/a" + std::to_string(k));
        paths.push_back(path);
    }
    return paths;
}

// The body is made of unindented Python statements that use the open archive z. The path is passed
// as an argument and not pasted into the script, so it needs no quoting. What the script prints is
// collected and dropped.
int PythonZip(const std::string& path, const std::string& body) {
    const std::string script = "import sys, zipfile\n"
                               "z = zipfile.ZipFile(sys.argv[1], 'w')\n" +
                               body + "\nz.close()\n";
    std::string output;
    return testsupport::RunProgram({"/usr/bin/python3", "-c", script, path}, &output, &output);
}

int OpenInViewer(engine::ZipWorkerRecord& record, const std::string& path, ScriptedPrompts& prompts) {
    return engine::RunViewerOpenJob(record, prompts, path).code;
}

// If opening fails, the result holds that code and no test is run. Both jobs share the same
// prompts, so testing carries on with the scripted answers that opening left over.
engine::ZipJobResult TestEveryRow(const std::string& path, const std::string& temp, ScriptedPrompts& prompts) {
    const std::shared_ptr<engine::ZipWorkerRecord> recordHeld = std::make_shared<engine::ZipWorkerRecord>(engine::ZipWindowKind::Viewer, temp);
    engine::ZipWorkerRecord& record = *recordHeld;
    engine::ZipJobResult opened;
    opened.code = OpenInViewer(record, path, prompts);
    if (opened.code != engine::kJobDone) return opened;
    engine::ZipOpenArchiveAccess access(recordHeld);
    return engine::RunTestJob(record, prompts, access, AllRows(record));
}

std::vector<uint32_t> AllRows(const engine::ZipWorkerRecord& record) {
    std::vector<uint32_t> rows(record.rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
}

// The result follows the order of names, then archive order. With rows a, b, a, asking for b and a
// gives 1, 0, 2. A name that matches no row adds nothing, so a misspelt one goes unnoticed here.
std::vector<uint32_t> RowsNamed(const engine::ZipWorkerRecord& record, const std::vector<std::string>& names) {
    std::vector<uint32_t> rows;
    for (const std::string& name : names)
        for (uint32_t i = 0; i < record.rows.size(); ++i)
            if (record.rows[i].name == name) rows.push_back(i);
    return rows;
}

}  // namespace ziptest
