# Settings the build scripts share; sourced, not run.
# JOBS: parallel compile and test jobs (default: every core).
qb_jobs="${JOBS:-$(nproc)}"
case "$qb_jobs" in
    '' | *[!0-9]* | 0) echo "JOBS must be a positive number, not '$qb_jobs'" >&2; exit 2 ;;
esac
# ccache when it is there: it speeds up rebuilds and changes nothing else.
qb_launcher=()
if command -v ccache >/dev/null; then
    qb_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The ASan and fuzz trees are compiled with clang: it compiles them in about two thirds of GCC's
# time, most of CI's build from scratch. The other trees keep the system's compiler (GCC), the
# ThreadSanitizer tree too: clang 14's ThreadSanitizer now and then fails its own check as Qt
# starts a process (clone).
qb_sanitizer_compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
