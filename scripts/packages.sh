# The Debian packages that building and testing need, sourced by the scripts.
BUILD_PACKAGES=(cmake ccache g++ make ninja-build pkg-config qt6-base-dev scdoc librsvg2-bin libmagic-dev)
# weston and Qt's Wayland platform: the desktop program's test under a Wayland compositor;
# acl (setfacl, getfacl): the access control lists that a replaced file keeps;
# Xvfb, openbox, xdotool and xprop: its tests on X11, used through the keyboard and the mouse;
# dbus (dbus-daemon): a session bus of a test's own, for the launcher's progress and the notifications.
# desktop-file-utils, and GLib's introspection for Debian's python3: the desktop entry and
# the file managers' actions, validated and run as GLib's launcher and the file managers run them.
# The programs that make the files of each type the guard counts, for its test
# on real files (small ones; MP4, QuickTime, AVI and 3GP need ffmpeg, which is
# not among them, and those rows are skipped without it).
TEST_PACKAGES=(libgtest-dev valgrind zsh fish weston qt6-wayland acl xvfb openbox xdotool x11-utils dbus sqlite3
               desktop-file-utils python3 python3-gi gir1.2-glib-2.0
               libjpeg-turbo-progs giflib-tools webp libtiff-tools libheif-examples libavif-bin zip 7zip sox
               libsox-fmt-base lame mkvtoolnix)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Cross-building for Windows (the icon packed with icotool) and running the
# result (consoles of their own need a display under Wine: Xvfb). libmagic and
# TRE are built from Debian's sources (dpkg-dev unpacks them), with the
# database as libmagic-mgc has it. The desktop program is tested with a window
# manager (openbox; xprop sees it start); its installer is built with wixl and
# finished with msibuild (msitools).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest icoutils wine wine64 xvfb xauth dpkg-dev
                  libmagic-mgc openbox x11-utils x11-xserver-utils wixl msitools)
# Only for regenerating the known answers by hand (scripts/reference_vectors.py).
REFERENCE_PACKAGES=(g++ python3 libcrypto++-dev)
# Building the Debian packages, and checking them and the installed files (gio: the
# installed desktop entry offered for every file type).
PACKAGE_PACKAGES=(dpkg-dev debhelper xz-utils git file lintian desktop-file-utils appstream groff autopkgtest
                  libglib2.0-bin python3 python3-gi gir1.2-glib-2.0)
# The source package's build in a clean chroot (scripts/chroot-build.sh).
CHROOT_PACKAGES=(debootstrap)
