#pragma once
// The catalogue stored inside an archive (and the project file beside it), read the one way the
// restore, the ZIP browser and the archive removal read it: the entry found by its name whatever
// its case, taken out into a folder, and an encrypted one opened with the password in hand, the
// next one asked after a wrong one.

#include <functional>
#include <memory>
#include <string>

#include "engine/archives/ArchivePassword.h"

class CBkProjectFileList;
class CZkProgressSink;

namespace platform {
class ArchiveObject;
class HeldFolder;
}

namespace engine {

// How taking one of the archive's own files out ended.
enum class OwnEntryRead {
    Extracted,
    Missing,    // the archive holds no entry of that name
    Failed,     // it could not be read (damage, a full disk)
    Skipped,    // no password opened it and the person gave up on it ("Saltar")
    Cancelled,  // the password question was cancelled (or not answered), or `stopped` said so
};

// Takes entry `entryName` (spelt so, or else in any case of its letters: "LASTFILESLIST.LST") out of
// the open `archive` into `folder` (ending with '/') under `newName`.
// The archive reads with the key `password` holds; an encrypted entry that key does not open asks
// `password` for the next (through `questions`: first ask while none is held, else again) until
// it opens or the person gives up. Where it opens an encrypted entry the key counts as proven in
// that archive (ArchivePassword::ProveIn). A stop or a refused volume inside the archive layer
// passes on as the layer's exception. With `reason`, a failure's reason is put there (a full disk,
// damage).
OwnEntryRead ExtractOwnEntry(platform::ArchiveObject& archive, const std::string& entryName, const std::string& folder,
                             const std::string& newName, ArchivePassword& password, platform::ui::Prompter& questions,
                             const std::function<bool()>& stopped = {}, std::string* reason = nullptr);

// The same into the folder held open as `folder` (a program's own folder held since it was checked),
// the file `newName` (a plain name) made relative to it, never through its path.
OwnEntryRead ExtractOwnEntryIn(platform::ArchiveObject& archive, const std::string& entryName,
                               const platform::HeldFolder& folder, const std::string& newName, ArchivePassword& password,
                               platform::ui::Prompter& questions, const std::function<bool()>& stopped = {},
                               std::string* reason = nullptr);

// The catalogue of an archive, read through a private folder of its own.
struct ArchiveCatalogue {
    OwnEntryRead read = OwnEntryRead::Failed;
    // When extracted: the catalogue as loaded, whole when `loaded` (else what could be read, its
    // error with it).
    std::unique_ptr<CBkProjectFileList> catalogue;
    bool loaded = false;
    bool noFolder = false;  // no private folder could be made below the given one
};

// Extracts the catalogue of the open `archive` (ExtractOwnEntry) into a private folder made below
// `tempParent` and loads it, `progress` told of the load; the folder goes afterwards.
ArchiveCatalogue ReadArchiveCatalogue(platform::ArchiveObject& archive, const std::string& tempParent,
                                      ArchivePassword& password, platform::ui::Prompter& questions,
                                      CZkProgressSink* progress = nullptr, const std::function<bool()>& stopped = {});

}  // namespace engine
