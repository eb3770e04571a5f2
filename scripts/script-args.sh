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
