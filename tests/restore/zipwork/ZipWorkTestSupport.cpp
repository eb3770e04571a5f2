/*
 * Gives the tests of the archive jobs their scripted answers, their archives, and a way to open
 * one and pick rows. A prompt first records what it was asked, then takes the next scripted
 * answer, so a test can check the questions as well as the outcome. Once a script runs out a fixed
 * default answers, and a test scripts only what it cares about. Archives come from the program's
 * own writer or from Python's zipfile.
 */
#include "tests/restore/zipwork/ZipWorkTestSupport.h"

#include <filesystem>
#include <fstream>

#include "restore/zipwork/ZipOpenJob.h"
#include "tests/support/RunProgram.h"

namespace ziptest {

using restore::ZipAnswer;

ScriptedPrompts::Password ScriptedPrompts::AskPassword(bool retry) {
    passwordRetries.push_back(retry);
    if (m_password < passwords.size()) return passwords[m_password++];
    return Password{ZipAnswer::Ok, "secret"};
}

ScriptedPrompts::Overwrite ScriptedPrompts::AskOverwrite(const std::string& targetPath) {
    overwritePaths.push_back(targetPath);
    if (m_overwrite < overwrites.size()) return overwrites[m_overwrite++];
    return Overwrite{ZipAnswer::Yes, false};
}

ZipAnswer ScriptedPrompts::AskYesNoCancel(const std::string&, const std::string& text) {
    questionTexts.push_back(text);
    if (m_question < questions.size()) return questions[m_question++];
    return ZipAnswer::Yes;
}

void ScriptedPrompts::ShowError(const std::string&, const std::string& text) { errors.push_back(text); }

// There is no list of answers here: without onVolume the volume is refused.
bool ScriptedPrompts::AskVolume(uint32_t volume) {
    volumes.push_back(volume);
    return onVolume ? onVolume(volume) : false;
}

void WriteOurArchive(const std::string& path, const std::vector<Entry>& entries, const std::string& scratch,
                     const std::string& password, platform::ArchiveEncryption encryption,
                     platform::ArchiveCompression method, uint64_t volumeSize) {
    // Declared before the archive and so destroyed after it, because the archive is handed its
    // address.
    struct NextVolume : platform::ArchiveVolumeCallback {
        bool OnVolume(uint64_t) override { return true; }
    } nextVolume;
    platform::ArchiveObject archive;
    archive.ArchiveSetVolumeCallback(&nextVolume, 3);
    archive.ArchiveOpen(path, volumeSize ? platform::ArchiveOpenMode::createVolumes : platform::ArchiveOpenMode::create,
                        volumeSize);
    archive.ArchiveSetCompressionMethod(method);
    if (!password.empty()) {
        archive.ArchiveSetPassword(password);
        archive.ArchiveSetEncryption(encryption);
    }
    std::filesystem::create_directories(scratch);
    int n = 0;
    for (const Entry& entry : entries) {
        // Sources are numbered, not named after their entries, so equal names or names with
        // folders cannot clash in scratch: the third entry comes from source2, or source2d for a
        // folder.
        const std::string source = scratch + "/source" + std::to_string(n++) + (entry.folder ? "d" : "");
        if (entry.folder) {
            std::filesystem::create_directories(source);
        } else {
            // The temporary stream closes as this statement ends, so the content is written out
            // before the file is added.
            std::ofstream(source, std::ios::binary) << entry.content;
        }
        archive.ArchiveAddFile(source, entry.name);
    }
    archive.ArchiveClose();
}

// The body runs at the top level of the script with the open archive as z, so its first line must
// not be indented. The path travels as an argument and needs no quoting.
int PythonZip(const std::string& path, const std::string& body) {
    const std::string script = "import sys, zipfile\n"
                               "z = zipfile.ZipFile(sys.argv[1], 'w')\n" +
                               body + "\nz.close()\n";
    std::string output;
    return testsupport::RunProgram({"/usr/bin/python3", "-c", script, path}, &output, &output);
}

int OpenInViewer(restore::ZipWorkerRecord& record, const std::string& path, const std::string& temp,
                 ScriptedPrompts& prompts) {
    const std::filesystem::path p(path);
    // The record keeps the folder with its closing slash: /a/b.zip becomes /a/ and b.zip.
    record.archiveFolder = p.parent_path().string() + "/";
    record.archiveName = p.filename().string();
    record.tempFolder = temp;
    return restore::RunViewerOpenJob(record, prompts).code;
}

std::vector<uint32_t> AllRows(const restore::ZipWorkerRecord& record) {
    std::vector<uint32_t> rows(record.rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
}

// Rows come in the order of the names, not of the record. A name held by several rows gives them
// all, and an unknown name adds nothing.
std::vector<uint32_t> RowsNamed(const restore::ZipWorkerRecord& record, const std::vector<std::string>& names) {
    std::vector<uint32_t> rows;
    for (const std::string& name : names)
        for (uint32_t i = 0; i < record.rows.size(); ++i)
            if (record.rows[i].name == name) rows.push_back(i);
    return rows;
}

}  // namespace ziptest
