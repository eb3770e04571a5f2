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
