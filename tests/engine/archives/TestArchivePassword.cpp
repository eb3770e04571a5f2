// The one password holder of the restore, the archive windows' jobs and the archive removal: what
// it tries, what it asks and when, and in which archives it counts as proven.

#include <gtest/gtest.h>

#include "engine/archives/ArchivePassword.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"

using engine::ArchivePassword;
using platform::ui::PasswordChoice;
using Turn = engine::ArchivePassword::Turn;

// A given password is tried once before anybody is asked; every later turn asks, as "again" once a
// password was refused.
TEST(ArchivePassword, AGivenPasswordIsTriedOnceBeforeThePersonIsAsked) {
    ziptest::ScriptedPrompts prompts;
    prompts.passwords = {{PasswordChoice::Ok, "typed"}};
    ArchivePassword password = ArchivePassword::Given("given");
    EXPECT_FALSE(password.Held());
    EXPECT_EQ(password.Next(prompts, false), Turn::Try);
    EXPECT_TRUE(password.Held());
    EXPECT_EQ(password.Key().View(), "given");
    EXPECT_TRUE(prompts.passwordRetries.empty()) << "the given one needs no question";

    EXPECT_EQ(password.Next(prompts, true), Turn::Try);
    EXPECT_EQ(password.Key().View(), "typed");
    EXPECT_EQ(prompts.passwordRetries, (std::vector<bool>{true}));
}

// Each answer to the question, first ask or again, with and without "Saltar Todos" offered: the
// turn, the key held afterwards, and what the question offered.
TEST(ArchivePassword, EachAnswerGivesItsTurnAndOnlyOkChangesTheKey) {
    struct Case {
        const char* name;
        bool refused;
        bool offerSkipRest;
        platform::ui::PasswordReply reply;
        Turn turn;
        bool offered;  // "Saltar Todos" on the question
    };
    const std::vector<Case> cases = {
        {"first ask, OK", false, false, {PasswordChoice::Ok, "new"}, Turn::Try, false},
        {"first ask, Cancelar", false, false, {PasswordChoice::Cancel, ""}, Turn::Cancel, false},
        {"first ask never offers Saltar Todos", false, true, {PasswordChoice::Cancel, ""}, Turn::Cancel, false},
        {"again, Saltar", true, false, {PasswordChoice::Skip, ""}, Turn::Skip, false},
        {"again, Saltar Todos offered", true, true, {PasswordChoice::SkipRest, ""}, Turn::SkipRest, true},
        {"again, Saltar Todos not offered counts as Saltar", true, false, {PasswordChoice::SkipRest, ""}, Turn::Skip, false},
        {"again, OK", true, true, {PasswordChoice::Ok, "new"}, Turn::Try, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ziptest::ScriptedPrompts prompts;
        prompts.passwords = {c.reply};
        ArchivePassword password = ArchivePassword::Given("old");
        ASSERT_EQ(password.Next(prompts, false), Turn::Try);
        EXPECT_EQ(password.Next(prompts, c.refused, c.offerSkipRest), c.turn);
        EXPECT_EQ(prompts.passwordRetries, (std::vector<bool>{c.refused}));
        EXPECT_EQ(prompts.skipRestOffers, (std::vector<bool>{c.offered}));
        EXPECT_TRUE(password.Held());
        EXPECT_EQ(password.Key().View(), c.turn == Turn::Try ? "new" : "old");
    }
}

// The restore's proof follows the archive being read: a file that opens proves the key only where
// the catalogue says the files are encrypted, and another archive proves it again.
TEST(ArchivePassword, TheRestoresProofHoldsForTheArchiveBeingRead) {
    ziptest::ScriptedPrompts prompts;
    ArchivePassword password;
    ASSERT_EQ(password.Next(prompts, false), Turn::Try);
    EXPECT_FALSE(password.Proven());
    password.FileOpened();
    EXPECT_FALSE(password.Proven()) << "a plain file proves nothing";
    password.ExpectEncryptedFiles(true);
    password.FileOpened();
    EXPECT_TRUE(password.Proven());
    password.ArchiveChanged();
    EXPECT_FALSE(password.Proven());
    password.Prove();
    EXPECT_TRUE(password.Proven());
    ASSERT_EQ(password.Next(prompts, true), Turn::Try);
    EXPECT_FALSE(password.Proven()) << "an answer is proven anew";
}

// A reader that goes back and forth between the archives of a chain keeps the proof of each; a
// different key is proven nowhere, the same key given again keeps what it proved.
TEST(ArchivePassword, ProofInEachArchiveLastsUntilTheKeyChanges) {
    ziptest::ScriptedPrompts prompts;
    prompts.passwords = {{PasswordChoice::Ok, "pw"}, {PasswordChoice::Ok, "pw"}, {PasswordChoice::Ok, "other"}};
    ArchivePassword password;
    EXPECT_FALSE(password.ProvenIn("/b/1.zip"));
    ASSERT_EQ(password.Next(prompts, false), Turn::Try);
    password.ProveIn("/b/1.zip");
    EXPECT_TRUE(password.ProvenIn("/b/1.zip"));
    EXPECT_FALSE(password.ProvenIn("/b/2.zip"));
    password.ArchiveChanged();
    EXPECT_TRUE(password.ProvenIn("/b/1.zip")) << "opening another archive keeps what each one proved";

    ASSERT_EQ(password.Next(prompts, true), Turn::Try);
    EXPECT_TRUE(password.ProvenIn("/b/1.zip")) << "the same password again";
    ASSERT_EQ(password.Next(prompts, true), Turn::Try);
    EXPECT_FALSE(password.ProvenIn("/b/1.zip")) << "another password";
}

// The holder goes by value (a request, a job's copy for another thread): a copy holds the same key
// and its own proof, and a Given one not yet tried is tried in the copy.
TEST(ArchivePassword, ACopyHoldsTheSameKeyAndItsOwnProof) {
    ziptest::ScriptedPrompts prompts;
    const ArchivePassword given = ArchivePassword::Given("given");
    ArchivePassword copy = given;
    ASSERT_EQ(copy.Next(prompts, false), Turn::Try);
    EXPECT_EQ(copy.Key().View(), "given");
    EXPECT_TRUE(prompts.passwordRetries.empty());
    ArchivePassword second = copy;
    second.ProveIn("/b/1.zip");
    EXPECT_FALSE(copy.ProvenIn("/b/1.zip"));
    EXPECT_EQ(second.Key().View(), "given");
}
