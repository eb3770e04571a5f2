#pragma once
// Where a job reads a row's entry. The viewer reads every row from the archive it holds open, by
// the entry's index; the browser reads each row from the archive of the backup chain that holds
// it, opening the chain's archives as the rows ask for them and finding the entry by its name.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/archives/CZkBkZipFileRecord.h"
#include "engine/archives/ZipJobQuestions.h"

namespace engine {

struct ZipWorkerRecord;

// The access shares the record with the job it serves: a job left running when its window goes
// keeps both for as long as it runs.
class ZipEntryAccess {
public:
    explicit ZipEntryAccess(std::shared_ptr<ZipWorkerRecord> record) : m_record(std::move(record)) {}
    virtual ~ZipEntryAccess() = default;

    // Makes the row's archive the open one; false when it cannot be opened.
    virtual bool Prepare(const CZkBkZipFileRecord& row) = 0;
    // The entry's index in the open archive; -1 when it holds none of that name.
    virtual int64_t FindEntry(const CZkBkZipFileRecord& row) = 0;
    // The name of the archive Prepare tried last.
    virtual std::string ArchiveName() const = 0;
    // The archive's path Prepare tried last ("" when none was found).
    virtual std::string ArchivePath() const = 0;
    // Why Prepare could not open the archive it tried last.
    virtual std::string FailureReason() const { return {}; }
    // The end of a job: nothing the job opened stays open (the browser closes the chain archive it
    // opened last, the viewer lets go of the folders its extraction opened).
    virtual void Finish() = 0;

    // Prepare, and when the archive cannot be opened, ask "Can't open archive ... Continue?" (with
    // the reason) once for each run of rows of that archive: Yes passes over the row (false),
    // anything else cancels.
    bool PrepareOrAsk(const CZkBkZipFileRecord& row, platform::ui::Prompter& prompts, bool* asked = nullptr);

protected:
    const std::shared_ptr<ZipWorkerRecord> m_record;

private:
    int m_lastAsked = 0;
};

// The viewer's: the archive it holds open.
class ZipOpenArchiveAccess : public ZipEntryAccess {
public:
    using ZipEntryAccess::ZipEntryAccess;
    bool Prepare(const CZkBkZipFileRecord&) override { return true; }
    int64_t FindEntry(const CZkBkZipFileRecord& row) override { return row.index; }
    std::string ArchiveName() const override;
    std::string ArchivePath() const override;
    void Finish() override;
};

// The browser's: the archives of the backup chain.
class ZipChainAccess : public ZipEntryAccess {
public:
    using ZipEntryAccess::ZipEntryAccess;
    bool Prepare(const CZkBkZipFileRecord& row) override;
    int64_t FindEntry(const CZkBkZipFileRecord& row) override;
    std::string ArchiveName() const override { return m_name; }
    std::string ArchivePath() const override { return m_path; }
    std::string FailureReason() const override { return m_reason; }
    void Finish() override;

private:
    int m_current = 0;
    bool m_opened = false;
    std::string m_name;
    std::string m_path;
    std::string m_reason;
};

// The path of chain archive `number` (1 = oldest): beside the opened archive, else where the
// archive index has it; "" when neither knows it or the number is not in the chain.
std::string GetArchivePath(const ZipWorkerRecord& record, int number);
// The name of chain archive `number`; "" when the number is not in the chain.
std::string GetArchiveName(const ZipWorkerRecord& record, int number);

}  // namespace engine
