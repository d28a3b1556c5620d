#!/usr/bin/env bash
# Runs scripts/install-deps.sh against stub dpkg-query, apt-get, sudo and id on
# a PATH that holds nothing else of the system's, and checks what it asked
# apt-get for and how it ended. Usage: install_deps_test.sh <install-deps.sh>
set -uo pipefail
script=${1:?usage: $0 path/to/install-deps.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The few real tools the script and the stubs use; no real sudo, apt-get or dpkg.
mkdir -p "$work/tools"
for tool in bash awk grep cat; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done

make_stubs() { # <dir> <with sudo: yes|no>
  mkdir -p "$1"
  cat >"$1/dpkg-query" <<'STUB'
#!/bin/bash
# Prints "<name> <status> " for the packages it knows, complains about the
# rest and then exits 1, as dpkg-query -W does.
[ "${STUB_DPKG_BROKEN:-}" = yes ] && { echo "dpkg-query: database is locked" >&2; exit 2; }
status=0
for arg in "$@"; do
  case $arg in -*) continue ;; esac
  echo "$arg" >>"$STUB_LOG.queried"
  if [[ " ${STUB_INSTALLED:-} " == *" $arg "* ]]; then
    echo "$arg ii "
  elif [[ " ${STUB_CONFIG_ONLY:-} " == *" $arg "* ]]; then
    echo "$arg rc "
  else
    echo "dpkg-query: no packages found matching $arg" >&2
    status=1
  fi
done
exit $status
STUB
  cat >"$1/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $*" >>"$STUB_LOG"
case $1 in
  update) exit "${STUB_UPDATE_STATUS:-0}" ;;
  install) exit "${STUB_INSTALL_STATUS:-0}" ;;
esac
exit 0
STUB
  cat >"$1/id" <<'STUB'
#!/bin/bash
[ "${1:-}" = -u ] && echo "${STUB_UID:-0}"
STUB
  if [ "$2" = yes ]; then
    cat >"$1/sudo" <<'STUB'
#!/bin/bash
echo "sudo $*" >>"$STUB_LOG.sudo"
exec "$@"
STUB
  fi
  chmod +x "$1"/*
}
make_stubs "$work/with-sudo" yes
make_stubs "$work/without-sudo" no

failures=0
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# run <case name> <stub dir> [VAR=value ...]: runs the script (with the
# arguments in $script_args), leaving its exit status in $rc, its error output
# in $err and what apt-get was asked in $asked.
script_args=()
run() {
  case_name=$1
  local stubs=$2
  shift 2
  local log="$work/$case_name.log"
  : >"$log"
  : >"$log.queried"
  : >"$log.sudo"
  env -i PATH="$stubs:$work/tools" STUB_LOG="$log" "$@" bash "$script" "${script_args[@]}" \
    >"$work/$case_name.out" 2>"$work/$case_name.err"
  rc=$?
  err=$(cat "$work/$case_name.err")
  asked=$(cat "$log")
  queried=$(cat "$log.queried")
  sudoed=$(cat "$log.sudo")
}

install_line() { # the install call expected for the given packages
  echo "apt-get install -y -qq --no-install-recommends $*"
}

# Nothing installed, and the query itself fails: everything is installed, via sudo.
run nothing-installed "$work/with-sudo" STUB_UID=1000
all=$(echo $queried)
[ $rc -eq 0 ] || fail "exit $rc: $err"
[ -n "$all" ] || fail "dpkg-query was asked about nothing"
for needed in cmake ninja-build qt6-base-dev libgtest-dev dbus; do
  [[ " $all " == *" $needed "* ]] || fail "$needed is not among the packages"
done
[ "$(tr ' ' '\n' <<<"$all" | sort | uniq -d)" = "" ] || fail "a package is listed twice"
[ "$asked" = "apt-get update -qq
$(install_line $all)" ] || fail "asked apt-get: $asked"
[ -n "$sudoed" ] || fail "apt-get did not run through sudo"
[[ " $all " != *" clang-16 "* ]] || fail "the fuzzing compiler is installed for a plain build"

# --fuzz: the fuzzing compiler and its runtimes as well, only what is missing.
script_args=(--fuzz)
run fuzz-toolchain "$work/with-sudo" STUB_UID=0 STUB_INSTALLED="$all"
[ $rc -eq 0 ] || fail "exit $rc: $err"
[ "$asked" = "apt-get update -qq
$(install_line clang-16 libclang-rt-16-dev)" ] || fail "asked apt-get: $asked"
script_args=(--fuzzy)
run unknown-option "$work/with-sudo" STUB_UID=0
[ $rc -ne 0 ] || fail "exit 0"
[ -z "$asked" ] || fail "asked apt-get: $asked"
script_args=()

run dpkg-broken "$work/with-sudo" STUB_UID=1000 STUB_DPKG_BROKEN=yes
[ $rc -eq 0 ] || fail "exit $rc: $err"
[ "$asked" = "apt-get update -qq
$(install_line $all)" ] || fail "asked apt-get: $asked"

# Some installed (one only as left-over configuration): the rest, in order; as root, no sudo.
installed=() missing=() i=0
for p in $all; do
  if [ $((i % 2)) -eq 0 ]; then installed+=("$p"); else missing+=("$p"); fi
  i=$((i + 1))
done
run some-installed "$work/with-sudo" STUB_UID=0 STUB_INSTALLED="${installed[*]:1}" \
  STUB_CONFIG_ONLY="${installed[0]}"
[ $rc -eq 0 ] || fail "exit $rc: $err"
expected=$(for p in $all; do [[ " ${installed[*]:1} " == *" $p "* ]] || echo -n "$p "; done)
[ "$asked" = "apt-get update -qq
$(install_line $expected)" ] || fail "asked apt-get: $asked"
[ -z "$sudoed" ] || fail "root used sudo: $sudoed"

# All installed: apt-get is not asked at all, sudo or not.
run all-installed "$work/without-sudo" STUB_UID=1000 STUB_INSTALLED="$all"
[ $rc -eq 0 ] || fail "exit $rc: $err"
[ -z "$asked" ] || fail "asked apt-get: $asked"

# Not root and no sudo: fails, names what is missing and how to install it.
run no-sudo "$work/without-sudo" STUB_UID=1000 STUB_INSTALLED="${installed[*]}"
[ $rc -ne 0 ] || fail "exit 0"
[ -z "$asked" ] || fail "asked apt-get: $asked"
[[ $err == *"apt-get install ${missing[*]}"* ]] || fail "no command to run in: $err"

# apt-get failing: fails, and says which step failed and what to do.
run update-fails "$work/with-sudo" STUB_UID=0 STUB_UPDATE_STATUS=100
[ $rc -ne 0 ] || fail "exit 0"
[ "$asked" = "apt-get update -qq" ] || fail "asked apt-get: $asked"
[[ $err == *"apt-get update"*"failed"*"network"* ]] || fail "no advice in: $err"

run install-fails "$work/with-sudo" STUB_UID=0 STUB_INSTALLED="${installed[*]}" \
  STUB_INSTALL_STATUS=100
[ $rc -ne 0 ] || fail "exit 0"
[[ $err == *"apt-get install"*"failed"*"${missing[*]}"* ]] || fail "no advice in: $err"

# No failure is silent.
for case_err in "$work"/no-sudo.err "$work"/update-fails.err "$work"/install-fails.err; do
  [ -s "$case_err" ] || { case_name=$(basename "$case_err" .err); fail "said nothing"; }
done

if [ $failures -ne 0 ]; then
  echo "install_deps_test: $failures failure(s)" >&2
  exit 1
fi
echo "install_deps_test: all cases passed"
