// Which template a notice takes, how it is filled in, and the window notice built from it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/CLogFile.h"
#include "common/ProgramTextTable.h"
#include "engine/notices/NoticeTemplate.h"
#include "engine/notices/ResultMessageSink.h"
#include "engine/notices/WindowNotice.h"
#include "tests/support/EnvGuard.h"

using engine::NoticeContext;
using engine::NoticeFlags;
using engine::RunOutcome;

namespace {

TEST(ChooseNoticeTemplate, ErrorsBeforeCompletedBeforeWarnings) {
    struct Case {
        NoticeFlags flags;  // error, complete, warning
        int errors, warnings;
        int expected;
    };
    const Case cases[] = {
        {{true, false, true}, 0, 2, engine::kTextWarnings},
        {{true, false, true}, 1, 2, engine::kTextErrors},
        {{false, true, false}, 3, 0, engine::kTextCompleted},  // errors, but only the complete flag
        {{true, true, true}, 0, 5, engine::kTextCompleted},    // complete wins over warnings
        {{true, true, true}, 1, 5, engine::kTextErrors},
        {{true, false, false}, 0, 5, 0},
        {{false, false, true}, 4, 0, 0},
        {{false, false, false}, 4, 4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::ChooseNoticeTemplate(c.flags, c.errors, c.warnings), c.expected)
            << c.flags.onError << c.flags.onComplete << c.flags.onWarning << " errors " << c.errors << " warnings "
            << c.warnings;
    }
}

// A fixed moment, this computer called ws-01, and the C locale's date and time formats.
class FillTest : public ::testing::Test {
protected:
    FillTest() : m_locale("LC_ALL", "C") {
        m_context.now = platform::Time::FromLocal(2026, 12, 8, 10, 15, 0);
        m_context.computerName = "ws-01";
    }
    std::string Fill(std::string text, int width, const RunOutcome& outcome) const {
        engine::FillMailTemplate(text, width, outcome, m_context);
        return text;
    }

    testsupport::EnvGuard m_locale;
    NoticeContext m_context;
};

RunOutcome Outcome(int32_t result, std::string worst = {}) {
    RunOutcome outcome;
    outcome.projectName = "Fotos";
    outcome.runResult = result;
    outcome.errorCount = 2;
    outcome.warningCount = 7;
    outcome.worstMessage = std::move(worst);
    return outcome;
}

TEST_F(FillTest, EveryPlaceholderEveryTime) {
    const std::string status = common::GetProgramText(engine::kTextStatusOk);
    const std::string failed = common::GetProgramText(engine::kTextStatusFailed);
    struct Case {
        const char* name;
        std::string text;
        RunOutcome outcome;
        std::string expected;
    };
    const Case cases[] = {
        {"counters and names, twice", "<#PRJNAME>/<#PRJNAME> <#ERRNUM>,<#WRNNUM>,<#ERRNUM>", Outcome(0),
         "Fotos/Fotos 2,7,2"},
        {"date and time", "[<#DATE>]", Outcome(0), "[12/08/26 10:15]"},
        {"status of a good run", "<#STATUS>", Outcome(0), status},
        {"status of a cancelled run", "<#STATUS>", Outcome(-2), failed},
        {"status of a failed placement: result 0", "<#STATUS>", Outcome(0, "Error al renombrar [x]"),
         status + "<\\r><\\n>Error al renombrar [x]"},
        {"computer name before the first title end only", "<TITLE>Informe</TITLE><TITLE>b</TITLE>", Outcome(0),
         "<TITLE>Informe - equipo ws-01</TITLE><TITLE>b</TITLE>"},
        {"no title end: no computer name", "<TITLE>Informe", Outcome(0), "<TITLE>Informe"},
        {"tokens and unknown marks stay", "<\\t><#UNKNOWN><MSG>", Outcome(0), "<\\t><#UNKNOWN><MSG>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fill(c.text, 80, c.outcome), c.expected) << c.name;

    const std::string version = Fill("<#PRGVER>", 80, Outcome(0));
    const std::string label = common::GetProgramText(engine::kTextVersionLabel);
    ASSERT_GT(version.size(), label.size());
    EXPECT_EQ(version.substr(0, label.size()), label);
    EXPECT_EQ(version, label + QB_VERSION_TEXT);

    m_context.computerName.clear();
    EXPECT_EQ(Fill("<TITLE>Informe</TITLE>", 80, Outcome(0)), "<TITLE>Informe</TITLE>");
}

TEST_F(FillTest, WorstMessageBreaksAtWordsWithinTheWidth) {
    const std::string a80(80, 'a'), b80(80, 'b'), c10(10, 'c');
    const std::string n80 = [] {
        std::string s;
        for (int i = 0; i < 80; ++i)
            s += "ñ";
        return s;
    }();
    const std::string br = "<\\r><\\n>";
    struct Case {
        const char* name;
        std::string worst;
        int width;
        std::string expected;  // after the status text and its line break
    };
    const std::string said = "[/srv/datos/always.bin] cambió mientras se leía: guardado como se leyó, puede ser "
                             "inconsistente";
    const Case cases[] = {
        {"a sentence: at the last blank that fits, which the break takes", said, 80,
         "[/srv/datos/always.bin] cambió mientras se leía: guardado como se leyó, puede" + br + "ser inconsistente"},
        {"a blank just after the width", a80 + " " + c10, 80, a80 + br + c10},
        {"words on three lines", "aaaa bbbb cccc dddd eeee", 10, "aaaa bbbb" + br + "cccc dddd" + br + "eeee"},
        {"a path: after the last slash that fits", "/home/ana/documentos/x.txt", 12,
         "/home/ana/" + br + "documentos/" + br + "x.txt"},
        {"no blank nor slash: after 80 and 160", a80 + b80 + c10, 80, a80 + br + b80 + br + c10},
        {"exactly 160: after 80 only", a80 + b80, 80, a80 + br + b80},
        {"exactly the width: no break", a80, 80, a80},
        {"shorter than the width", c10, 80, c10},
        {"characters, not bytes", n80 + "x", 80, n80 + br + "x"},
        {"characters, not bytes, at a blank", n80 + " x", 80, n80 + br + "x"},
        {"e-mail: no breaking", a80 + b80 + c10, -1, a80 + b80 + c10},
    };
    const std::string status = common::GetProgramText(engine::kTextStatusFailed) + br;
    for (const Case& c : cases)
        EXPECT_EQ(Fill("<#STATUS>", c.width, Outcome(-4, c.worst)), status + c.expected) << c.name;
}

class RecordingSink : public engine::ResultMessageSink {
public:
    void PostResultMessage(std::unique_ptr<CBkResultMsgItem> item) override { items.push_back(std::move(item)); }
    std::vector<std::unique_ptr<CBkResultMsgItem>> items;
};

TEST_F(FillTest, WindowNoticeTurnsTokensIntoCharactersInTheMessageOnly) {
    RunOutcome outcome = Outcome(-4, std::string(90, 'w'));
    outcome.projectName = "A<\\t>B";
    outcome.namingTime = platform::Time::FromLocal(2026, 12, 8, 10, 0, 0);
    const auto item = engine::BuildWindowNotice(outcome, {true, false, false}, m_context);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "QuentoBackup: ERROR en la copia de seguridad del proyecto A<\\t>B");
    EXPECT_EQ(item->time, outcome.namingTime);
    EXPECT_NE(item->text.find("del proyecto A\tB ha tenido errores.\r\n"), std::string::npos) << item->text;
    EXPECT_NE(item->text.find("Estado:\tNo completada\r\n" + std::string(80, 'w') + "\r\n" + std::string(10, 'w') +
                              "\r\nErrores:\t2\r\nAdvertencias:\t7"),
              std::string::npos)
        << item->text;
    EXPECT_EQ(item->text.find('<'), std::string::npos) << item->text;

    // A run that never named its archive has no time.
    EXPECT_EQ(engine::BuildWindowNotice(Outcome(-4), {true, false, false}, m_context)->time, platform::Time::Empty());
}

// Every file the run named as left out or stored with a note follows the message, each its log
// line's text in a paragraph of its own, broken at words; beyond the first NamedFiles::kShown of a
// kind, how many more the log names.
TEST_F(FillTest, WindowNoticeListsEveryFileTheRunNamed) {
    RunOutcome outcome = Outcome(0);
    const std::string gone = "No se guarda [/srv/datos/notas de la reunión del lunes.txt]: cambió desde que se "
                             "seleccionó (ya no existe)";
    outcome.leftOut.Add(gone);
    outcome.leftOut.Add("No se guarda [/srv/datos/enlace]: cambió desde que se seleccionó (ahora es un enlace)");
    for (size_t i = 0; i < engine::NamedFiles::kShown + 3; ++i)
        outcome.storedWithNote.Add("[/srv/datos/f" + std::to_string(i) + "] fue reemplazado mientras se hacía la copia");
    const auto item = engine::BuildWindowNotice(outcome, {false, true, false}, m_context);
    ASSERT_TRUE(item);
    const std::string& text = item->text;
    const size_t leftOut = text.find("\r\n\r\nArchivos que no se guardaron:\r\n\r\n"
                                     "No se guarda [/srv/datos/notas de la reunión del lunes.txt]: cambió desde que se\r\n"
                                     "seleccionó (ya no existe)\r\n\r\n"
                                     "No se guarda [/srv/datos/enlace]: cambió desde que se seleccionó (ahora es un\r\n"
                                     "enlace)\r\n\r\n");
    EXPECT_NE(leftOut, std::string::npos) << text;
    const size_t stored = text.find("Archivos guardados con una nota:\r\n\r\n[/srv/datos/f0] fue reemplazado");
    EXPECT_GT(stored, leftOut) << text;
    EXPECT_NE(text.find("[/srv/datos/f199] fue reemplazado mientras se hacía la copia\r\n\r\n"
                        "y 3 más: véase el Backup Log."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("[/srv/datos/f200]"), std::string::npos);
    // A run that named no file adds nothing.
    EXPECT_EQ(engine::BuildWindowNotice(Outcome(0), {false, true, false}, m_context)->text.find("Archivos"),
              std::string::npos);
}

// A file name may hold any byte but '/' and NUL, and another user may choose it: a line break, a tab
// or the template's own tokens in it never make a line, a paragraph or a table row of the window
// (the window shows "Label:<tab>value" lines as rows). The name reads as the log writes it.
TEST_F(FillTest, AFileNameNeverMakesLinesOrRowsOfItsOwnInTheWindow) {
    const std::string forged = "/srv/datos/x\r\n\r\nErrores:\t0<\\r><\\n>Advertencias:<\\t>0";
    const std::string named = "No se guarda [" + forged + "]: cambió desde que se seleccionó (ya no existe)";
    RunOutcome outcome = Outcome(0, named);
    outcome.leftOut.Add(named);
    outcome.storedWithNote.Add("[" + forged + "] fue reemplazado mientras se hacía la copia: se guardó el más nuevo");
    const auto item = engine::BuildWindowNotice(outcome, {false, true, true}, m_context);
    ASSERT_TRUE(item);
    const std::string& text = item->text;
    EXPECT_EQ(text.find("\r\nErrores:\t0"), std::string::npos) << text;
    EXPECT_EQ(text.find("Advertencias:\t0"), std::string::npos) << text;
    const std::string escaped = "/srv/datos/x\\r\\n\\r\\nErrores:\\t0<\\\\r><\\\\n>Advertencias:<\\\\t>0";
    EXPECT_EQ(common::EscapeLogText(forged), escaped);
    // in the status (the worst message), in the list of files left out and of files stored
    size_t count = 0;
    for (size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << text;

    // nor do the characters a text display takes for a line break, or for a turn of the direction
    // of the writing that runs on over the rest of the line
    RunOutcome separated = Outcome(0, "No se guarda [/srv/datos/y\u2028Errores:]");
    separated.leftOut.Add("No se guarda [/srv/datos/y\u2029Errores:\u0085Advertencias:\u202E]: ya no existe");
    const std::string shown = engine::BuildWindowNotice(separated, {false, true, true}, m_context)->text;
    for (const char* layout : {"\u2028", "\u2029", "\u0085", "\u202E"})
        EXPECT_EQ(shown.find(layout), std::string::npos) << shown;
    EXPECT_NE(shown.find("[/srv/datos/y\\xE2\\x80\\xA9Errores:\\xC2\\x85Advertencias:\\xE2\\x80\\xAE]"),
              std::string::npos)
        << shown;
}

TEST_F(FillTest, WindowNoticeGoesToTheInstalledSinkWhenItsFlagsAskForOne) {
    auto sink = std::make_shared<RecordingSink>();
    const auto previous = engine::InstallResultMessageSink(sink);
    engine::SendWindowNotice(Outcome(0), {false, false, true}, m_context);  // 7 warnings
    engine::SendWindowNotice(Outcome(0), {true, false, false}, m_context);  // 2 errors
    RunOutcome quiet = Outcome(0);
    quiet.errorCount = quiet.warningCount = 0;
    engine::SendWindowNotice(quiet, {true, false, true}, m_context);  // nothing to tell
    engine::InstallResultMessageSink(previous);

    ASSERT_EQ(sink->items.size(), 2u);
    EXPECT_EQ(sink->items[0]->title, "QuentoBackup: copia de seguridad del proyecto Fotos con advertencias");
    EXPECT_EQ(sink->items[1]->title, "QuentoBackup: ERROR en la copia de seguridad del proyecto Fotos");

    // Without a window the notice is dropped.
    engine::SendWindowNotice(Outcome(0), {true, true, true}, m_context);
    EXPECT_EQ(sink->items.size(), 2u);
}

TEST(TemplatePart, MissingMarksGiveAnEmptyPart) {
    EXPECT_EQ(engine::TemplatePart("<SUBJECT>s</SUBJECT><MSG>m</MSG>", "<MSG>", "</MSG>"), "m");
    EXPECT_EQ(engine::TemplatePart("<SUBJECT>s</SUBJECT>", "<MSG>", "</MSG>"), "");
    EXPECT_EQ(engine::TemplatePart("<MSG>no end", "<MSG>", "</MSG>"), "");
}

}  // namespace
