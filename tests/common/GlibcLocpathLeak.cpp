// glibc's newlocale does not free its copy of LOCPATH (__argz_add_sep) when that variable is set. Only
// the locale tests set it (to find the locales they compile), so the leak report is silenced for this
// test program alone; the program itself never sets LOCPATH.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
