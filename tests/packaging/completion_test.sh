#!/usr/bin/env bash
# The bash completion offers what each position of a command line takes.
# Usage: completion_test.sh COMPLETION_FILE QUOB_PROGRAM
set -uo pipefail
source "$1"
quob_program=$(realpath "$2")
aside=$(mktemp -d) || exit 1
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD" "$aside"' EXIT
mkdir folder 'other folder' "$aside/bin" "$aside/members"
touch 'b c.QUOB' notes.txt
# The names of an archive's members come from quob itself.
ln -s "$quob_program" "$aside/bin/quob"
printf 1 >"$aside/members/Отчёт за май.doc"
printf 2 >"$aside/members/notes.txt"
"$quob_program" pack "$aside/members" a.quob || exit 1

# Completes LINE (words split at blanks; a trailing blank starts an empty word) and prints the
# candidates sorted, one per line.
complete_line() {
    local line=$1
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMPREPLY=()
    case ${COMP_WORDS[0]} in
        quob) _quob ;;
        quob-gui) _quob_gui ;;
    esac
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

failures=0
expect() {
    local line=$1 expected
    expected=$(printf '%s\n' "${@:2}" | sort)
    local got
    got=$(complete_line "$line")
    if [ "$got" != "$expected" ]; then
        echo "«$line»: expected [${expected//$'\n'/, }], got [${got//$'\n'/, }]"
        failures=$((failures + 1))
    fi
}

expect 'quob ' pack unpack list test add delete rename rle
expect 'quob un' unpack
expect 'quob rle ' encode decode
expect 'quob pack --method ' none rle
expect 'quob pack --method = r' rle
expect 'quob pack ' folder 'other folder'
expect 'quob pack folder ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob pack --method none folder ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob pack folder a.quob ' ''
expect 'quob unpack ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob unpack a.quob ' folder 'other folder'
expect 'quob list ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob test o' 'other folder'
expect 'quob rle encode n' notes.txt
expect 'quob rle decode notes.txt ' a.quob 'b c.QUOB' folder notes.txt 'other folder'
expect 'quob list --' -- --help --version --long
expect 'quob unpack -k a.quob -' -h --help --version -q --quiet -v --verbose -k --keep-old-files \
    --skip-old-files -O --to-stdout --
expect 'quob pack -q ' folder 'other folder'
expect 'quob list -l ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob unpack - ' folder 'other folder'
expect 'quob pack --m' --method
expect 'quob list -- -' ''
expect 'quob pack -' -h --help --version --method -q --quiet -v --verbose -T --files-from --null \
    --exclude --skip-unstorable --
expect 'quob pack -T ' a.quob 'b c.QUOB' folder notes.txt 'other folder'
expect 'quob pack -T notes.txt ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob pack --files-from=notes.txt ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob pack --exclude ' ''
expect 'quob pack --exclude x folder ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob add a.quob n' notes.txt
expect 'quob add ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob rename -' -h --help --version --method -q --quiet -v --verbose --
PATH="$aside/bin:$PATH" expect 'quob unpack a.quob folder ' notes.txt 'Отчёт за май.doc'
PATH="$aside/bin:$PATH" expect 'quob unpack -O a.quob ' notes.txt 'Отчёт за май.doc'
PATH="$aside/bin:$PATH" expect 'quob delete a.quob О' 'Отчёт за май.doc'
PATH="$aside/bin:$PATH" expect 'quob rename a.quob n' notes.txt
PATH="$aside/bin:$PATH" expect 'quob rename a.quob notes.txt ' ''
expect 'quob-gui ' a.quob 'b c.QUOB' folder 'other folder'
expect 'quob-gui --' --help --version
exit $((failures > 0))
