#include "engine/run/AddOneVersion.h"

#include "platform/zip/CZipException.h"

namespace engine {

AddedVersion AddOneVersion(platform::ArchiveObject& archive, platform::ArchiveAddInfo& add,
                           const std::function<bool()>& readAgain) {
    for (int reads = 1;; ++reads) {
        add.takeChangedAsRead = reads == kReadsOfAChangingFile;
        try {
            if (!archive.ArchiveAddFileWithInfo(add))
                return {false, {}, reads};
            return {true, archive.ArchiveLastRead(), reads};
        } catch (const platform::CZipException& e) {
            if (e.m_iCause != platform::CZipException::fileChanged)
                throw;
        }
        // What was read is no one version of the file: its entry goes, and the file is read again.
        archive.ArchiveCloseNewEntry(true);
        if (!readAgain())
            return {false, {}, reads};
    }
}

std::string GrownWhileReadText(const std::string& path, uint64_t bytes) {
    return "[" + path + "] creció mientras se leía: guardado como era al abrirlo, " + std::to_string(bytes) +
           " bytes";
}

std::string ChangedWhileReadText(const std::string& path) {
    return "[" + path + "] cambió mientras se leía: guardado como se leyó, puede ser inconsistente";
}

}  // namespace engine
