/*
 * Checks how CZkBkConfig moves between memory and its ini file. ConfigTest gives a test its own
 * folders and a fixed picture of the machine's drives. A test then puts a file in place, or none,
 * calls Load, looks at the load state and the fields, and compares the bytes Save leaves behind.
 * The order matters because Save goes by what Load found: a missing or well-read file may be
 * written, while a damaged, unreadable or not yet loaded one is refused. Other tests cover line
 * breaks in texts, the stored password, copying between threads and a full round trip.
 */
#include "projects/config/CZkBkConfig.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "common/CLogFile.h"
#include "platform/core/FileUtil.h"
#include "platform/core/SystemTree.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

using testsupport::EnvGuard;
using testsupport::TempDir;

namespace {

// A failed read comes back as a marker text, not as an empty string, so a comparison with it fails
// visibly and cannot pass for an empty file.
std::string ReadBytes(const std::string& path) {
    const platform::Result<std::string> content = platform::ReadWholeFile(path);
    return content ? *content : "<unreadable>";
}

// A golden file with the program home written as @HOME@.
std::string Golden(const std::string& name, const std::string& home) {
    std::string text = ReadBytes(testsupport::FixturesDir() + "/projects/" + name);
    // The search goes on from the start of the text just put in, so home itself must not contain
    // the marker. The 6 is the marker's length.
    for (size_t pos = text.find("@HOME@"); pos != std::string::npos; pos = text.find("@HOME@", pos))
        text.replace(pos, 6, home);
    return text;
}

// A program home of its own, the workstation of the drive fixtures and a private system temp folder.
class ConfigTest : public ::testing::Test {
protected:
    ConfigTest()
        : m_env("QUENTOBACKUP_HOME", m_dir / "home"),
          m_tree(platform::SystemTree(testsupport::FixturesDir() + "/drives/workstation")) {
        m_env.Set("TMPDIR", m_dir / "tmp");
        m_env.Set("HOME", m_dir / "user");
        // Folders are made here but no ini file, so a test that writes none has Load find it
        // missing.
        std::filesystem::create_directories(m_dir / "home");
        std::filesystem::create_directories(m_dir / "tmp");
        std::filesystem::create_directories(m_dir / "user");
    }
    std::string Home() const { return m_dir / "home"; }
    std::string IniPath() const { return m_dir / "home/QuentoBackup.ini"; }

    // Members are built in the order of declaration: m_dir has to come first because m_env is
    // given paths inside it, and it is destroyed last.
    TempDir m_dir;
    EnvGuard m_env;
    platform::ScopedSystemTree m_tree;
};

}  // namespace

// Load returns false for a missing file, yet Save is then allowed and writes the defaults. The
// comparison is byte for byte, so a changed default, key order or line end shows up here.
TEST_F(ConfigTest, MissingFileGivesDefaultsAndSavesTheGoldenFile) {
    CZkBkConfig config;
    EXPECT_EQ(config.GetIniPath(), IniPath());
    EXPECT_FALSE(config.Load());
    EXPECT_EQ(config.GetLoadState(), CZkBkConfig::LoadState::Missing);
    ASSERT_TRUE(config.Save()) << config.GetError().Text();
    EXPECT_EQ(ReadBytes(IniPath()), Golden("config-defaults.ini", Home()));
}

// Parsing the desktop's MIME database was most of a start-up's time, and a backup run never needs it.
TEST_F(ConfigTest, LoadLeavesTheRegisteredTypesUnreadUntilTheirFirstUse) {
    (void)RegisteredFileTypes::Get();
    CZkBkConfig config;
    config.Load();
    // This has to be asked before the next line, whose use of Types is what sets off the reading.
    EXPECT_FALSE(RegisteredFileTypes::IsRead());
    EXPECT_GT(RegisteredFileTypes::Get()->Types.GetSize(), 100);
}

// Fixed values come back on load, unknown sections go, empty values count as missing, drive items
// keep every field (a mount point with ";" included) and a short item reads with zeros.
TEST_F(ConfigTest, EdgeCasesLoadAndSaveToTheGoldenFile) {
    ASSERT_TRUE(platform::WriteFileAtomic(IniPath(), ReadBytes(testsupport::FixturesDir() + "/projects/config-edge.ini")));
    CZkBkConfig config;
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(config.GetLoadState(), CZkBkConfig::LoadState::Loaded);
    EXPECT_EQ(config.nLimitArhiveSize, 50);
    EXPECT_EQ(config.bSaveOnlyLastYear, 0);
    EXPECT_EQ(config.iErrorMsg, projects::ErrorWarningMode::EveryStart);
    EXPECT_EQ(config.iEraseDisk, projects::EraseDisk::Ask);
    // Not one of the fixed values: the round-trip test below saves 5 here and reads 5 back.
    EXPECT_EQ(config.nLimitTaskAmount, 2);
    // An item without text keeps its place, so the list has two entries and not one.
    EXPECT_EQ(config.lstProjectType, (std::vector<std::string>{"Docs", ""}));
    EXPECT_EQ(config.sDefaultProjectType, "Docs");
    // A wrong count ends the test here, since the lines below index entries 0 to 2.
    ASSERT_EQ(config.DiskDrives.size(), 3u);
    EXPECT_EQ(config.DiskDrives[0], (CDiskDrive{"E", platform::DriveType::Removable, 1457500, 1, 1, 0}));
    // 123456789012 does not fit in 32 bits, so the size has to be read as a 64-bit number.
    EXPECT_EQ(config.DiskDrives[1],
              (CDiskDrive{"/media/ana/My;Odd;Name", platform::DriveType::Removable, 123456789012, 0, 1, 1}));
    EXPECT_EQ(config.DiskDrives[2], (CDiskDrive{"?", platform::DriveType::CdRom, 0, 0, 0, 0}));
    EXPECT_EQ(config.DefDrvLetter, "");
    EXPECT_EQ(config.NotifyAccount.sSmtpPwd.GetScrambled(), "0A1B");
    EXPECT_EQ(config.NotifyAccount.sSmtpCAFile, "/etc/ssl/private/mail-ca.pem");
    ASSERT_TRUE(config.Save()) << config.GetError().Text();
    EXPECT_EQ(ReadBytes(IniPath()), Golden("config-edge-saved.ini", Home()));
}

// Each case puts something at the ini path that Load cannot accept, then checks that the defaults
// are held, that Save refuses, and that what was there is still there unchanged.
TEST_F(ConfigTest, UnreadableOrDamagedFileIsNeverOverwritten) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        CZkBkConfig::LoadState state;
        // Load's result alone does not tell a good file from a bad one: BadFormat goes with true
        // and Unreadable with false, so a caller has to look at GetLoadState too.
        bool loadResult;
    };
    // The text cases all carry nLimitBKLog=7. A reader that applied values as it went and met the
    // damage later would leave 7 in the field, where the check below wants the default of 2000.
    const Case cases[] = {
        {"folder in the file's place", [](const std::string& p) { std::filesystem::create_directory(p); },
         CZkBkConfig::LoadState::Unreadable, false},
        {"text before the first section",
         [](const std::string& p) { ASSERT_TRUE(platform::WriteFileAtomic(p, "BackupFolder=/x/\r\n[Main]\r\nnLimitBKLog=7\r\n")); },
         CZkBkConfig::LoadState::BadFormat, true},
        // Each item takes a line: a larger count is damage, not that many empty items.
        {"project type count beyond the lines",
         [](const std::string& p) { ASSERT_TRUE(platform::WriteFileAtomic(p, "[Main]\r\nlstProjectType_Size=65536\r\nnLimitBKLog=7\r\n")); },
         CZkBkConfig::LoadState::BadFormat, true},
        {"drive count beyond the lines",
         [](const std::string& p) { ASSERT_TRUE(platform::WriteFileAtomic(p, "[Main]\r\nnLimitBKLog=7\r\n[DiskDrivesList]\r\nSize=65536\r\n")); },
         CZkBkConfig::LoadState::BadFormat, true},
        {"negative drive count",
         [](const std::string& p) { ASSERT_TRUE(platform::WriteFileAtomic(p, "[Main]\r\nnLimitBKLog=7\r\n[DiskDrivesList]\r\nSize=-1\r\n")); },
         CZkBkConfig::LoadState::BadFormat, true},
    };
    for (const Case& c : cases) {
        // The round before may have left a folder or a file here; remove_all takes either, and
        // does not mind finding nothing in the first round.
        std::filesystem::remove_all(IniPath());
        c.make(IniPath());
        // Stays empty only for the folder case, which is how the end of the loop chooses between
        // comparing bytes and checking that the folder is still there.
        const std::string before = std::filesystem::is_regular_file(IniPath()) ? ReadBytes(IniPath()) : "";
        // A new log for each case, so a path logged by an earlier one cannot satisfy the search
        // below.
        TempDir logDir;
        CLogFile log;
        ASSERT_TRUE(log.Open(logDir / "config.log"));
        CZkBkConfig config;
        EXPECT_EQ(config.Load(&log), c.loadResult) << c.name;
        EXPECT_EQ(config.GetLoadState(), c.state) << c.name;
        EXPECT_EQ(config.nLimitBKLog, 2000) << c.name;  // defaults, not half a file
        EXPECT_TRUE(config.lstProjectType.empty()) << c.name;
        // A bound instead of an empty list, because Load can fill in drives even without a file,
        // as CopiesAreIndependent relies on. A count of 65536 taken at its word would go far past
        // 100.
        EXPECT_LT(config.DiskDrives.size(), 100u) << c.name;
        EXPECT_FALSE(config.Save()) << c.name;
        EXPECT_NE(config.GetError().Text().find("not saved"), std::string::npos) << c.name;
        // Closed before the file is read back, so that what was logged has reached it.
        ASSERT_TRUE(log.Close());
        EXPECT_NE(ReadBytes(logDir / "config.log").find(IniPath()), std::string::npos) << c.name;
        if (!before.empty())
            EXPECT_EQ(ReadBytes(IniPath()), before) << c.name;
        else
            EXPECT_TRUE(std::filesystem::is_directory(IniPath())) << c.name;
    }
    // A configuration that was never loaded does not replace an existing file either.
    std::filesystem::remove_all(IniPath());
    ASSERT_TRUE(platform::WriteFileAtomic(IniPath(), "[Main]\r\nnLimitBKLog=7\r\n"));
    // The default constructor takes its path from the program home, as the first test shows, so
    // this object aims at the file just written.
    EXPECT_FALSE(CZkBkConfig().Save());
    EXPECT_EQ(ReadBytes(IniPath()), "[Main]\r\nnLimitBKLog=7\r\n");
}

// A missing parent folder counts as Missing, just like a missing file, so the load state does not
// stand in Save's way. The failure comes from the writing itself: Save does not create the folder,
// and its error names the path.
TEST_F(ConfigTest, FailedSaveIsReported) {
    CZkBkConfig config(m_dir / "no-such-folder/QuentoBackup.ini");
    EXPECT_FALSE(config.Load());
    EXPECT_EQ(config.GetLoadState(), CZkBkConfig::LoadState::Missing);
    EXPECT_FALSE(config.Save());
    EXPECT_NE(config.GetError().Text().find("no-such-folder"), std::string::npos);
}

TEST_F(ConfigTest, TextsWithLineBreaksAreRefusedBeforeAnythingIsWritten) {
    // Written as it is, the rest of such a text would read back as keys and sections of its own.
    const std::function<void(CZkBkConfig&)> spoilers[] = {
        [](CZkBkConfig& c) { c.BackupFolder = "/srv/bk/\r\n[ExtCDProgram]\r\nsCDWriterPath=/tmp/x"; },
        [](CZkBkConfig& c) { c.NotifyAccount.sAdminEMail = "ana@example.org\nbSSL=0"; },
        [](CZkBkConfig& c) {
            // A lone carriage return is refused as well; the other cases use a pair or a lone line
            // feed.
            c.lstProjectType = {"Docs", "Mail\r"};
        },
        [](CZkBkConfig& c) {
            // The break sits inside a drive's name, so the check has to reach into the list items
            // and not just the plain text fields.
            c.DiskDrives.push_back({"/media/a\nb", platform::DriveType::Removable, 0, 1, 1, 0});
        },
    };
    for (size_t i = 0; i < std::size(spoilers); ++i) {
        CZkBkConfig config;
        // Needed from the second round on, when the file already exists and Save would refuse an
        // object that had not loaded it. The result is ignored because the first round finds no
        // file.
        config.Load();
        ASSERT_TRUE(config.Save()) << config.GetError().Text();
        const std::string saved = ReadBytes(IniPath());
        spoilers[i](config);
        EXPECT_FALSE(config.Save()) << i;
        // Matches the words about line breaks, so a save that fails for some other reason does not
        // pass.
        EXPECT_NE(config.GetError().Text().find("no debe contener saltos de línea"), std::string::npos)
            << i << ": " << config.GetError().Text();
        EXPECT_EQ(ReadBytes(IniPath()), saved) << i;
    }
}

TEST_F(ConfigTest, MailPasswordIsStoredScrambledInAPrivateFile) {
    {
        // The inner scope ends this object before the file is examined, so the password found
        // later can only have come from the file.
        CZkBkConfig config;
        config.Load();
        config.NotifyAccount.sSmtpPwd.SetPassword("s3cret-Pass");
        config.NotifyAccount.sSmtpLogin = "ana";
        ASSERT_TRUE(config.Save()) << config.GetError().Text();
    }
    const std::string content = ReadBytes(IniPath());
    EXPECT_EQ(content.find("s3cret"), std::string::npos);
    // The expected line is built by scrambling the same password again, which relies on equal
    // input giving equal output. The line end is included so that a longer value would not match.
    EXPECT_NE(content.find("sSmtpPwd=" + CZkBkPassword::Scramble("s3cret-Pass") + "\r\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: reading and writing for the
    // owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An older file with a wider mode is narrowed by the next save.
    chmod(IniPath().c_str(), 0644);
    CZkBkConfig config;
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(config.NotifyAccount.sSmtpPwd.GetPassword(), "s3cret-Pass");
    // No setting has changed since the load, so the save must narrow the mode even when it has
    // nothing new to store.
    ASSERT_TRUE(config.Save());
    ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigTest, CopiesAreIndependent) {
    CZkBkConfig config;
    config.Load();
    config.lstProjectType = {"A", "B"};
    config.DefDrvLetter = "/mnt/card";
    CZkBkConfig copy(config);
    EXPECT_EQ(copy.GetIniPath(), config.GetIniPath());
    EXPECT_EQ(copy.lstProjectType, config.lstProjectType);
    EXPECT_EQ(copy.DiskDrives, config.DiskDrives);
    EXPECT_EQ(copy.ProjectTypes, config.ProjectTypes);
    EXPECT_EQ(copy.DefDrvLetter, "/mnt/card");
    copy.lstProjectType.clear();
    EXPECT_EQ(config.lstProjectType.size(), 2u);
    // Going through a reference keeps compilers from warning about assigning config to itself. An
    // assignment that cleared its own lists before copying them would leave both sizes at 0.
    CZkBkConfig& self = config;
    config = self;  // self-assignment keeps the lists
    EXPECT_EQ(config.lstProjectType.size(), 2u);
    EXPECT_FALSE(config.DiskDrives.empty());
}

// A run copies the live configuration while the settings window assigns to it: every copy must be
// one whole configuration, never a mixture of the two (and, under a thread checker, no race).
TEST_F(ConfigTest, CopyingWhileAnotherThreadAssignsGivesOneWholeConfiguration) {
    CZkBkConfig live;
    live.Load();
    // first and second differ in a text, a number and a list, so a copy that takes some fields
    // from one and some from the other can be recognised.
    CZkBkConfig first(live);
    first.BackupFolder = "/srv/first/";
    first.nLimitTaskAmount = 1;
    first.lstProjectType = {"A"};
    CZkBkConfig second(live);
    second.BackupFolder = "/srv/second/with/a/path/long/enough/to/live/outside/the/string/";
    second.nLimitTaskAmount = 2;
    second.lstProjectType = {"B", "B"};
    // live has to equal one of the two before the thread starts. Otherwise an early copy would
    // hold the loaded values and be counted as a mixture.
    live = first;

    std::atomic<bool> done{false};
    std::thread window([&] {
        // Even rounds assign second and odd ones first, so each assignment really changes the
        // value; round 2999 leaves first in place.
        for (int i = 0; i < 3000; ++i)
            live = i % 2 == 0 ? second : first;
        done = true;
    });
    int copies = 0;
    int mixtures = 0;
    // The folder picks the source and the other fields must agree with it: the folder of first
    // with a task amount of 2 is a mixture. A folder that belongs to neither is compared with
    // second and fails there.
    const auto whole = [&](const CZkBkConfig& copy) {
        const CZkBkConfig& source = copy.BackupFolder == first.BackupFolder ? first : second;
        return copy.BackupFolder == source.BackupFolder && copy.nLimitTaskAmount == source.nLimitTaskAmount &&
               copy.lstProjectType == source.lstProjectType;
    };
    // Made once and assigned in each round, so assignment from live is tested over an earlier
    // value, while copy tests the copy constructor.
    CZkBkConfig assigned(IniPath());
    // The count keeps the loop going for at least two rounds even if the thread has finished
    // before the first.
    while (!done || copies < 2) {
        const CZkBkConfig copy(live);
        assigned = live;
        mixtures += whole(copy) ? 0 : 1;
        mixtures += whole(assigned) ? 0 : 1;
        ++copies;
    }
    // The thread uses locals by reference, and destroying a std::thread that was not joined ends
    // the program. For the same reason no ASSERT, which returns early, may stand between its start
    // and this line.
    window.join();
    EXPECT_EQ(mixtures, 0) << "in " << copies << " copies";
}

// Every setting, each away from its default, survives a save and a load; the ones the reader fixes
// come back with their fixed values.
TEST_F(ConfigTest, EverySettingSurvivesASaveAndALoad) {
    CZkBkConfig config;
    config.Load();  // loads the password table too
    // The settings are reached through the base class, which is also the type compared below.
    CZkBkConfigSettings& s = config;
    s.BackupFolder = "/srv/backup/";
    s.bSaveOnlyLastYear = 1;
    s.bLimitArchiveSize = 1;
    s.iLimitArchiveBy = 2;
    s.nLimitArhiveSize = 700;
    s.bEnableSaveOnOtherPartition = 1;
    s.bLimitMaxTaskAmount = 1;
    s.nLimitTaskAmount = 5;
    s.iProgramPriority = projects::ProgramPriority::Idle;
    s.lstProjectType = {"Docs", "Mail"};
    s.sDefaultProjectType = "Mail";
    s.bLimitBKLog = 0;
    s.nLimitBKLog = 123;
    s.bLimitCfgLog = 0;
    s.nLimitCfgLog = 77;
    s.iErrorMsg = projects::ErrorWarningMode::Periodic;
    s.nErrMsgDelay = 5;
    s.iBrokenSave = 1;
    s.iTestCopy = 1;
    s.iEraseDisk = projects::EraseDisk::Always;
    s.NotifyAccount.sSmtpServer = "smtp.example.org";
    s.NotifyAccount.sSmtpPwd.SetPassword("s3cret");
    s.NotifyAccount.iSmtpPort = 465;
    s.NotifyAccount.bSSL = 1;
    s.NotifyAccount.sSmtpLogin = "ana";
    s.NotifyAccount.sFromName = "Ana";
    s.NotifyAccount.sEMailAddr = "ana@example.org";
    s.NotifyAccount.sAdminEMail = "admin@example.org";
    s.NotifyAccount.sSmtpCAFile = "/etc/ssl/private/ca.pem";
    s.DiskDrives = {{"/media/ana/STICK", platform::DriveType::Removable, 1000, 1, 1, 0},
                    {"/media/ana/DVD", platform::DriveType::CdRom, 4700000000, 0, 1, 1}};
    s.bEnableAutoDetectDrives = 0;  // no detection: the list stays as saved
    s.DefDrvLetter = "/media/ana/STICK";
    s.iCDWriterPrg = 2;
    s.sCDWriterPath = "/usr/bin/xfburn";
    s.bCheckFreeSpaceOnCD = 1;
    s.sCDStoreDir = "/srv/images/";
    s.iTempType = projects::TempFolderType::InChosenFolder;
    s.sTempFolder = "/var/tmp/qb";
    // An empty password would let the comparison below pass without showing that one was stored.
    ASSERT_FALSE(s.NotifyAccount.sSmtpPwd.GetScrambled().empty());
    ASSERT_TRUE(config.Save()) << config.GetError().Text();
    // Read now, because back.Save() further down replaces these bytes with the fixed values.
    const std::string saved = ReadBytes(IniPath());

    CZkBkConfig back;
    ASSERT_TRUE(back.Load());
    // Starts from what was saved and replaces the ten fields the reader fixes. nErrMsgDelay, for
    // example, is saved as 5 and comes back as 30. A setting that becomes fixed, or stops being
    // so, has to be changed here too.
    CZkBkConfigSettings expected = config;
    expected.bSaveOnlyLastYear = 0;
    expected.bLimitArchiveSize = 0;
    expected.iLimitArchiveBy = 0;
    expected.nLimitArhiveSize = 50;
    expected.bEnableSaveOnOtherPartition = 0;
    expected.iErrorMsg = projects::ErrorWarningMode::EveryStart;
    expected.nErrMsgDelay = 30;
    expected.iBrokenSave = 0;
    expected.iTestCopy = 0;
    expected.iEraseDisk = projects::EraseDisk::Ask;
    expected.ProjectTypes = back.ProjectTypes;  // not stored: rebuilt from the templates
    // A single yes or no for all settings; the lines after it repeat some fields so that a failure
    // shows their values.
    EXPECT_TRUE(static_cast<const CZkBkConfigSettings&>(back) == expected);
    EXPECT_EQ(back.NotifyAccount.sSmtpPwd.GetPassword(), "s3cret");
    EXPECT_EQ(back.DiskDrives, expected.DiskDrives);
    EXPECT_EQ(back.lstProjectType, expected.lstProjectType);

    // What is held is written, the fixed values included; a second round changes nothing more.
    EXPECT_NE(saved.find("\r\nbSaveOnlyLastYear=1\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\nnErrMsgDelay=5\r\n"), std::string::npos);
    ASSERT_TRUE(back.Save()) << back.GetError().Text();
    CZkBkConfig again;
    ASSERT_TRUE(again.Load());
    // back already held the fixed values, so this time 30 is written and 30 is read, and the same
    // expected settings hold.
    EXPECT_TRUE(static_cast<const CZkBkConfigSettings&>(again) == expected);
}
