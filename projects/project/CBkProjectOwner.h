#pragma once
// What a project takes from whoever holds it (the project manager): the live configuration, of
// which the project keeps a private copy, the backup log and error counter its runs write to, the
// slots that limit how many scheduled runs work at once, and the archive index into which
// runs enter their archives.

#include <memory>
#include <string>

class CBkArchiveIndex;
class CBkTaskSlots;
class CLogFile;
class CZkBkConfig;
class CZkErrorCounter;

class CBkProjectOwner {
public:
    virtual ~CBkProjectOwner() = default;

    virtual CZkBkConfig& GetConfiguration() = 0;
    virtual CLogFile* GetBackupLog() = 0;
    virtual CZkErrorCounter* GetErrorCounter() = 0;
    // The task limit's slots: one object for the owner's life, whose limit a configuration apply
    // changes. Null: no limit.
    virtual std::shared_ptr<CBkTaskSlots> GetTaskSlots() { return nullptr; }
    // Null when there is no index.
    virtual CBkArchiveIndex* GetArchiveIndex() { return nullptr; }
    // The backups and restores at work now, for the log ("backup of Fotos, restore of Docs"); empty
    // when none.
    virtual std::string DescribeOtherWork() const { return {}; }
    // A run of one of its projects has been made: its thread waits for its first resume.
    virtual void OnRunCreated() {}
};
