#pragma once
// "Test": every row of an archive window decrypted and decompressed against its CRC-32, with the
// password questions and one question for each row that failed. Runs on the job's thread.

#include <cstdint>
#include <vector>

#include "engine/archives/ZipJob.h"

namespace restore {

class ZipEntryAccess;

// Tests the rows `order` names. `result.allPassed` says whether no row failed, `result.skipped`
// which rows were left untested at the password question ("Saltar", or "Saltar Todos", which passes
// over every later row the password in hand does not open), `result.rowsDone` how many rows were
// handled before the job ended and `result.rowsTested` how many of them were read.
ZipJobResult RunTestJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access,
                        const std::vector<uint32_t>& order);

// The text the window shows after a test: the job's result and the number of rows it had to test,
// with the files left untested named; a cancelled test says how many rows it had tested.
std::string TestEndText(const ZipJobResult& result, uint64_t rowCount, bool browser);

}  // namespace restore
