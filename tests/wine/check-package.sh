#!/usr/bin/env bash
# Checks the users' packages made by the Windows builds' `package` targets,
# one zip per module:
#   32-bit build: Kestrin-<version>-FAR1.7x-x86.zip  (1.x module, kestrin.dll)
#                 Kestrin-<version>-FAR3-x86.zip     (native module, kestrin3.dll)
#   64-bit build: Kestrin-<version>-FAR3-x64.zip     (native module, kestrin3.dll)
#                 Kestrin-<version>-FAR3-x64-OEM.zip (1.x module, kestrin.dll)
# Each holds one plugin folder Kestrin\ with its DLL of the build's
# architecture (exporting its entry points undecorated, importing only system
# DLLs, stripped and at most KESTRIN_MAX_DLL_BYTES, 200 000 bytes by default),
# its own language files (lang/*.lng for the 1.x module, lang/far3/*.lng for
# the native one, byte for byte) and the install readme, and nothing else.
#
#   check-package.sh [WIN32_BUILD_DIR [WIN64_BUILD_DIR]]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
max_bytes=${KESTRIN_MAX_DLL_BYTES:-200000}

# The native module's GUID as FAR 3 names its settings file: upper case, no
# braces, read from the module's definition.
native_guid() {
  local hex
  hex=$(tr -d ' \n' <"$here/src/native/NativeModule.cpp" |
    grep -oE 'NativeModule::kPluginGuid=\{0x[0-9a-fA-F]+,0x[0-9a-fA-F]+,0x[0-9a-fA-F]+,\{(0x[0-9a-fA-F]+,){7}0x[0-9a-fA-F]+\}\}' |
    grep -oE '0x[0-9a-fA-F]+' | tr '\n' ' ')
  # shellcheck disable=SC2086
  set -- $hex
  (($# == 11)) || { echo "check-package: no plugin GUID in NativeModule.cpp" >&2; return 1; }
  printf '%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X' "$@"
}
guid=$(native_guid)

# check_zip BUILD_DIR NAME OBJDUMP_FORMAT TOOL_ARCH WHAT KIND
#   NAME: the zip's name after Kestrin-<version>-; KIND: 1.x or native.
check_zip() {
  local build=$1 name=$2 format=$3 arch=$4 what=$5 kind=$6
  local dll lang phrases
  if [ "$kind" = native ]; then
    dll=kestrin3.dll
    lang=$here/lang/far3
    phrases=("This package: ${arch/i686/x86}, the native FAR 3 module kestrin3.dll" oci.dll OCIW32.dll
      "Far Manager\\Profile\\PluginsData\\$guid.db" "Software\\Far Manager\\Plugins\\Kestrin"
      "Moving from the 1.x module")
  else
    dll=kestrin.dll
    lang=$here/lang
    phrases=("This package: ${arch/i686/x86}, the FAR 1.x module kestrin.dll" OCIW32.dll oci.dll
      "OEM plugins support" "Software\\Far Manager\\Plugins\\Kestrin" "Software\\Far\\Plugins\\Kestrin")
  fi
  phrases=("${phrases[@]/x86_64/x64}")
  # Every readme names the three packages a user chooses from.
  phrases+=(-FAR1.7x-x86.zip -FAR3-x86.zip -FAR3-x64.zip)

  shopt -s nullglob
  local zips=("$build"/Kestrin-*-"$name".zip)
  shopt -u nullglob
  if ((${#zips[@]} != 1)); then
    echo "check-package: expected one Kestrin-*-$name.zip in $build, found ${#zips[@]}" >&2
    return 1
  fi
  local zip=${zips[0]}

  local expected actual
  expected=$( (echo "Kestrin/$dll" Kestrin/ReadMe.txt
               for f in "$lang"/*.lng; do echo "Kestrin/$(basename "$f")"; done) |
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
  local path=$unpacked/Kestrin/$dll
  if ! "$arch-w64-mingw32-objdump" -f "$path" | grep -q "file format $format\$"; then
    echo "check-package: the $dll in $(basename "$zip") is not $what" >&2
    return 1
  fi
  "$here/tests/wine/check-dll.sh" "$path" "$arch" "$kind" >/dev/null
  if "$arch-w64-mingw32-objdump" -h "$path" | grep -q '\.debug_\|\.stab'; then
    echo "check-package: the $dll in $(basename "$zip") is not stripped" >&2
    return 1
  fi
  local bytes
  bytes=$(stat -c %s "$path")
  if ((bytes > max_bytes)); then
    echo "check-package: the $dll in $(basename "$zip") is $bytes bytes, over $max_bytes" >&2
    return 1
  fi
  for f in "$lang"/*.lng; do
    cmp -s "$f" "$unpacked/Kestrin/$(basename "$f")" || {
      echo "check-package: $(basename "$f") in $(basename "$zip") differs from ${lang#"$here"/}/" >&2
      return 1
    }
  done
  local readme=$unpacked/Kestrin/ReadMe.txt
  local phrase
  for phrase in "${phrases[@]}"; do
    grep -qF -- "$phrase" "$readme" || {
      echo "check-package: the readme in $(basename "$zip") does not say \"$phrase\"" >&2
      return 1
    }
  done
  echo "check-package: $(basename "$zip") holds Kestrin\\ with $what $dll ($bytes bytes," \
    "stripped), its language files and the readme"
}

win32=${1:-build/win32}
win64=${2:-build/win64}
check_zip "$win32" FAR1.7x-x86 pei-i386 i686 "a 32-bit" 1.x
check_zip "$win32" FAR3-x86 pei-i386 i686 "a 32-bit" native
check_zip "$win64" FAR3-x64 pei-x86-64 x86_64 "a 64-bit" native
check_zip "$win64" FAR3-x64-OEM pei-x86-64 x86_64 "a 64-bit" 1.x
