// The failures the windows word themselves ("No se pudo guardar...") read in Spanish: the action
// and the system's reason of the common failures, what has no words here as it stands.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/SpanishErrors.h"
#include "platform/core/FileUtil.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SpanishErrors, ActionsAndSystemReasonsReadInSpanish) {
    struct Case {
        platform::Error error;
        std::string spanish;
    } cases[] = {
        {platform::Error("creating", "/srv/ro/x.ini", EROFS), "crear /srv/ro/x.ini: el sistema de archivos es de solo lectura"},
        {platform::Error("writing", "/home/ana/a", ENOSPC), "escribir /home/ana/a: no queda espacio en el disco"},
        {platform::Error("renaming /a/b.tmp to", "/a/b", EACCES), "renombrar /a/b.tmp a /a/b: no tiene permiso"},
        {platform::Error("changing the permissions of", "/a", EPERM), "cambiar los permisos de /a: no tiene permiso"},
        // A reason the program gave, an action or a code without words here: as they stand.
        {platform::Error("writing", "/a", "the file was not read whole"), "escribir /a: the file was not read whole"},
        {platform::Error("polishing", "/a", EROFS), "polishing /a: el sistema de archivos es de solo lectura"},
        {platform::Error("reading", "/a", EPROTO), std::string("leer /a: ") + std::strerror(EPROTO)},
        // The program's own refusals come back unchanged.
        {platform::Error("", "", "La carpeta raíz \"/x/\" ya es una carpeta raíz del proyecto"),
         "La carpeta raíz \"/x/\" ya es una carpeta raíz del proyecto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::SpanishErrorText(c.error), c.spanish) << c.error.Text();
    EXPECT_EQ(common::SpanishErrorText(platform::Error()), "");
}

// A real failed save: its reason comes from the system, in English, and is told in Spanish.
TEST(SpanishErrors, AFailedSaveIsToldInSpanish) {
    testsupport::TempDir dir;
    const platform::Status saved = platform::WriteFileAtomic(dir / "no-such-folder/QuentoBackup.ini", "x");
    ASSERT_FALSE(saved);
    const std::string text = common::SpanishErrorText(saved.GetError());
    EXPECT_NE(text.find("no existe el archivo o la carpeta"), std::string::npos) << saved.GetError().Text();
    EXPECT_NE(text.find(dir / "no-such-folder/"), std::string::npos) << text;
    EXPECT_EQ(text.find("No such file"), std::string::npos) << text;
}

}  // namespace
