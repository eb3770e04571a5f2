#include "projects/config/CZkBkConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/CIniFile.h"
#include "common/CLogFile.h"
#include "common/PathText.h"
#include "common/ScrambleKey.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"
#include "projects/stored/StoredFields.h"

namespace {

constexpr const char* kMain = "Main";
constexpr const char* kSafety = "Safety";
constexpr const char* kNotify = "Notify";
constexpr const char* kDrives = "DiskDrivesList";
constexpr const char* kCdProgram = "ExtCDProgram";

std::string ProgramFolder() { return common::AddBackslash(platform::ProgramHome()); }

std::string DefaultIniPath() { return ProgramFolder() + "QuentoBackup.ini"; }

// The outside disc-writing program proposed until the user names one.
constexpr const char* kDefaultCDWriterPath = "/usr/bin/brasero";

}  // namespace

CZkBkConfig::CZkBkConfig() : CZkBkConfig(DefaultIniPath()) {}

CZkBkConfig::CZkBkConfig(std::string iniPath)
    : m_iniPath(std::move(iniPath)), m_ini(std::make_unique<CIniFile>(m_iniPath)) {
    SetDefaults();
}

CZkBkConfig::CZkBkConfig(const CZkBkConfig& other) : m_ini(std::make_unique<CIniFile>(std::string())) {
    Assign(other);
}

CZkBkConfig& CZkBkConfig::operator=(const CZkBkConfig& other) {
    if (this != &other) {
        // Both at once, so that two threads assigning two configurations to each other cannot
        // each hold one lock and wait for the other.
        std::scoped_lock lock(m_lock, other.m_lock);
        Assign(other);
    }
    return *this;
}

CZkBkConfig::~CZkBkConfig() = default;

void CZkBkConfig::Assign(const CZkBkConfig& other) {
    if (this == &other)
        return;
    std::lock_guard<std::recursive_mutex> sourceLock(other.m_lock);
    m_iniPath = other.m_iniPath;
    m_ini = std::make_unique<CIniFile>(m_iniPath);
    m_loadState = other.m_loadState;
    m_errorText = other.m_errorText;
    BackupFolder = other.BackupFolder;
    bSaveOnlyLastYear = other.bSaveOnlyLastYear;
    bLimitArchiveSize = other.bLimitArchiveSize;
    iLimitArchiveBy = other.iLimitArchiveBy;
    nLimitArhiveSize = other.nLimitArhiveSize;
    bEnableSaveOnOtherPartition = other.bEnableSaveOnOtherPartition;
    bLimitMaxTaskAmount = other.bLimitMaxTaskAmount;
    nLimitTaskAmount = other.nLimitTaskAmount;
    iProgramPriority = other.iProgramPriority;
    sDefaultProjectType = other.sDefaultProjectType;
    lstProjectType = other.lstProjectType;
    bLimitBKLog = other.bLimitBKLog;
    nLimitBKLog = other.nLimitBKLog;
    bLimitCfgLog = other.bLimitCfgLog;
    nLimitCfgLog = other.nLimitCfgLog;
    iErrorMsg = other.iErrorMsg;
    nErrMsgDelay = other.nErrMsgDelay;
    iBrokenSave = other.iBrokenSave;
    iTestCopy = other.iTestCopy;
    iEraseDisk = other.iEraseDisk;
    NotifyAccount = other.NotifyAccount;
    ProjectTypes = other.ProjectTypes;
    DiskDrives = other.DiskDrives;
    bEnableAutoDetectDrives = other.bEnableAutoDetectDrives;
    DefDrvLetter = other.DefDrvLetter;
    iCDWriterPrg = other.iCDWriterPrg;
    sCDWriterPath = other.sCDWriterPath;
    bCheckFreeSpaceOnCD = other.bCheckFreeSpaceOnCD;
    sCDStoreDir = other.sCDStoreDir;
    iTempType = other.iTempType;
    sTempFolder = other.sTempFolder;
}

void CZkBkConfig::SetDefaults() {
    BackupFolder = ProgramFolder() + "Backup/";
    sCDWriterPath = kDefaultCDWriterPath;
    sCDStoreDir = ProgramFolder() + "DiskImage/";
}

bool CZkBkConfig::Load(CLogFile* log) {
    const bool read = m_ini->Load();
    m_errorText.clear();
    std::string damage;
    if (read) {
        m_loadState = m_ini->GetLoadStatus() == CIniFile::LoadStatus::BadFormat ? LoadState::BadFormat : LoadState::Loaded;
        // Items are stored a line each: a count beyond the lines means the rest of the file is not
        // what was saved either.
        for (const auto& [section, key] : {std::pair{kMain, "lstProjectType_Size"}, std::pair{kDrives, "Size"}}) {
            if (m_loadState != LoadState::Loaded)
                break;
            projects::StoredLineCount(*m_ini, section, key, &damage);
            if (!damage.empty())
                m_loadState = LoadState::BadFormat;
        }
    } else {
        const platform::Result<platform::PathInfo> found = platform::QueryPath(m_iniPath, platform::Links::NoFollow);
        m_loadState = !found && found.GetError().SystemCode() == ENOENT ? LoadState::Missing : LoadState::Unreadable;
    }
    if (m_loadState == LoadState::Unreadable || m_loadState == LoadState::BadFormat) {
        // Whatever part of a damaged file was read stays unused: the program runs on defaults and
        // the file stays for the user to mend.
        m_errorText = m_loadState == LoadState::Unreadable ? m_ini->GetError().Text()
                      : !damage.empty()                       ? damage
                                                              : m_iniPath + ": " + CIniFile::kBadFormatMessage + " (line " +
                                                        std::to_string(m_ini->GetBadFormatLine()) + ")";
        m_ini->Clear();
        if (log)
            log->AddLine("Configuration not read: " + m_errorText +
                         ". The program runs on default settings and does not save over the file.");
    }
    // Without the scrambling table the mail password would read, and then save, as empty.
    if (ScrambleKey::Current().empty()) {
        const platform::Status key = ScrambleKey::Load(platform::ProgramHome());
        if (!key && log)
            log->AddLine("Password key not loaded: " + key.GetError().Text());
    }
    ReadSettings();
    LoadRegisteredFileTypes();
    LoadProjectTypes();
    if (bEnableAutoDetectDrives)
        DetectDrives();
    return read;
}

void CZkBkConfig::ReadSettings() {
    CIniFile& ini = *m_ini;
    BackupFolder = ini.GetString(kMain, "BackupFolder", ProgramFolder() + "Backup/");
    // Stored only: their values are fixed on every load.
    bSaveOnlyLastYear = 0;
    bLimitArchiveSize = 0;
    iLimitArchiveBy = 0;
    nLimitArhiveSize = 50;
    bEnableSaveOnOtherPartition = 0;
    bLimitMaxTaskAmount = ini.GetInt(kMain, "bLimitMaxTaskAmount", 0);
    nLimitTaskAmount = ini.GetInt(kMain, "nLimitTaskAmount", 2);
    iProgramPriority = static_cast<projects::ProgramPriority>(ini.GetInt(kMain, "iProgramPriority", 2));
    lstProjectType.assign(static_cast<size_t>(projects::StoredLineCount(ini, kMain, "lstProjectType_Size", nullptr)), std::string());
    for (size_t i = 0; i < lstProjectType.size(); ++i)
        lstProjectType[i] = ini.GetString(kMain, "lstProjectType_Item" + std::to_string(i), "");
    sDefaultProjectType =
        ini.GetString(kMain, "sDefaultProjectType", lstProjectType.empty() ? std::string() : lstProjectType[0]);
    bLimitBKLog = ini.GetInt(kMain, "bLimitBKLog", 1);
    nLimitBKLog = ini.GetInt(kMain, "nLimitBKLog", 2000);
    bLimitCfgLog = ini.GetInt(kMain, "bLimitCfgLog", 1);
    nLimitCfgLog = ini.GetInt(kMain, "nLimitCfgLog", 500);
    iTempType = static_cast<projects::TempFolderType>(ini.GetInt(kMain, "iTempType", 0));
    sTempFolder = ini.GetString(kMain, "sTempFolder", "");

    // The safety options are fixed on every load as well.
    iErrorMsg = 3;
    nErrMsgDelay = 30;
    iBrokenSave = 0;
    iTestCopy = 0;
    iEraseDisk = 0;

    CZkBkNotifyAccount& account = NotifyAccount;
    account.sSmtpServer = ini.GetString(kNotify, "sSmtpServer", "");
    account.sSmtpPwd.SetScrambled(ini.GetString(kNotify, "sSmtpPwd", ""));
    account.iSmtpPort = ini.GetInt(kNotify, "iSmtpPort", 25);
    account.bSSL = ini.GetInt(kNotify, "bSSL", 0);
    account.sSmtpLogin = ini.GetString(kNotify, "sSmtpLogin", "");
    account.sFromName = ini.GetString(kNotify, "sFromName", "");
    account.sEMailAddr = ini.GetString(kNotify, "sEMailAddr", "");
    account.sAdminEMail = ini.GetString(kNotify, "sAdminEMail", "");
    account.sSmtpCAFile = ini.GetString(kNotify, "sSmtpCAFile", "");

    DiskDrives.assign(static_cast<size_t>(projects::StoredLineCount(ini, kDrives, "Size", nullptr)), CDiskDrive());
    for (size_t i = 0; i < DiskDrives.size(); ++i)
        DiskDrives[i] = CDiskDrive::FromText(ini.GetString(kDrives, "Item_" + std::to_string(i), ""));
    bEnableAutoDetectDrives = ini.GetInt(kDrives, "bEnableAutoDetectDrives", 1);
    DefDrvLetter = ini.GetString(kDrives, "DefDrvLetter", "");

    iCDWriterPrg = ini.GetInt(kCdProgram, "iCDWriterPrg", 0);
    sCDWriterPath = ini.GetString(kCdProgram, "sCDWriterPath", kDefaultCDWriterPath);
    bCheckFreeSpaceOnCD = ini.GetInt(kCdProgram, "bCheckFreeSpaceOnCD", 0);
    sCDStoreDir = ini.GetString(kCdProgram, "sCDStoreDir", ProgramFolder() + "DiskImage/");
}

bool CZkBkConfig::Save() {
    const bool fileExists = platform::QueryPath(m_iniPath, platform::Links::NoFollow).Ok();
    if (m_loadState == LoadState::Unreadable || m_loadState == LoadState::BadFormat ||
        (m_loadState == LoadState::NotLoaded && fileExists)) {
        m_errorText = m_iniPath + ": not saved, to keep the file that " +
                      (m_loadState == LoadState::NotLoaded ? "was never loaded" : "could not be read");
        return false;
    }
    if (!CheckStoredTexts(&m_errorText))
        return false;
    m_ini->Clear();
    WriteSettings();
    m_ini->SetFileMode(kFileMode);
    if (!m_ini->Save()) {
        m_errorText = m_ini->GetError().Text();
        return false;
    }
    m_errorText.clear();
    m_loadState = LoadState::Loaded;
    return true;
}

bool CZkBkConfig::CheckStoredTexts(std::string* error) const {
    const CZkBkNotifyAccount& account = NotifyAccount;
    const std::pair<const std::string*, const char*> texts[] = {
        {&BackupFolder, "The backup folder"},
        {&sDefaultProjectType, "The default project type"},
        {&sTempFolder, "The temporary folder"},
        {&account.sSmtpServer, "The mail server"},
        {&account.sSmtpLogin, "The mail login"},
        {&account.sFromName, "The sender's name"},
        {&account.sEMailAddr, "The sender's e-mail address"},
        {&account.sAdminEMail, "The administrator's e-mail address"},
        {&account.sSmtpCAFile, "The mail server's CA file"},
        {&DefDrvLetter, "The default drive"},
        {&sCDWriterPath, "The disc-writing program"},
        {&sCDStoreDir, "The disc image folder"},
    };
    for (const auto& [text, what] : texts)
        if (!projects::CheckLineText(*text, what, error))
            return false;
    for (const std::string& type : lstProjectType)
        if (!projects::CheckLineText(type, "The project type \"" + type + "\"", error))
            return false;
    for (const CDiskDrive& drive : DiskDrives)
        if (!projects::CheckLineText(drive.Drive, "The drive \"" + drive.Drive + "\"", error))
            return false;
    return true;
}

void CZkBkConfig::WriteSettings() {
    CIniFile& ini = *m_ini;
    ini.SetString(kMain, "BackupFolder", BackupFolder);
    ini.SetInt(kMain, "bSaveOnlyLastYear", bSaveOnlyLastYear);
    ini.SetInt(kMain, "bLimitArchiveSize", bLimitArchiveSize);
    ini.SetInt(kMain, "iLimitArchiveBy", iLimitArchiveBy);
    ini.SetInt(kMain, "nLimitArhiveSize", nLimitArhiveSize);
    ini.SetInt(kMain, "bEnableSaveOnOtherPartition", bEnableSaveOnOtherPartition);
    ini.SetInt(kMain, "bLimitMaxTaskAmount", bLimitMaxTaskAmount);
    ini.SetInt(kMain, "nLimitTaskAmount", nLimitTaskAmount);
    ini.SetInt(kMain, "iProgramPriority", static_cast<int>(iProgramPriority));
    ini.SetInt(kMain, "lstProjectType_Size", static_cast<int>(lstProjectType.size()));
    for (size_t i = 0; i < lstProjectType.size(); ++i)
        ini.SetString(kMain, "lstProjectType_Item" + std::to_string(i), lstProjectType[i]);
    ini.SetString(kMain, "sDefaultProjectType", sDefaultProjectType);
    ini.SetInt(kMain, "bLimitBKLog", bLimitBKLog);
    ini.SetInt(kMain, "nLimitBKLog", nLimitBKLog);
    ini.SetInt(kMain, "bLimitCfgLog", bLimitCfgLog);
    ini.SetInt(kMain, "nLimitCfgLog", nLimitCfgLog);
    ini.SetInt(kMain, "iTempType", static_cast<int>(iTempType));
    ini.SetString(kMain, "sTempFolder", sTempFolder);

    ini.SetInt(kSafety, "iErrorMsg", iErrorMsg);
    ini.SetInt(kSafety, "nErrMsgDelay", nErrMsgDelay);
    ini.SetInt(kSafety, "iBrokenSave", iBrokenSave);
    ini.SetInt(kSafety, "iTestCopy", iTestCopy);
    ini.SetInt(kSafety, "iEraseDisk", iEraseDisk);

    const CZkBkNotifyAccount& account = NotifyAccount;
    ini.SetString(kNotify, "sSmtpServer", account.sSmtpServer);
    ini.SetString(kNotify, "sSmtpPwd", account.sSmtpPwd.GetScrambled());
    ini.SetInt(kNotify, "iSmtpPort", account.iSmtpPort);
    ini.SetInt(kNotify, "bSSL", account.bSSL);
    ini.SetString(kNotify, "sSmtpLogin", account.sSmtpLogin);
    ini.SetString(kNotify, "sFromName", account.sFromName);
    ini.SetString(kNotify, "sEMailAddr", account.sEMailAddr);
    ini.SetString(kNotify, "sAdminEMail", account.sAdminEMail);
    ini.SetString(kNotify, "sSmtpCAFile", account.sSmtpCAFile);

    ini.SetInt(kDrives, "Size", static_cast<int>(DiskDrives.size()));
    for (size_t i = 0; i < DiskDrives.size(); ++i)
        ini.SetString(kDrives, "Item_" + std::to_string(i), DiskDrives[i].ToText());
    ini.SetInt(kDrives, "bEnableAutoDetectDrives", bEnableAutoDetectDrives);
    ini.SetString(kDrives, "DefDrvLetter", DefDrvLetter);

    ini.SetInt(kCdProgram, "iCDWriterPrg", iCDWriterPrg);
    ini.SetString(kCdProgram, "sCDWriterPath", sCDWriterPath);
    ini.SetInt(kCdProgram, "bCheckFreeSpaceOnCD", bCheckFreeSpaceOnCD);
    ini.SetString(kCdProgram, "sCDStoreDir", sCDStoreDir);
}
