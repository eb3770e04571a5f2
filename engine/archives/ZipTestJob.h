#pragma once
// "Test": every row of an archive window decrypted and decompressed against its CRC-32, with the
// password questions and one question for each row that failed. Runs on the job's thread.

#include <cstdint>
#include <vector>

#include "engine/archives/ZipJob.h"

struct CZkBkZipFileRecord;

namespace engine {

class ZipEntryAccess;

// Tests the rows `order` names. `result.allPassed` says whether no row failed, `result.skipped`
// which rows were left untested at the password question ("Saltar", or "Saltar Todos", which passes
// over every later row the password in hand does not open), `result.volumeMissing` which were left
// untested because a volume they lie in was not given (its question cancelled: no damage, and no
// question about the row), `result.unsupportedMethod` and `result.unsupportedCipher` which were left
// untested because their compression or encryption method is one the archive layer does not read
// (no damage either), `result.rowsDone` how many rows were
// handled before the job ended. A folder row (an archive's folder entry) is tested too, but it is
// no file: `result.filesDone` and `result.filesTested` count the files handled and read. A row that
// fails in an archive whose file was written to or cut since it was opened ends the job with
// kJobArchiveChanged, without a question.
ZipJobResult RunTestJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access,
                        const std::vector<uint32_t>& order);

// How many of the rows `order` names are files, not folder rows: what a test's end text counts.
uint64_t FilesAmongRows(const std::vector<CZkBkZipFileRecord>& rows, const std::vector<uint32_t>& order);

// The text the window shows after a test: the job's result and the number of files it had to test
// (`fileCount`, folder rows left out), with the files left untested named and why; a cancelled test says how
// many files it had tested, one that met its archive changed says so first.
std::string TestEndText(const ZipJobResult& result, uint64_t fileCount, bool browser);

}  // namespace engine
