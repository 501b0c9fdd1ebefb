#!/usr/bin/env bash
# Sources the bash completion of quorvia-cli and checks what it offers at a few points of a
# command line: commands, options, formats, groups of the groups file, --match columns.
#   completion_check.sh COMPLETION_FILE QUORVIA_CLI
set -u
completion=$1
cli=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
printf '[ZivavUzoz]\r\n[Group]\r\nGroupname=Alpha\r\nAlias=a\r\nHost=127.0.0.1\r\nCommunity=c\r\n\r\n[Group]\r\nGroupname=All makes\r\nAlias=b\r\nHost=127.0.0.1\r\nCommunity=c\r\n[EndZivavUzoz]\r\n' >"$home/Quorvia.cfg"
touch "$home/one.quor" "$home/notes.txt"
export QUORVIA_HOME=$home

bash -n "$completion" || { echo "syntax error in $completion"; exit 1; }
# shellcheck disable=SC1090
source "$completion"
complete -p quorvia-cli >/dev/null || { echo "quorvia-cli has no completion"; exit 1; }

failures=0
# offers EXPECTED WORD... : the completions of the last word, sorted, joined by "|".
offers() {
    local expected=$1
    shift
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quorvia_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd'|')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: quorvia-cli $* -> '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

offers "ghosts|group|hangup|history|mail-test|show|sysinfo|view|watch|who" ""
offers "group" gr
offers "--help|--home" --h
offers "--format" view host community --fo
offers "csv|html|json|pdf|raw|text" show x.quor --format ""
offers "json" group Alpha --format j
offers "A4|Letter" show x.quor --format pdf --page-size ""
offers "All\\ makes|Alpha" group ""
offers "All\\ makes" group "All "
offers "All\\ makes|Alpha" --verbose group Al
offers "All\\ makes|Alpha" hangup --group ""
offers "" group Alpha ""
offers "IP\\ Address=" show x.quor --match IP
offers "IpAddress=" view host community --match Ip
offers "Service=|Session=|Session\\ #=" group Alpha --match Se
offers "Alias=" group Alpha --match = Al
offers "--dry-run" group Alpha --dr
# The session history and the accounting check: their own options and formats.
offers "--close" ghosts --group Alpha --cl
offers "--nas-ip" ghosts host community --na
offers "csv|json|text" ghosts --group Alpha --format ""
offers "All\\ makes|Alpha" ghosts --group ""
offers "-" ghosts host ""
offers "1|2c|3" ghosts host --snmp-version ""
offers "--at" who 10.0.0.1 --a
offers "csv|json|text" who 10.0.0.1 --format ""
offers "" who 10.0.0.1 --at ""
offers "--since" history alice --si
offers "--history" group Alpha --hi
offers "--history" view host community --hi
offers "--dynauth-attributes|--dynauth-port" hangup host --dy
offers "-" hangup host --nas-ip 10.0.0.1 ""
offers "" view host community --dr
offers "$(printf '%q' "$home/one.quor")" show "$home/o"
# Secrets are offered as "-", which keeps them off the command line.
offers "-" view host ""
offers "-" watch host ""
offers "-" hangup host --password ""
offers "" view host - ""
offers "" view host pub
offers "" hangup --group Alpha ""
# The groups file of --home wins over $QUORVIA_HOME.
other=$(mktemp -d)
printf '[ZivavUzoz]\r\n[Group]\r\nGroupname=Beta\r\n[EndZivavUzoz]\r\n' >"$other/Quorvia.cfg"
offers "Beta" --home "$other" group ""
rm -rf "$other"

if ((failures)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "completion checks passed"
