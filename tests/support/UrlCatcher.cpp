// The catcher's meta-object is generated for this file's library.
#include "tests/support/UrlCatcher.h"
