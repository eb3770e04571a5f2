#include "projects/config/CZkBkConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/CIniFile.h"
#include "common/CLogFile.h"
#include "common/PathText.h"
#include "common/ScrambleKey.h"
#include "common/SpanishErrors.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"
#include "projects/stored/SettingsExchange.h"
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

// Every stored setting, in the file's order: section, key, member and the value the reader gives a
// missing key (texts also say what they are, for the refusal of a line break). A new setting is a
// member of CZkBkConfigSettings and one line here.
template <class Job, class Settings>
void ExchangeSettings(Job& job, Settings& s) {
    using projects::Fixed;
    using projects::StoredList;
    job(kMain, "BackupFolder", s.BackupFolder, ProgramFolder() + "Backup/", "La carpeta de copias");
    // Stored only: read back as these values.
    job(kMain, "bSaveOnlyLastYear", s.bSaveOnlyLastYear, Fixed{0});
    job(kMain, "bLimitArchiveSize", s.bLimitArchiveSize, Fixed{0});
    job(kMain, "iLimitArchiveBy", s.iLimitArchiveBy, Fixed{0});
    job(kMain, "nLimitArhiveSize", s.nLimitArhiveSize, Fixed{50});
    job(kMain, "bEnableSaveOnOtherPartition", s.bEnableSaveOnOtherPartition, Fixed{0});
    job(kMain, "bLimitMaxTaskAmount", s.bLimitMaxTaskAmount, 0);
    job(kMain, "nLimitTaskAmount", s.nLimitTaskAmount, 2);
    job(kMain, "iProgramPriority", s.iProgramPriority, projects::ProgramPriority::Lowest);
    job(kMain, StoredList{s.lstProjectType, "lstProjectType_Size", "lstProjectType_Item", "El tipo de proyecto"});
    // Unlike the constructor's empty default, the reader's is the first project type of the list.
    job(kMain, "sDefaultProjectType", s.sDefaultProjectType,
        s.lstProjectType.empty() ? std::string() : s.lstProjectType[0], "El tipo de proyecto por defecto");
    job(kMain, "bLimitBKLog", s.bLimitBKLog, 1);
    job(kMain, "nLimitBKLog", s.nLimitBKLog, 2000);
    job(kMain, "bLimitCfgLog", s.bLimitCfgLog, 1);
    job(kMain, "nLimitCfgLog", s.nLimitCfgLog, 500);
    job(kMain, "iTempType", s.iTempType, projects::TempFolderType::System);
    job(kMain, "sTempFolder", s.sTempFolder, "", "La carpeta temporal");

    // The safety options are fixed on every load as well.
    job(kSafety, "iErrorMsg", s.iErrorMsg, Fixed{projects::ErrorWarningMode::EveryStart});
    job(kSafety, "nErrMsgDelay", s.nErrMsgDelay, Fixed{30});
    job(kSafety, "iBrokenSave", s.iBrokenSave, Fixed{0});
    job(kSafety, "iTestCopy", s.iTestCopy, Fixed{0});
    job(kSafety, "iEraseDisk", s.iEraseDisk, Fixed{projects::EraseDisk::Ask});

    auto& account = s.NotifyAccount;
    job(kNotify, "sSmtpServer", account.sSmtpServer, "", "El servidor de correo");
    job(kNotify, "sSmtpPwd", account.sSmtpPwd, "");
    job(kNotify, "iSmtpPort", account.iSmtpPort, 25);
    job(kNotify, "bSSL", account.bSSL, 0);
    job(kNotify, "sSmtpLogin", account.sSmtpLogin, "", "El usuario de correo");
    job(kNotify, "sFromName", account.sFromName, "", "El nombre del remitente");
    job(kNotify, "sEMailAddr", account.sEMailAddr, "", "La dirección del remitente");
    job(kNotify, "sAdminEMail", account.sAdminEMail, "", "La dirección del administrador");
    job(kNotify, "sSmtpCAFile", account.sSmtpCAFile, "", "El archivo de CA del servidor de correo");

    job(kDrives, StoredList{s.DiskDrives, "Size", "Item_", "La unidad"});
    job(kDrives, "bEnableAutoDetectDrives", s.bEnableAutoDetectDrives, 1);
    job(kDrives, "DefDrvLetter", s.DefDrvLetter, "", "La unidad por defecto");

    job(kCdProgram, "iCDWriterPrg", s.iCDWriterPrg, 0);
    job(kCdProgram, "sCDWriterPath", s.sCDWriterPath, kDefaultCDWriterPath, "El programa de grabación de discos");
    job(kCdProgram, "bCheckFreeSpaceOnCD", s.bCheckFreeSpaceOnCD, 0);
    job(kCdProgram, "sCDStoreDir", s.sCDStoreDir, ProgramFolder() + "DiskImage/", "La carpeta de imágenes de disco");
}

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
    m_folder = other.m_folder;
    m_ini = std::make_unique<CIniFile>(m_iniPath);
    m_loadState = other.m_loadState;
    m_error = other.m_error;
    static_cast<CZkBkConfigSettings&>(*this) = other;
}

void CZkBkConfig::SetDefaults() {
    BackupFolder = ProgramFolder() + "Backup/";
    sCDWriterPath = kDefaultCDWriterPath;
    sCDStoreDir = ProgramFolder() + "DiskImage/";
}

bool CZkBkConfig::Load(CLogFile* log) {
    const bool read = m_ini->Load();
    m_error = {};
    platform::Error damage;
    if (read) {
        m_loadState = m_ini->GetLoadStatus() == CIniFile::LoadStatus::BadFormat ? LoadState::BadFormat : LoadState::Loaded;
        // Items are stored a line each: a count beyond the lines means the rest of the file is not
        // what was saved either.
        for (const auto& [section, key] : {std::pair{kMain, "lstProjectType_Size"}, std::pair{kDrives, "Size"}}) {
            if (m_loadState != LoadState::Loaded)
                break;
            projects::StoredLineCount(*m_ini, section, key, &damage);
            if (damage.IsSet())
                m_loadState = LoadState::BadFormat;
        }
    } else {
        const platform::Result<platform::PathInfo> found = platform::QueryPath(m_iniPath, platform::Links::NoFollow);
        m_loadState = !found && found.GetError().SystemCode() == ENOENT ? LoadState::Missing : LoadState::Unreadable;
    }
    if (m_loadState == LoadState::Unreadable || m_loadState == LoadState::BadFormat) {
        // Whatever part of a damaged file was read stays unused: the program runs on defaults and
        // the file stays for the user to mend.
        m_error = m_loadState == LoadState::Unreadable ? m_ini->GetError()
                  : damage.IsSet()                        ? damage
                                                          : platform::Error("", m_iniPath,
                                                                            std::string(CIniFile::kBadFormatMessage) + " (line " +
                                                                                std::to_string(m_ini->GetBadFormatLine()) + ")");
        m_ini->Clear();
        if (log)
            log->AddLine("Configuración no leída: " + common::SpanishErrorText(m_error) +
                         ". El programa funciona con la configuración predeterminada y no guarda sobre el archivo.");
    }
    // Without the scrambling table the mail password would read, and then save, as empty.
    if (ScrambleKey::Current().empty()) {
        const platform::Status key = ScrambleKey::Load(platform::ProgramHome());
        if (!key && log)
            log->AddLine("Clave de las contraseñas no cargada: " + common::SpanishErrorText(key.GetError()));
    }
    ReadSettings();
    LoadRegisteredFileTypes();
    LoadProjectTypes();
    if (bEnableAutoDetectDrives)
        DetectDrives();
    return read;
}

void CZkBkConfig::ReadSettings() {
    projects::SettingsReader reader(*m_ini);
    ExchangeSettings(reader, *this);
}

bool CZkBkConfig::Save() {
    const bool fileExists = platform::QueryPath(m_iniPath, platform::Links::NoFollow).Ok();
    if (m_loadState == LoadState::Unreadable || m_loadState == LoadState::BadFormat ||
        (m_loadState == LoadState::NotLoaded && fileExists)) {
        m_error = platform::Error("", m_iniPath,
                                  std::string("not saved, to keep the file that ") +
                                      (m_loadState == LoadState::NotLoaded ? "was never loaded" : "could not be read"));
        return false;
    }
    if (const platform::Status checked = CheckStoredTexts(); !checked) {
        m_error = checked.GetError();
        return false;
    }
    m_ini->Clear();
    WriteSettings();
    m_ini->SetFileMode(kFileMode);
    m_ini->SaveIn(m_folder);
    if (!m_ini->Save()) {
        m_error = m_ini->GetError();
        return false;
    }
    m_error = {};
    m_loadState = LoadState::Loaded;
    return true;
}

platform::Status CZkBkConfig::CheckStoredTexts() const {
    projects::SettingsTextCheck check;
    ExchangeSettings(check, *this);
    return check.GetError();
}

void CZkBkConfig::WriteSettings() {
    projects::SettingsWriter writer(*m_ini);
    ExchangeSettings(writer, std::as_const(*this));
}
