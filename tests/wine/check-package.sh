#!/usr/bin/env bash
# Checks the users' packages made by the Windows builds' `package` targets:
# Kestrin-<version>-x86.zip from the 32-bit build and Kestrin-<version>-x64.zip
# from the 64-bit build. Each holds one plugin folder Kestrin\ with a
# kestrin.dll of its architecture (exporting the four entry points, importing
# only system DLLs, stripped and at most KESTRIN_MAX_DLL_BYTES, 200 000 bytes
# by default), every language file and the install readme, and nothing else.
#
#   check-package.sh [WIN32_BUILD_DIR [WIN64_BUILD_DIR]]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
max_bytes=${KESTRIN_MAX_DLL_BYTES:-200000}

# check_zip BUILD_DIR SUFFIX OBJDUMP_FORMAT TOOL_ARCH WHAT
check_zip() {
  local build=$1 suffix=$2 format=$3 arch=$4 what=$5
  shopt -s nullglob
  local zips=("$build"/Kestrin-*-"$suffix".zip)
  shopt -u nullglob
  if ((${#zips[@]} != 1)); then
    echo "check-package: expected one Kestrin-*-$suffix.zip in $build, found ${#zips[@]}" >&2
    return 1
  fi
  local zip=${zips[0]}

  local expected actual
  expected=$( (echo Kestrin/kestrin.dll Kestrin/ReadMe.txt
               for f in "$here"/lang/*.lng; do echo "Kestrin/$(basename "$f")"; done) |
              tr ' ' '\n' | sort)
  actual=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
  if [ "$actual" != "$expected" ]; then
    echo "check-package: $zip holds:" >&2
    echo "$actual" >&2
    echo "expected:" >&2
    echo "$expected" >&2
    return 1
  fi

  local unpacked
  unpacked=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$unpacked'" RETURN
  unzip -q "$zip" -d "$unpacked"
  local dll=$unpacked/Kestrin/kestrin.dll
  if ! "$arch-w64-mingw32-objdump" -f "$dll" | grep -q "file format $format\$"; then
    echo "check-package: the kestrin.dll in $(basename "$zip") is not $what" >&2
    return 1
  fi
  "$here/tests/wine/check-dll.sh" "$dll" "$arch" >/dev/null
  if "$arch-w64-mingw32-objdump" -h "$dll" | grep -q '\.debug_\|\.stab'; then
    echo "check-package: the kestrin.dll in $(basename "$zip") is not stripped" >&2
    return 1
  fi
  local bytes
  bytes=$(stat -c %s "$dll")
  if ((bytes > max_bytes)); then
    echo "check-package: the kestrin.dll in $(basename "$zip") is $bytes bytes, over $max_bytes" >&2
    return 1
  fi
  for f in "$here"/lang/*.lng; do
    cmp -s "$f" "$unpacked/Kestrin/$(basename "$f")" || {
      echo "check-package: $(basename "$f") in $(basename "$zip") differs from lang/" >&2
      return 1
    }
  done
  local readme=$unpacked/Kestrin/ReadMe.txt
  local phrase
  for phrase in OCIW32.dll oci.dll "OEM plugins support" "Software\\Far Manager\\Plugins\\Kestrin" \
    "Software\\Far\\Plugins\\Kestrin" "This package: $suffix"; do
    grep -qF "$phrase" "$readme" || {
      echo "check-package: the readme in $(basename "$zip") does not say \"$phrase\"" >&2
      return 1
    }
  done
  echo "check-package: $(basename "$zip") holds Kestrin\\ with $what kestrin.dll ($bytes bytes," \
    "stripped), the language files and the readme"
}

check_zip "${1:-build/win32}" x86 pei-i386 i686 "a 32-bit"
check_zip "${2:-build/win64}" x64 pei-x86-64 x86_64 "a 64-bit"
