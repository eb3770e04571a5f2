#include "engine/run/StoredVersionNote.h"

namespace engine {

namespace {

// Written since it was selected, and growing while it was read: a write still going on when it
// was opened, which may have been a rewrite in place between its cut and its last write. A log
// appended to before the open and while it was read is told so too: nothing in the file tells the
// two apart, and what was read may then be less than one whole version.
bool GrownAfterAChange(const StoredVersion& stored) {
    return stored.changedSinceSelected && stored.read.change == platform::ReadChange::Grown;
}

// What happened before the file was opened, and while it was read; empty when nothing did.
std::string SincePart(const StoredVersion& stored) {
    if (stored.replaced)
        return "fue reemplazado mientras se hacía la copia: se guardó el más nuevo";
    if (stored.cutSinceSelected)
        return "se acortó desde que se seleccionó: guardado como se leyó, " + std::to_string(stored.read.bytesRead) +
               " bytes, puede estar incompleto";
    if (GrownAfterAChange(stored))
        return "cambió desde que se seleccionó";
    return {};
}

std::string ReadPart(const StoredVersion& stored) {
    const platform::FileVersionRead& read = stored.read;
    switch (read.change) {
    case platform::ReadChange::Grown:
        return "creció mientras se leía: guardado como era al abrirlo, " + std::to_string(read.bytesRead) + " bytes" +
               (GrownAfterAChange(stored) ? ", puede estar incompleto" : "");
    case platform::ReadChange::Cut:
        return "se acortó mientras se leía: guardado como se leyó, " + std::to_string(read.bytesRead) +
               " bytes, puede estar incompleto";
    case platform::ReadChange::Rewritten:
        return "cambió mientras se leía: guardado como se leyó, puede ser inconsistente";
    case platform::ReadChange::Replaced:
        return "fue reemplazado mientras se leía: se guardó el que se leyó, la copia siguiente leerá el nuevo";
    case platform::ReadChange::None:
    case platform::ReadChange::Deleted:
        break;
    }
    return {};
}

}  // namespace

VersionNote NoteOfStoredVersion(const std::string& path, const StoredVersion& stored) {
    const std::string since = SincePart(stored);
    const std::string during = ReadPart(stored);
    VersionNote note;
    if (since.empty() && during.empty())
        return note;
    // A file shorter at its open than the collect met it, or written since and growing while it was
    // read, may have been opened between the cut and the last write of a rewrite in place: what was
    // read may be less than one whole version.
    const bool halfWritten = stored.cutSinceSelected || GrownAfterAChange(stored);
    note.level = stored.read.IsOneVersion() && !halfWritten ? VersionNote::Level::Note : VersionNote::Level::Warning;
    note.text = "[" + path + "] " + since + (since.empty() || during.empty() ? "" : "; ") + during;
    const platform::ReadChange change = stored.read.change;
    note.readAgainNextRun = stored.replaced || halfWritten || change == platform::ReadChange::Cut ||
                            change == platform::ReadChange::Rewritten || change == platform::ReadChange::Replaced;
    return note;
}

}  // namespace engine
