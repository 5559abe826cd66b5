#!/usr/bin/env bash
# A manual page documents exactly the options that the program's help shows, and man reads it
# without a warning. Usage: man_page_test.sh PAGE PROGRAM [ARGUMENTS...]
# Each ARGUMENTS word is one help call (split at blanks), "--help" when none is given.
set -euo pipefail
export LC_ALL=C
page=$1
program=$2
shift 2
[ $# -gt 0 ] || set -- --help

# Words like -h, --help, --method; not "-" alone nor hyphens inside words.
options_in() {
    grep -oE '(^|[^[:alnum:]_-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]+//' | sort -u
}

# The page's source: roff's \- is a hyphen, font changes go.
page_options=$(zcat -f "$page" | sed -E 's/\\-/-/g; s/\\f([BIRP]|\(..|\[[^]]*\])//g' | options_in)
help_output=
for call in "$@"; do
    # shellcheck disable=SC2086  # one call's words, split on purpose
    help_output+=$("$program" $call)$'\n'
done
help_options=$(printf '%s' "$help_output" | options_in)

status=0
if [ "$page_options" != "$help_options" ]; then
    echo "options differ between $page (<) and the help of $program (>):"
    diff <(echo "$page_options") <(echo "$help_options") || true
    status=1
fi

if ! command -v man >/dev/null; then
    echo "man is not installed: the page's rendering is not checked"
    exit $status
fi
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "man -l $page warns:"
    echo "$warnings"
    status=1
fi
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" | grep -q "$(basename "$program") - " ||
    { echo "man -l $page shows no NAME line"; status=1; }
exit $status
