#!/usr/bin/env bash
# Cross-builds the game and its tests for one of the phone's processors and runs the suite there:
# under qemu-user for arm64 and armhf, natively (with the sysroot's own libraries) for i386.
# Usage: tools/cross.sh ARCH [sanitize]      ARCH: arm64, armhf or i386
#   sanitize: the AddressSanitizer+UBSan build (build-ARCH-asan/) instead of build-ARCH/
# The sysroot is made from Debian's packages for ARCH by apt under a private state folder (the
# machine's own dpkg and its architectures are left alone) and kept in QB_CROSS_CACHE (default
# ~/.cache/quillonbergstead/cross): it is made again only when its package list changes.
# Prints the figures: sysroot, build and run seconds, tests passed and failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch="${1:-}"
variant="${2:-}"
case "$arch" in
  arm64) triple=aarch64-linux-gnu; multiarch=aarch64-linux-gnu; qemu=qemu-aarch64; loader=/lib/ld-linux-aarch64.so.1
    magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' ;;
  armhf) triple=arm-linux-gnueabihf; multiarch=arm-linux-gnueabihf; qemu=qemu-arm; loader=/lib/ld-linux-armhf.so.3
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' ;;
  i386) triple=i686-linux-gnu; multiarch=i386-linux-gnu; qemu=""; loader=/lib/ld-linux.so.2 ;;
  *) echo "usage: tools/cross.sh arm64|armhf|i386 [sanitize]" >&2; exit 2 ;;
esac
case "$variant" in
  "") build="$root/build-$arch"; cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_WERROR=ON -DQB_BENCH=OFF) ;;
  sanitize) build="$root/build-$arch-asan"; cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON -DQB_WERROR=ON) ;;
  *) echo "usage: tools/cross.sh arm64|armhf|i386 [sanitize]" >&2; exit 2 ;;
esac

# The host's tools: clang and lld for the build, qemu-user to run the programs.
host_packages=(clang lld llvm libclang-rt-dev)
[ -n "$qemu" ] && host_packages+=(qemu-user)
missing=()
for p in "${host_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  # (without qemu-user-binfmt: the handlers are registered for the run only)
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ---- The sysroot --------------------------------------------------------------------------------
# Everything the game, its tests and the JNI glue link, for ARCH.
sysroot_packages=(libc6-dev libstdc++-12-dev libgcc-12-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libcurl4-openssl-dev libjansson-dev libspng-dev libdeflate-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev openjdk-17-jdk-headless)
home="$(getent passwd "$(id -u)" | cut -d: -f6)"  # (the same for a session and for CI)
cache="${QB_CROSS_CACHE:-${XDG_CACHE_HOME:-${home:-$HOME}/.cache}/quillonbergstead/cross}/$arch"
sysroot="$cache/sysroot"
list_id="$(printf '%s\n' "recipe 3" "${sysroot_packages[@]}" | sha256sum | cut -c1-16)"
started=$SECONDS
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9  # (another run making the same sysroot finishes first)
if [ "$(cat "$sysroot/.packages" 2>/dev/null)" != "$list_id" ]; then
  echo "cross: making the $arch sysroot in $sysroot"
  rm -rf "$sysroot" "$cache/apt"
  apt_dir="$cache/apt"
  mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$apt_dir/prefs"
  : >"$apt_dir/state/status"
  # The machine's own Debian sources, nothing else of its apt setup.
  for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list /etc/apt/sources.list; do
    [ -f "$f" ] && grep -q 'debian' "$f" && cp "$f" "$apt_dir/parts/"
  done
  apt_opts=(-o "Dir::State=$apt_dir/state" -o "Dir::State::status=$apt_dir/state/status"
    -o "Dir::Cache=$apt_dir/cache" -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt_dir/prefs"
    -o "APT::Architecture=$arch" -o "APT::Architectures=$arch" -o "Debug::NoLocking=1"
    -o "APT::Install-Recommends=0")
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")
  apt-get "${apt_opts[@]}" update -qq
  apt-get "${apt_opts[@]}" install -y -qq --download-only "${sysroot_packages[@]}" >/dev/null
  # Merged /usr, as on the machine: the packages' /lib, /bin and /sbin land in /usr.
  mkdir -p "$sysroot/usr/lib" "$sysroot/usr/bin" "$sysroot/usr/sbin"
  for d in lib bin sbin; do ln -s "usr/$d" "$sysroot/$d"; done
  for deb in "$apt_dir"/cache/archives/*.deb; do
    dpkg-deb --fsys-tarfile "$deb" | tar -x --keep-directory-symlink -C "$sysroot"
  done
  # Absolute links point inside the sysroot (libm.so -> /lib/..., the JDK's links, ...).
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$sysroot$(readlink "$link")" "$link"
  done
  if [ -z "$qemu" ]; then
    # Run natively, a library's absolute run path would be the machine's (libpulse's: its private
    # library folder, where it also looks for its other libraries): it is made relative to the
    # library, in place (the new path is shorter).
    for lib in "$sysroot/usr/lib/$multiarch"/*.so.*; do
      [ -f "$lib" ] && [ ! -L "$lib" ] || continue
      path="$(llvm-readelf -d "$lib" 2>/dev/null | sed -nE "s|.*\((RPATH\|RUNPATH)\).*\[(/usr/lib/$multiarch/[^]:]*)\]|\2|p")"
      [ -n "$path" ] || continue
      python3 - "$lib" "$path" "\$ORIGIN/${path#/usr/lib/$multiarch/}:\$ORIGIN" <<'PY'
import sys
lib, old, new = sys.argv[1], sys.argv[2].encode() + b"\0", sys.argv[3].encode()
data = open(lib, "rb").read()
assert data.count(old) == 1 and len(new) < len(old)
open(lib, "wb").write(data.replace(old, new.ljust(len(old), b"\0")))
PY
    done
  fi
  ls "$apt_dir"/cache/archives/*.deb | wc -l >"$cache/debs"
  rm -rf "$apt_dir/cache/archives" "$apt_dir/state/lists"
  echo "$list_id" >"$sysroot/.packages"
  sysroot_note="made: $(cat "$cache/debs") packages, $(du -sh "$sysroot" | cut -f1)"
else
  sysroot_note="cached"
fi
flock -u 9
sysroot_seconds=$((SECONDS - started))

# pkg-config sees only the sysroot's .pc files and prefixes their paths with the sysroot.
mkdir -p "$cache/bin"
cat >"$cache/bin/pkg-config" <<EOF
#!/bin/sh
export PKG_CONFIG_LIBDIR="$sysroot/usr/lib/$multiarch/pkgconfig:$sysroot/usr/share/pkgconfig:$sysroot/usr/lib/pkgconfig"
export PKG_CONFIG_SYSROOT_DIR="$sysroot"
exec /usr/bin/pkg-config "\$@"
EOF
chmod +x "$cache/bin/pkg-config"
jdk="$(ls -d "$sysroot"/usr/lib/jvm/java-17-openjdk-* 2>/dev/null | head -n1 || true)"

# ---- The build ----------------------------------------------------------------------------------
mkdir -p "$build"
toolchain="$build/cross-toolchain.cmake"
{
  echo "set(CMAKE_SYSTEM_NAME Linux)"
  echo "set(CMAKE_SYSTEM_PROCESSOR ${triple%%-*})"
  echo "set(CMAKE_SYSROOT \"$sysroot\")"
  for lang in C CXX; do
    [ $lang = C ] && cc=clang || cc=clang++
    echo "set(CMAKE_${lang}_COMPILER $cc)"
    echo "set(CMAKE_${lang}_COMPILER_TARGET $triple)"
    # (without it clang looks for the target's GCC in the host's /usr and every build rebuilds all)
    echo "set(CMAKE_${lang}_COMPILER_EXTERNAL_TOOLCHAIN \"$sysroot/usr\")"
  done
  for kind in EXE SHARED MODULE; do
    if [ -n "$qemu" ]; then
      echo "set(CMAKE_${kind}_LINKER_FLAGS_INIT \"-fuse-ld=lld\")"
    else
      # i386 runs here without an emulator: its loader and libraries are the sysroot's.
      echo "set(CMAKE_${kind}_LINKER_FLAGS_INIT \"-fuse-ld=lld -Wl,--dynamic-linker=$sysroot$loader -Wl,--disable-new-dtags -Wl,-rpath,$sysroot/usr/lib/$multiarch:$sysroot/usr/lib\")"
    fi
  done
  echo "set(PKG_CONFIG_EXECUTABLE \"$cache/bin/pkg-config\")"
  [ -n "$jdk" ] && echo "set(JAVA_HOME \"$jdk\")"
  [ -n "$qemu" ] && echo "set(CMAKE_CROSSCOMPILING_EMULATOR $qemu -L \"$sysroot\")"
  echo "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)"
  for what in LIBRARY INCLUDE PACKAGE; do echo "set(CMAKE_FIND_ROOT_PATH_MODE_$what ONLY)"; done
} >"$toolchain.new"
cmp -s "$toolchain.new" "$toolchain" && rm "$toolchain.new" || mv "$toolchain.new" "$toolchain"

started=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
build_seconds=$((SECONDS - started))

# The JNI glue is the file an Android app loads: it exports its JNI functions and no function of its
# own besides (the game's it calls are left to the library it is linked into).
jni_functions="JNI_OnLoad Java_com_lumora_Quillonbergstead_AndroidNDKHelper_CPPNativeCallHandler"
if [ -f "$build/libquillon_jni.so" ]; then
  exported="$(llvm-nm -D --defined-only "$build/libquillon_jni.so" | awk '$2 == "T" {print $3}' | sort | xargs)"
  if [ "$exported" != "$(tr ' ' '\n' <<<"$jni_functions" | sort | xargs)" ]; then
    echo "cross: libquillon_jni.so exports \"$exported\", not \"$jni_functions\"" >&2
    exit 1
  fi
  echo "cross: libquillon_jni.so ($(llvm-readelf -h "$build/libquillon_jni.so" | sed -n 's/ *Machine: *//p')) exports $jni_functions"
fi

# ---- The suite ----------------------------------------------------------------------------------
# Tests that start the game binary start an ARCH program: a binfmt_misc handler for the run sends it
# to qemu (with the sysroot as its library prefix), and is removed after.
binfmt=/proc/sys/fs/binfmt_misc
handler=""
mounted=""
cleanup() {
  [ -n "$handler" ] && [ -e "$binfmt/$handler" ] && echo -1 >"$binfmt/$handler"
  [ -n "$mounted" ] && umount "$binfmt"
  return 0
}
trap cleanup EXIT
if [ -n "$qemu" ]; then
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" && mounted=1
  fi
  handler="quillonbergstead-$arch-$$"
  echo ":$handler:M::$magic:$mask:$(command -v "$qemu"):" >"$binfmt/register"
  export QEMU_LD_PREFIX="$sysroot"
else
  # (the window test's Mesa looks for its drivers in the machine's folder, not the sysroot's)
  export LIBGL_DRIVERS_PATH="$sysroot/usr/lib/$multiarch/dri"
fi

started=$SECONDS
status=0
(cd "$build" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$(nproc)" --timeout 600) \
  >"$build/ctest.log" 2>&1 || status=$?
run_seconds=$((SECONDS - started))
grep -E '\*\*\*|tests passed|Total Test time' "$build/ctest.log" || true
[ $status -eq 0 ] || echo "cross: failures, the whole log: $build/ctest.log"
summary="$(grep -E 'tests passed, [0-9]+ tests failed' "$build/ctest.log" || true)"
passed="$(sed -nE 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2 \1/p' <<<"$summary")"
echo "cross $arch${variant:+ $variant}: sysroot ${sysroot_seconds} s ($sysroot_note), build ${build_seconds} s, run ${run_seconds} s"
if [ -n "$passed" ]; then
  read -r total failed <<<"$passed"
  skipped="$(grep -c '\*\*\*Skipped' "$build/ctest.log" || true)"
  echo "$((total - failed - skipped)) passed, $failed failed, $skipped skipped"
fi
exit $status
