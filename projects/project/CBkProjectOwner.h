#pragma once
// What a project takes from whoever holds it (the project manager): the live configuration, of
// which the project keeps a private copy, and the backup log and error counter its runs write to.

class CLogFile;
class CZkBkConfig;
class CZkErrorCounter;

class CBkProjectOwner {
public:
    virtual ~CBkProjectOwner() = default;

    virtual CZkBkConfig& GetConfiguration() = 0;
    virtual CLogFile* GetBackupLog() = 0;
    virtual CZkErrorCounter* GetErrorCounter() = 0;
};
