#pragma once
// A file read and compressed ahead of its turn on a worker (ArchiveAddAhead.h), kept until the
// writing thread writes it: each pass the writing thread would make over the file (deflated, then
// stored when that did not pay), with the progress steps it would have reported.

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "platform/core/FileVersionRead.h"
#include "platform/zip/ArchiveModes.h"
#include "platform/zip/ZipEntryRecord.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipPassword.h"

namespace platform::zip {

struct ZipPreparedEntry {
    struct Pass {
        ZipEncodedData data;
        std::vector<uint64_t> steps;  // each buffer's bytes, as the pass's progress heard them
        std::exception_ptr failure;   // the pass ended with it after those steps
        bool made = false;
    };

    // What it was made with; the archive writes it only while these are still its own.
    ArchiveCompression method = ArchiveCompression::deflate;
    ArchiveEncryption encryption = ArchiveEncryption::none;
    std::shared_ptr<const ZipPassword> password;
    int level = -1;
    int smartLevel = 0;
    size_t bufferSize = 0;

    std::exception_ptr recordFailure;  // the record could not be made (a name no entry takes)
    ZipEntryRecord record;
    uint64_t size = 0;  // of the file when it was tested
    FileVersionRead read;  // what the last pass read, and how the file changed meanwhile
    Pass deflated;      // the first pass, with the archive's method
    Pass stored;        // made when the first did not pay
};

}  // namespace platform::zip
