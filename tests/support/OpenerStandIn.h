#pragma once
// Stands in for the desktop's opener (xdg-open) in tests: a script of that name, alone on PATH for
// the object's life, that records each page it is given and ends with the status the test chose
// (xdg-open ends with 3 or 4 when no browser takes the page), a moment after it recorded the page, as
// an opener that starts a browser does. `Missing` leaves PATH with no opener.

#include <QStringList>

#include <string>

#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class OpenerStandIn {
public:
    enum class Kind { Opens, Fails, Missing };
    explicit OpenerStandIn(Kind kind = Kind::Opens);

    // The pages given to the opener so far, in order.
    QStringList Opened() const;

private:
    TempDir m_dir;
    EnvGuard m_path;
};

}  // namespace testsupport
