#!/usr/bin/env bash
# Checks a built module: it exports exactly its entry points, undecorated,
# and imports nothing but system DLLs (its runtimes are linked in; the Oracle
# client library is bound at run time, never imported).
#   check-dll.sh DLL ARCH [1.x|native]
# "1.x" (the default) is kestrin.dll with the four 1.x entry points; "native"
# is kestrin3.dll with FAR 3's five native ones.
set -euo pipefail
dll=$1
arch=$2
kind=${3:-1.x}
objdump=$arch-w64-mingw32-objdump
case "$kind" in
  1.x) expected="ExitFAR GetPluginInfo OpenPlugin SetStartupInfo " ;;
  native) expected="ExitFARW GetGlobalInfoW GetPluginInfoW OpenW SetStartupInfoW " ;;
  *) echo "check-dll: unknown module kind $kind" >&2; exit 2 ;;
esac

exports=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^\t\[/{print $NF; next} on{on=0}' | sort | tr '\n' ' ')
if [ "$exports" != "$expected" ]; then
  echo "check-dll: $dll exports [$exports], expected [$expected]" >&2
  exit 1
fi

allowed='^(KERNEL32|ADVAPI32|USER32|msvcrt|ntdll)\.dll$'
while read -r name; do
  if ! [[ "$name" =~ $allowed ]]; then
    echo "check-dll: $dll imports $name, which is not a system DLL" >&2
    exit 1
  fi
done < <("$objdump" -p "$dll" | awk '/DLL Name:/{print $3}')

# The C++ library's exception and string machinery has no place in the
# module: one call that can throw (a substr's range check, a std::string)
# links in hundreds of string and error-category symbols and some 90 KB.
# Checked where the DLL still has its symbol table (the build's DLL).
if [ -n "$("$arch-w64-mingw32-nm" "$dll" 2>/dev/null | head -n 1)" ]; then
  pulled=$("$arch-w64-mingw32-nm" "$dll" |
    grep -oE '_?_ZSt[0-9]+__throw_[a-z_]+|_?_ZNS[st]7__cxx1112basic_string|_?_ZNSs[A-Za-z0-9_]*|_?_ZNSt11logic_error|_?_ZNSt3_V214error_category' |
    sort -u | head -n 5 | tr '\n' ' ' || true)
  if [ -n "$pulled" ]; then
    echo "check-dll: $dll links the C++ library's exception and string machinery: $pulled" >&2
    exit 1
  fi
fi

echo "check-dll: $dll ($arch) exports the $kind entry points and imports only system DLLs"
