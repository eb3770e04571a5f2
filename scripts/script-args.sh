# Argument handling the scripts share; sourced, not run.
# A script's usage is its header: the comment lines from its second line to its first line of code.
qb_usage() {
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
}
# qb_refuse ARGUMENT: ends the script with status 2, naming the argument it does not take.
qb_refuse() {
    echo "$(basename "$0"): unknown argument '$1' (--help shows the usage)" >&2
    exit 2
}
# qb_extra_args "$@": for scripts whose only arguments are extra ctest arguments after "--".
# Answers --help, refuses anything else, and leaves what follows "--" in qb_args.
qb_extra_args() {
    qb_args=()
    while [ $# -gt 0 ]; do
        case "$1" in
            -h | --help) qb_usage; exit 0 ;;
            --) shift; qb_args=("$@"); return ;;
            *) qb_refuse "$1" ;;
        esac
    done
}
