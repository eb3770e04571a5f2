/*
 * Takes one of an archive's own files out by name and, for the catalogue, loads it from a
 * temporary folder. The two extraction functions differ only in how they write the file; both hand
 * that step to ExtractFound, which finds the entry and repeats the attempt with new passwords. The
 * caller's ArchivePassword is shared by all attempts, so a key found for one entry is tried first
 * on the next.
 */
#include "engine/archives/ArchiveCatalogue.h"

#include <algorithm>
#include <string_view>

#include "common/SpanishErrors.h"
#include "platform/core/FileSystem.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/ProjectFileNames.h"

using platform::CZipException;

namespace engine {
namespace {

// These causes mean the run was stopped, not that the entry is bad; ExtractFound passes them on
// instead of turning them into a result.
bool Stopping(const CZipException& e) {
    return e.m_iCause == CZipException::aborted || e.m_iCause == CZipException::abortedAction ||
           e.m_iCause == CZipException::abortedSafely;
}

// Folds only A to Z, so "Ñ" and "ñ" stay different. Names of unequal length never match, as both
// ends are given to std::equal.
bool SameNameAnyCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The entry of that name: the one spelt so when there is one (of two names that differ only in case,
// the one asked for), else the first whose name differs only in the case of its letters (an archive
// written where names have no case, "LASTFILESLIST.LST"). -1 when there is none.
int64_t FindOwnEntry(const platform::ArchiveObject& archive, const std::string& entryName) {
    const int64_t exact = archive.ArchiveFindEntry(entryName, platform::ArchiveCaseMode::sensitive, false);
    if (exact >= 0)
        return exact;
    platform::ArchiveEntryInfo info;
    const uint64_t count = archive.ArchiveGetEntryCount();
    for (uint64_t i = 0; i < count; ++i) {
        // An entry whose information cannot be read is passed over and the search goes on.
        if (archive.ArchiveGetEntryInfo(info, i) && SameNameAnyCase(info.GetName(), entryName))
            return static_cast<int64_t>(i);
    }
    return -1;
}

// ExtractOwnEntry's work, the entry found written by `extract`.
OwnEntryRead ExtractFound(platform::ArchiveObject& archive, const std::string& entryName,
                          const std::function<bool(uint64_t index)>& extract, ArchivePassword& password,
                          platform::ui::Prompter& questions, const std::function<bool()>& stopped, std::string* reason) {
    const int64_t index = FindOwnEntry(archive, entryName);
    if (index < 0)
        return OwnEntryRead::Missing;
    platform::ArchiveEntryInfo info;
    // If the information cannot be read the entry counts as unencrypted. That only skips the proof
    // of the key below; a wrong password is still noticed by its exception.
    const bool encrypted = archive.ArchiveGetEntryInfo(info, static_cast<uint64_t>(index)) && info.IsEncrypted();
    if (password.Held())
        archive.ArchiveSetPassword(password.Key());
    // Each turn is one attempt; only a wrong password leads to another, and every other outcome
    // returns or throws.
    for (;;) {
        try {
            // A plain false carries no exception, so `reason` stays as the caller left it.
            if (!extract(static_cast<uint64_t>(index)))
                return OwnEntryRead::Failed;
            // An unencrypted entry opens whatever the key is and so proves nothing about it; the
            // proof also needs an archive path to be recorded under.
            if (encrypted && !archive.ArchiveGetPath().empty())
                password.ProveIn(archive.ArchiveGetPath());
            return OwnEntryRead::Extracted;
        } catch (const CZipException& e) {
            // Tested first, because the test below would otherwise report a stop as Failed.
            if (Stopping(e))
                throw;
            if (e.m_iCause != CZipException::badPassword) {
                if (reason)
                    *reason = common::SpanishArchiveErrorText(e);
                return OwnEntryRead::Failed;
            }
        }
        const ArchivePassword::Turn turn = password.Next(questions, password.Held());
        // `stopped` is asked after the question returns, so a stop made while it was open wins
        // even over a newly entered key.
        if ((stopped && stopped()) || turn == ArchivePassword::Turn::Cancel)
            return OwnEntryRead::Cancelled;
        if (turn != ArchivePassword::Turn::Try)
            return OwnEntryRead::Skipped;
        archive.ArchiveSetPassword(password.Key());
    }
}

}  // namespace

OwnEntryRead ExtractOwnEntry(platform::ArchiveObject& archive, const std::string& entryName, const std::string& folder,
                             const std::string& newName, ArchivePassword& password, platform::ui::Prompter& questions,
                             const std::function<bool()>& stopped, std::string* reason) {
    const auto extract = [&](uint64_t index) { return archive.ArchiveExtractEntry(index, folder, true, newName, 65536); };
    return ExtractFound(archive, entryName, extract, password, questions, stopped, reason);
}

OwnEntryRead ExtractOwnEntryIn(platform::ArchiveObject& archive, const std::string& entryName,
                               const platform::HeldFolder& folder, const std::string& newName, ArchivePassword& password,
                               platform::ui::Prompter& questions, const std::function<bool()>& stopped,
                               std::string* reason) {
    const auto extract = [&](uint64_t index) { return archive.ArchiveExtractEntryIn(index, folder, newName, 65536); };
    return ExtractFound(archive, entryName, extract, password, questions, stopped, reason);
}

ArchiveCatalogue ReadArchiveCatalogue(platform::ArchiveObject& archive, const std::string& tempParent,
                                      ArchivePassword& password, platform::ui::Prompter& questions,
                                      CZkProgressSink* progress, const std::function<bool()>& stopped) {
    ArchiveCatalogue read;
    const platform::Result<std::string> made = platform::MakeUniqueFolder(tempParent, "list-");
    if (!made) {
        // `read` keeps its initial Failed here; noFolder tells this case from an entry that could
        // not be read.
        read.noFolder = true;
        return read;
    }
    const std::string folder = *made + "/";
    // Removes the folder on every way out, including a stop thrown by the extraction. It refers to
    // the string inside `made`, which is declared earlier and so outlives it.
    struct Cleanup {
        const std::string& folder;
        ~Cleanup() { static_cast<void>(platform::RemoveTree(folder)); }
    } cleanup{*made};
    read.read = ExtractOwnEntry(archive, projects::kCatalogueFileName, folder, projects::kCatalogueFileName, password,
                                questions, stopped);
    if (read.read != OwnEntryRead::Extracted)
        return read;
    read.catalogue = std::make_unique<CBkProjectFileList>();
    read.catalogue->SetProgress(progress);
    // Must finish before the function returns, since the file goes with the folder. A failed load
    // still hands the catalogue back, with `loaded` false.
    read.loaded = read.catalogue->Load(folder + projects::kCatalogueFileName);
    // The catalogue outlives this call while the sink belongs to the caller, so the pointer is not
    // left behind in it.
    read.catalogue->SetProgress(nullptr);
    return read;
}

}  // namespace engine
