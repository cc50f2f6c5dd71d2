#!/usr/bin/env bash
# Cross-builds libmagic for 64-bit Windows from Debian's sources, with TRE
# (also from Debian's sources) for its regular expressions, into PREFIX:
# lib/libmagic.a, lib/libgnurx.a, include/magic.h and share/magic.mgc, the
# compiled database that the program carries inside. Called by windows.sh.
#   windows-libmagic.sh PREFIX WORKDIR
set -euo pipefail
prefix=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
cc=x86_64-w64-mingw32-gcc-posix

# Debian's source packages come from the archives this machine installs
# from: its own list of them, each entry turned into its source entry, in a
# private apt state that leaves the system's alone.
apt_dir=$work/apt
rm -rf "$apt_dir" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources"
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] && sed 's/^Types:.*/Types: deb-src/' "$list" >"$apt_dir/sources/$(basename "$list")"
done
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] && sed -n 's/^deb /deb-src /p' "$list" >"$apt_dir/sources/$(basename "$list").list"
done
apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >/dev/null
mkdir -p "$work/sources"
(cd "$work/sources" && rm -rf file-* tre-* && apt-get "${apt_options[@]}" source file tre >/dev/null 2>&1)
file_src=$(find "$work/sources" -maxdepth 1 -type d -name 'file-*' | head -1)
tre_src=$(find "$work/sources" -maxdepth 1 -type d -name 'tre-*' | head -1)
[ -n "$file_src" ] && [ -n "$tre_src" ] || { echo "FAILED: the sources of file and tre did not unpack" >&2; exit 1; }

mkdir -p "$prefix/include" "$prefix/lib" "$prefix/share"
# TRE with its own Windows configuration, and the names libmagic links.
tre=$work/tre && rm -rf "$tre" && mkdir -p "$tre"
export cc tre tre_src
printf '%s\0' "$tre_src"/lib/*.c "$here/windows-libmagic/regex.c" | xargs -0 -P "$(nproc)" -I{} sh -c \
  '"$cc" -O2 -w -DHAVE_CONFIG_H -I"$tre_src/win32" -I"$tre_src/lib" -c "$1" -o "$tre/$(basename "$1" .c).o"' sh {}
rm -f "$prefix/lib/libgnurx.a"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libgnurx.a" "$tre"/*.o
cp "$tre_src/lib/regex.h" "$tre_src/lib/tre.h" "$tre_src/win32/tre-config.h" "$prefix/include/"

# libmagic alone: no decompression libraries, no sandbox; the static archive.
magic=$work/file && rm -rf "$magic" && cp -a "$file_src" "$magic"
# Its own warnings are its own: the log is shown only when the build fails.
if ! (cd "$magic" && ./configure --host=x86_64-w64-mingw32 --disable-shared --enable-static --disable-zlib \
        --disable-bzlib --disable-xzlib --disable-zstdlib --disable-lzlib --disable-libseccomp CC="$cc" \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" && make -C src -j"$(nproc)" magic.h libmagic.la) \
      >"$work/build.log" 2>&1; then
  tail -40 "$work/build.log" >&2
  echo "FAILED: libmagic did not build for Windows (the whole log: $work/build.log)" >&2
  exit 1
fi
cp "$magic/src/.libs/libmagic.a" "$prefix/lib/"
cp "$magic/src/magic.h" "$prefix/include/"
# The database of the same version, as Debian compiles it (libmagic-mgc).
cp /usr/lib/file/magic.mgc "$prefix/share/magic.mgc"
