#pragma once
// The golden project.cfg (tests/fixtures/projects/project/project.cfg) with the line of one key of
// one section taken out, as a one-byte damage of the key's name or its "=" leaves the file: for
// the tests of what the run and the windows do with a damaged project; and the table of damaged
// files every route (the load, the run, the monitor, the editor, the copy, backupbench) is tried
// with. Header-only.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

// Where the line of `key` of [`section`] is in `text`: the offset of the "\r\n" before it; npos, with
// `missing` saying what is not there, when the section or its key is not.
inline size_t KeyLineAt(const std::string& text, const std::string& section, const std::string& key,
                        std::string& missing) {
    const size_t start = text.find("[" + section + "]\r\n");
    if (start == std::string::npos) {
        missing = "(no section [" + section + "])";
        return start;
    }
    const size_t line = text.find("\r\n" + key + "=", start);
    const size_t next = text.find("\r\n[", start + 1);
    if (line == std::string::npos || (next != std::string::npos && line > next)) {
        missing = "(no key " + key + " in [" + section + "])";
        return std::string::npos;
    }
    return line;
}

// `text` (a project.cfg) with the line of `key` of [`section`] left out; a text saying what is
// not there when the section or its key is not.
inline std::string WithoutKey(std::string text, const std::string& section, const std::string& key) {
    std::string missing;
    const size_t line = KeyLineAt(text, section, key, missing);
    if (line == std::string::npos)
        return missing;
    text.erase(line, text.find("\r\n", line + 2) - line);
    return text;
}

// The golden file's text; `key` of [`section`] left out when both are given (empty: whole).
inline std::string GoldenProjectFile(const std::string& section = {}, const std::string& key = {}) {
    std::string text = ReadWholeFile(FixturesDir() + "/projects/project/project.cfg");
    return section.empty() ? text : WithoutKey(std::move(text), section, key);
}

// `text` with the value of `key` of [`section`] replaced by `value`; a text saying what is not
// there when the section or its key is not.
inline std::string WithValue(std::string text, const std::string& section, const std::string& key,
                             const std::string& value) {
    std::string missing;
    const size_t line = KeyLineAt(text, section, key, missing);
    if (line == std::string::npos)
        return missing;
    const size_t from = line + 2 + key.size() + 1;
    text.replace(from, text.find("\r\n", from) - from, value);
    return text;
}

// `text` with the first `from` replaced by `to`; a text saying what is not there when `from` is not.
inline std::string Renamed(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return "(no " + from + ")";
    return text.replace(at, from.size(), to);
}

// One damaged project.cfg, or a sound one that looks damaged (`section` empty), and the damage every
// route names: "la clave <key> de la sección [<section>] <what>", after the file's path.
struct DamagedProjectCase {
    std::string name;  // a project name as well
    std::string text;
    std::string section;
    std::string key;
    std::string what;
    std::string told = {};  // the damage's text where it names no key (a section written twice)

    bool Damaged() const { return !section.empty(); }
    std::string Told() const {
        return !told.empty() ? told : "la clave " + key + " de la sección [" + section + "] " + what;
    }
};

// The golden file without a password (whose Pwd.dat the tests do not make), damaged in each way a
// reading that is not strict would take for a sound project: a count that is no number, a count
// beyond or short of its sections or its lines, the file cut before each section, a Level that
// disagrees with the depth of its path, an item line not as the program writes it. And the golden
// file after a UTF-8 byte-order mark, which is sound.
inline std::vector<DamagedProjectCase> DamagedProjectFiles() {
    const std::string sound = GoldenProjectFile("Main", "PwdKeyCheck");
    std::vector<DamagedProjectCase> cases = {
        {"FoldersCountNotANumber", WithValue(sound, "Main", "FoldersCount", "dos"), "Main", "FoldersCount",
         "no es un número"},
        {"EntriesCountNotANumber", WithValue(sound, "Folder_0", "FoldersCount", "dos"), "Folder_0", "FoldersCount",
         "no es un número"},
        {"ScheduleCountNotANumber", WithValue(sound, "Schedule", "Count", "2x"), "Schedule", "Count", "no es un número"},
        {"RootIdNotANumber", WithValue(sound, "Folder_1", "ID", "17654OOOO1"), "Folder_1", "ID", "no es un número"},
        {"FoldersCountBeyond", WithValue(sound, "Main", "FoldersCount", "3"), "Main", "FoldersCount",
         "es 3 pero falta la sección [Folder_2]"},
        {"FoldersCountShort", WithValue(sound, "Main", "FoldersCount", "1"), "Main", "FoldersCount",
         "es 1 pero el archivo tiene también la sección [Folder_1]"},
        {"EntriesCountBeyond", WithValue(sound, "Folder_0", "FoldersCount", "3"), "Folder_0", "FoldersCount",
         "es 3 pero falta la sección [Folder_0_2]"},
        {"EntriesCountShort", WithValue(sound, "Folder_0", "FoldersCount", "1"), "Folder_0", "FoldersCount",
         "es 1 pero el archivo tiene también la sección [Folder_0_1]"},
        {"ScheduleCountShort", WithValue(sound, "Schedule", "Count", "1"), "Schedule", "Count",
         "es 1 pero la sección tiene también la clave Item1"},
        {"LevelWrong", WithValue(sound, "Folder_0_0", "Level", "5"), "Folder_0_0", "Level",
         "es 5 pero la ruta \"Letters/\" tiene profundidad 1"},
        {"FileTypesBeyond", WithoutKey(sound, "Folder_0_0", "FType_1"), "Folder_0_0", "FileTypesList_Size",
         "es 2 pero falta la clave FType_1"},
        {"FileTypesShort", WithValue(sound, "Folder_0_0", "FileTypesList_Size", "1"), "Folder_0_0",
         "FileTypesList_Size", "es 1 pero la sección tiene también la clave FType_1"},
        {"ByteOrderMark", "\xEF\xBB\xBF" + sound, "", "", ""},
        // A name written twice: the reader would take the first, and a save would drop the other.
        {"FoldersCountTwice", WithValue(sound, "Main", "FoldersCount", "2\r\nFoldersCount=1"), "Main", "FoldersCount",
         "está repetida"},
        {"DescriptionTwice", WithValue(sound, "Main", "Description", "Documentos de Ana\r\nDescription=Fotos"), "Main",
         "Description", "está repetida"},
        {"RootSectionTwice", sound + "[Folder_0]\r\nRootPath=/home/ana/Music/\r\n\r\n", "Folder_0", "", "",
         "la sección [Folder_0] está repetida"},
        // A value that is no value of its type: a root's identity left empty, a target kind unknown.
        {"RootIdEmpty", WithValue(sound, "Folder_1", "ID", ""), "Folder_1", "ID", "está vacía"},
        {"TargetTypeUnknown", WithValue(sound, "Drive", "iTargetType", "9"), "Drive", "iTargetType",
         "está fuera de su rango"},
        // A file left empty (a copy or a save cut at its start): no project of defaults.
        {"EmptyFile", "", "Main", "FoldersCount", "falta"},
        // An item after a gap, beyond the count: the count names the first such item.
        {"FoldersCountShortOfAGap", Renamed(WithValue(sound, "Main", "FoldersCount", "1"), "[Folder_1]", "[Folder_2]"),
         "Main", "FoldersCount", "es 1 pero el archivo tiene también la sección [Folder_2]"},
        {"FileTypesShortOfAGap",
         Renamed(WithValue(sound, "Folder_0_0", "FileTypesList_Size", "1"), "\r\nFType_1=", "\r\nFType_2="),
         "Folder_0_0", "FileTypesList_Size", "es 1 pero la sección tiene también la clave FType_2"},
        // An item line that is not what the program writes: a word where a number belongs, a time
        // that is none, a line cut short, file-type flags that are no number.
        {"ScheduleKindAWord",
         WithValue(sound, "Schedule", "Item0", "22:15;semanal;24;12;2031;1;Weekly docs;1;0;1765500001;1;/usr/bin/true"),
         "Schedule", "Item0", "no se puede leer: el campo 2 (\"semanal\") no es un número"},
        {"ScheduleTimeNoTime", WithValue(sound, "Schedule", "Item1", "25:99;0;31;7;2026;0;;0;1;1765500000;0;"),
         "Schedule", "Item1", "no se puede leer: el campo 1 (\"25:99\") no es una hora (HH:MM)"},
        {"ScheduleItemCut", WithValue(sound, "Schedule", "Item0", "22:15;3"), "Schedule", "Item0",
         "no se puede leer: tiene 2 campos y deben ser 9 a 12"},
        {"FileTypeFlagsNotANumber", WithValue(sound, "Folder_0_0", "FType_1", "Text;*.txt;;3x"), "Folder_0_0", "FType_1",
         "no se puede leer: el campo 4 (\"3x\") no es un número"},
        {"ExcludedFileTypeCut", WithValue(sound, "Folder_0", "ExcFType_0", "Temporary;*.tmp"), "Folder_0", "ExcFType_0",
         "no se puede leer: tiene 2 campos y deben ser 4"},
        // A name the program reads written another way: in other capitals (an optional key, a
        // required one, a section), with blanks (as other programs save "key = value"), a section
        // line with more than blanks or a comment after its "]", a section whose name is not ASCII
        // where one is missing.
        // Each would be read as absent, its default taken in silence.
        {"OptionalKeyInOtherCase", Renamed(sound, "\r\nbScheduleEnable=", "\r\nbscheduleenable="), "Main",
         "bScheduleEnable", "falta: está escrita \"bscheduleenable\""},
        {"RequiredKeyInOtherCase", Renamed(sound, "\r\nFoldersCount=2", "\r\nfoldersCount=2"), "Main", "FoldersCount",
         "falta: está escrita \"foldersCount\""},
        {"EntryKeyInOtherCase", Renamed(sound, "\r\nRelativePath=Letters/", "\r\nrelativepath=Letters/"), "Folder_0_0",
         "RelativePath", "falta: está escrita \"relativepath\""},
        {"SectionInOtherCase", Renamed(sound, "[Schedule]", "[schedule]"), "Schedule", "", "",
         "la sección [Schedule] falta: está escrita [schedule]"},
        {"SectionNotAscii", Renamed(sound, "[Schedule]", "[Sch\xE9" "dule]"), "Schedule", "", "",
         "la sección [Schedule] falta: el archivo tiene en su lugar la sección [Sch\uFFFDdule], cuyo nombre no es ASCII"},
        {"KeySavedByAnotherProgram", Renamed(sound, "\r\nFoldersCount=2", "\r\nfolderscount = 2"), "Main",
         "FoldersCount", "falta: tiene blancos alrededor del nombre, está escrita \"folderscount \""},
        {"TextAfterSectionName", Renamed(sound, "[Drive]\r\n", "[Drive] x\r\n"), "Drive", "", "",
         "la sección [Drive] no se lee: su línea tiene más caracteres después de \"]\""},
        {"CountWithABlank", WithValue(sound, "Main", "FoldersCount", "2 "), "Main", "FoldersCount",
         "tiene blancos alrededor de su valor"},
        // A section of another hand that the program does not read is no damage, whatever its name.
        {"ForeignSectionNotAscii", sound + "[Notas de Ana \xF1]\r\nx=1\r\n\r\n", "", "", ""},
        {"BoolWithABlank", WithValue(sound, "Drive", "bSaveLocalCopy", " 0"), "Drive", "bSaveLocalCopy",
         "tiene blancos alrededor de su valor"},
    };
    // Cut before each section but the first: the count of [Main] names the first root it lacks.
    for (const char* section : {"Schedule", "Drive", "Actions", "Folder_0", "Folder_0_0", "Folder_0_1", "Folder_1"}) {
        const size_t at = sound.find(std::string("\r\n[") + section + "]\r\n");
        const std::string lacked = std::string(section).starts_with("Folder_0_") || std::string(section) == "Folder_1"
                                       ? "Folder_1"
                                       : "Folder_0";
        cases.push_back({std::string("CutBefore") + section, at == std::string::npos ? "(no section)" : sound.substr(0, at + 2),
                         "Main", "FoldersCount", "es 2 pero falta la sección [" + lacked + "]"});
    }
    return cases;
}

}  // namespace testsupport
