#pragma once
// What a project takes from whoever holds it (the project manager): the live configuration, of
// which the project keeps a private copy, the backup log and error counter its runs write to, the
// semaphore that limits how many scheduled runs work at once, and the archive index into which
// runs enter their archives.

#include <memory>
#include <string>

class CBkArchiveIndex;
class CLogFile;
class CZkBkConfig;
class CZkErrorCounter;

namespace platform {
class Semaphore;
}

class CBkProjectOwner {
public:
    virtual ~CBkProjectOwner() = default;

    virtual CZkBkConfig& GetConfiguration() = 0;
    virtual CLogFile* GetBackupLog() = 0;
    virtual CZkErrorCounter* GetErrorCounter() = 0;
    // The task semaphore of the moment; a run keeps the one it took and gives its slot back to that
    // one, even when a configuration change has put another in its place. Null: no limit.
    virtual std::shared_ptr<platform::Semaphore> GetTaskSemaphore() { return nullptr; }
    // Null when there is no index.
    virtual CBkArchiveIndex* GetArchiveIndex() { return nullptr; }
    // The backups and restores at work now, for the log ("backup of Fotos, restore of Docs"); empty
    // when none.
    virtual std::string DescribeOtherWork() const { return {}; }
};
