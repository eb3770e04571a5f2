#pragma once
// "Test": every row of an archive window decrypted and decompressed against its CRC-32, with the
// password questions and one question for each row that failed. Runs on the job's thread.

#include <cstdint>
#include <vector>

#include "restore/zipwork/ZipJob.h"

namespace restore {

class ZipEntryAccess;

// Tests the rows `order` names. `result.allPassed` says whether no row failed, `result.skipped`
// which rows were left untested at the password question, and `result.rowsDone` how many rows were
// handled before the job ended.
ZipJobResult RunTestJob(ZipWorkerRecord& record, ZipJobPrompts& prompts, ZipEntryAccess& access,
                        const std::vector<uint32_t>& order);

// The text the window shows after a test: the job's result and the number of rows it had to test,
// with the files left untested named. Empty for a test the person cancelled.
std::string TestEndText(const ZipJobResult& result, uint64_t rowCount, bool browser);

}  // namespace restore
