#pragma once
// What a project takes from whoever holds it (the project manager): the live configuration, of
// which the project keeps a private copy, the backup log and error counter its runs write to, the
// slots that limit how many scheduled runs work at once, and the archive index into which
// runs enter their archives.

#include <memory>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/HeldFolder.h"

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
    // Success while the folder its projects lie in still stands at its path as the owner opened it
    // at the start; else why not (the folder was moved away and something else put at its name):
    // nothing of a project is written or removed at that path then. Success when it holds no folder.
    virtual platform::Status CheckProjectsFolder() const { return {}; }
    // That folder as the owner holds it since the start, for a project's folder made, written and
    // removed through it (never through its path); none when the owner holds no folder.
    virtual platform::HeldFolder HeldProjectsFolder() const { return {}; }
    // A run of one of its projects has been made: its thread waits for its first resume.
    virtual void OnRunCreated() {}
};
