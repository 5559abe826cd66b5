#!/usr/bin/env bash
# Checks the Debian packages as a distribution would, in fresh minimal Debian 12 systems:
#   1. builds the source package of the committed tree in a system that has only its
#      Build-Depends (and build-essential), as an unprivileged user, the suite included, as a
#      build daemon does;
#   2. in a second fresh system installs quob alone (no Qt nor X may come with it), then quob-gui
#      and what a desktop has, checks the file type and the launcher, opens an archive the way a
#      double-click does under an X server on a display that is free, and purges both packages,
#      checking that nothing of them is left.
# Every failure ends with a line "FAILED: ...". Needs root, debootstrap, git and Debian's archive.
#
#   tools/check-deb-in-chroot.sh [WORK_FOLDER]
#     WORK_FOLDER (/var/tmp/quob-chroot) keeps the pristine system as a tarball and apt's
#     downloads between runs; the systems are unpacked from it afresh and removed at the end.
#   QUOB_DEBIAN_MIRROR   the mirror for debootstrap (its own default when unset)
#   QUOB_KEEP_CHROOT=1   leave the systems in WORK_FOLDER for a look after the run
#   QUOB_CHROOT_REUSE_BUILD=1   skip the build and check the packages the last one left
set -eEuo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-/var/tmp/quob-chroot}")
jobs=${QUOB_JOBS:-$(nproc)}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
check() { echo "ok: $*"; }
# Also what fails outside a check; a command substitution's failure is the main shell's to report.
trap '[ "$BASHPID" != $$ ] || fail "line $LINENO: $BASH_COMMAND (status $?)"' ERR

[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap, chroot and mount need it)"
command -v debootstrap >/dev/null || fail "debootstrap is missing (apt-get install debootstrap)"
git -C "$tree" diff --quiet HEAD || echo "note: uncommitted changes are not part of the check"

mounts=()
systems=()
xvfb_pid=
cleanup() {
    trap - ERR
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    local i system
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" || umount -l "${mounts[i]}" || true
    done
    [ "${QUOB_KEEP_CHROOT:-0}" = 1 ] && return 0
    for system in "${systems[@]}"; do
        # Never follow a mount that is still there into the machine's own files.
        if findmnt -rn -o TARGET | grep -q "^$system/"; then
            echo "note: $system still has mounts; left in place" >&2
        else
            rm -rf --one-file-system "$system"
        fi
    done
}
trap cleanup EXIT

# The pristine system, made once: debootstrap's minimal variant without apt's lists.
base=$work/bookworm-minbase.tar
mkdir -p "$work/apt-archives"
: >"$work/apt.log"
if [ ! -s "$base" ]; then
    echo "Making a minimal Debian 12 with debootstrap (once, kept as $base)"
    rm -rf --one-file-system "$work/base"
    debootstrap --variant=minbase bookworm "$work/base" ${QUOB_DEBIAN_MIRROR:+"$QUOB_DEBIAN_MIRROR"} \
        >"$work/debootstrap.log" 2>&1 || fail "debootstrap failed, see $work/debootstrap.log"
    rm -rf "$work/base/var/lib/apt/lists/"* "$work/base/var/cache/apt/archives/"*.deb
    tar -C "$work/base" -cf "$base.part" .
    mv "$base.part" "$base"
    rm -rf --one-file-system "$work/base"
fi

# new_system NAME: unpacks a fresh system into WORK_FOLDER/NAME with what a build daemon mounts.
new_system() {
    local root=$work/$1
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    systems+=("$root")
    tar -C "$root" -xf "$base"
    mount -t proc proc "$root/proc"
    mounts+=("$root/proc")
    mkdir -p "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
    mounts+=("$root/dev/pts")
    [ -c "$root/dev/ptmx" ] || ln -sf pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    mounts+=("$root/dev/shm")
    mount --bind "$work/apt-archives" "$root/var/cache/apt/archives"
    mounts+=("$root/var/cache/apt/archives")
    # No service of an installed package starts inside, as in any build chroot.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    in_root "$1" apt-get update -qq
}

# in_root NAME COMMAND...: runs COMMAND as root in the system NAME, with a clean environment.
in_root() {
    local root=$work/$1
    shift
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# as_builder NAME COMMAND...: the same as the unprivileged user "builder".
as_builder() {
    local root=$work/$1
    shift
    chroot "$root" runuser -u builder -- env -i PATH=/usr/bin:/bin HOME=/home/builder \
        LANG=C.UTF-8 "$@"
}

# apt_install NAME APT_ARGUMENTS...: apt-get install, its output in WORK_FOLDER/apt.log.
apt_install() {
    local system=$1
    shift
    in_root "$system" apt-get install -y -q -o Dpkg::Use-Pty=0 "$@" >>"$work/apt.log" 2>&1 ||
        fail "apt-get install $* failed in the $system system: $(tail -n 20 "$work/apt.log")"
}

# what_would_come NAME APT_ARGUMENTS...: "N packages, S MiB" that an install would add, from apt's
# simulation (the sizes are the packages' Installed-Size).
what_would_come() {
    local system=$1
    shift
    # shellcheck disable=SC2016  # expanded by the shell inside
    in_root "$system" sh -c '
        apt-get install -s "$@" | sed -n "s/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p" >/tmp/would-come
        count=$(wc -l </tmp/would-come)
        for deb in "$@"; do
            case $deb in *.deb)
                echo "Installed-Size: $(dpkg-deb -f "$deb" Installed-Size)"
                sed -i "/^$(dpkg-deb -f "$deb" Package)=/d" /tmp/would-come ;;
            esac
        done >/tmp/would-come.sizes
        xargs -r apt-cache show --no-all-versions </tmp/would-come >>/tmp/would-come.sizes
        awk -v count="$count" "/^Installed-Size:/ { kib += \$2 }
            END { printf \"%d packages, %.1f MiB installed\\n\", count, kib / 1024 }" /tmp/would-come.sizes
        rm -f /tmp/would-come /tmp/would-come.sizes' sh "$@"
}

installed_packages() { in_root "$1" dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | sed -n 's/^ii *//p' | sort; }

### 1. The build, as a build daemon makes it.
out=$work/out
build_in_fresh_system() {
    local dsc build_log package
    echo "=== building the source package in a fresh Debian 12 with only its Build-Depends"
    new_system build
    in_root build useradd --create-home --shell /bin/sh builder
    apt_install build --no-install-recommends dpkg-dev
    mkdir -p "$work/build/home/builder/export"
    git -C "$tree" archive --prefix=quob/ HEAD | tar -x -C "$work/build/home/builder/export"
    in_root build chown -R builder: /home/builder/export
    as_builder build sh -c 'cd ~/export && dpkg-source -b quob >/dev/null'
    dsc=$(cd "$work/build/home/builder/export" && ls quob_*.dsc)
    check "source package $dsc"
    apt_install build --no-install-recommends build-essential
    in_root build apt-get build-dep -y -q -o Dpkg::Use-Pty=0 "/home/builder/export/$dsc" \
        >>"$work/apt.log" 2>&1 || fail "apt-get build-dep failed: $(tail -n 20 "$work/apt.log")"
    build_log=$work/build.log
    if ! as_builder build sh -c "cd ~ && dpkg-source -x export/$dsc package >/dev/null &&
        cd package && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc -b" \
        >"$build_log" 2>&1; then
        tail -n 40 "$build_log"
        fail "dpkg-buildpackage failed in the build system, see $build_log"
    fi
    grep -E '^[0-9]+% tests passed' "$build_log" || fail "the build ran no test suite"
    rm -rf "$out" && mkdir -p "$out"
    cp "$work/build/home/builder/"*.deb "$out/"
    ls "$out"
    for package in quob quob-gui quob-dbgsym quob-gui-dbgsym; do
        compgen -G "$out/${package}_*.deb" >/dev/null || fail "the build made no $package package"
    done
    check "built quob, quob-gui and their debug symbols"
}
if [ "${QUOB_CHROOT_REUSE_BUILD:-0}" = 1 ] && compgen -G "$out/quob-gui_*.deb" >/dev/null; then
    echo "=== reusing the packages of the last build in $out"
else
    build_in_fresh_system
fi

### 2. Installing, using and purging.
echo "=== installing, using and purging in another fresh Debian 12"
new_system use
cp "$out/quob_"*.deb "$out/quob-gui_"*.deb "$work/use/tmp/"
quob_deb=/tmp/$(basename "$out"/quob_*.deb)
gui_deb=/tmp/$(basename "$out"/quob-gui_*.deb)
echo "figures: quob alone brings $(what_would_come use "$quob_deb")"
echo "figures: quob-gui alone brings $(what_would_come use --no-install-recommends "$gui_deb")" \
    "without Recommends, $(what_would_come use "$gui_deb") with them"

installed_packages use >"$work/before.txt"
apt_install use "$quob_deb"
installed_packages use >"$work/after.txt"
came=$(comm -13 "$work/before.txt" "$work/after.txt" | tr '\n' ' ')
[ "$came" = "quob " ] || fail "installing quob brought more than quob: $came"
check "quob installed alone, with nothing else: $(in_root use dpkg-query -W -f='${Depends}' quob)"
in_root use quob --version | head -1
in_root use sh -c 'rm -rf /tmp/t && mkdir -p /tmp/t/src && printf "hello\n" > /tmp/t/src/hello.txt &&
    quob pack /tmp/t/src "/tmp/t/my archive.quob" && quob test "/tmp/t/my archive.quob"' >/dev/null
check "quob packs and tests an archive without Qt"

# What a desktop brings along: the file-type and launcher databases, xdg-open, an X server.
apt_install use --no-install-recommends shared-mime-info desktop-file-utils xdg-utils \
    libfile-mimeinfo-perl xvfb xauth
apt_install use "$gui_deb"
in_root use quob-gui --version | head -1
in_root use test -s /usr/share/doc/quob-gui/copyright || fail "no copyright file in quob-gui"
in_root use test -f /usr/share/man/man1/quob.1.gz -a -f /usr/share/man/ru/man1/quob.1.gz \
    -a -f /usr/share/man/man1/quob-gui.1.gz -a -f /usr/share/man/ru/man1/quob-gui.1.gz ||
    fail "a manual page is missing"
[ "$(in_root use readlink -f /usr/share/bash-completion/completions/quob-gui)" = \
    /usr/share/bash-completion/completions/quob ] || fail "quob-gui's completion is no link to quob's"
check "manual pages in man1 and ru/man1, quob-gui's completion a link to quob's"

# The launcher and the file type, as the packages' triggers left them.
in_root use grep -q '^application/x-quob=.*quob-gui.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "update-desktop-database did not record the launcher"
[ "$(in_root use xdg-mime query default application/x-quob)" = quob-gui.desktop ] ||
    fail "xdg-mime does not pick quob-gui for application/x-quob"
check "xdg-mime query default application/x-quob = quob-gui.desktop"

in_root use sh -c 'cp "/tmp/t/my archive.quob" /tmp/t/noext && printf "QUOB1\002\001\001" > /tmp/t/fake.bin'
[ "$(in_root use xdg-mime query filetype '/tmp/t/my archive.quob')" = application/x-quob ] ||
    fail "a .quob file is not application/x-quob"
[ "$(in_root use xdg-mime query filetype /tmp/t/noext)" = application/x-quob ] ||
    fail "an archive without the extension is not recognised by its bytes"
[ "$(in_root use xdg-mime query filetype /tmp/t/fake.bin)" != application/x-quob ] ||
    fail "method byte 2 taken for an archive"
check "file type by name and by content (method 2 rejected)"

# An X server on a display that no other server holds: Xvfb picks the first free number itself
# and writes it out. The system shares the machine's abstract socket names, so a server running
# outside on :57 keeps Xvfb off :57 here too.
xvfb_log=$work/xvfb.log
chroot "$work/use" env -i PATH=/usr/bin:/bin HOME=/root \
    Xvfb -displayfd 1 -nolisten tcp >"$work/display" 2>"$xvfb_log" &
xvfb_pid=$!
xvfb_alive() {
    kill -0 "$xvfb_pid" 2>/dev/null && return 0
    local status=0
    wait "$xvfb_pid" || status=$?
    xvfb_pid=
    fail "the X server died (display :${display:-not yet chosen}, exit status $status):" \
        "$(tail -n 5 "$xvfb_log")"
}
display=
for _ in $(seq 1 40); do
    xvfb_alive
    display=$(head -n 1 "$work/display")
    [ -n "$display" ] && break
    sleep 0.25
done
[ -n "$display" ] || fail "the X server named no display within 10 s: $(tail -n 5 "$xvfb_log")"
check "X server of our own on :$display"

# A double-click: xdg-open runs the launcher, which opens the archive into the window's work
# folder.
in_root use mkdir -p /tmp/t/tmp
chroot "$work/use" env -i PATH=/usr/bin:/bin HOME=/root DISPLAY=":$display" TMP=/tmp/t/tmp \
    LANG=C.UTF-8 xdg-open "/tmp/t/my archive.quob" >"$work/xdg-open.log" 2>&1 &
opener_pid=$!
opened=
for _ in $(seq 1 60); do
    xvfb_alive
    if in_root use sh -c 'cmp -s /tmp/t/tmp/QUOB05TEMPLY*/hello.txt /tmp/t/src/hello.txt' 2>/dev/null; then
        opened=1
        break
    fi
    sleep 0.25
done
# xdg-open waits for the program it started; end that one (a child, or a grandchild through sh).
for pid in $(pgrep -P "$opener_pid" || true) $(pgrep -P "$opener_pid" | xargs -r -n1 pgrep -P || true); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = quob-gui ] && kill "$pid"
done
wait "$opener_pid" 2>/dev/null || true
[ -n "$opened" ] ||
    fail "xdg-open did not open the archive in quob-gui: $(tail -n 5 "$work/xdg-open.log")"
xvfb_alive
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
check "xdg-open opened the archive in the window (member in its work folder)"

in_root use sh -c 'dpkg -L quob quob-gui | sort -u' >"$work/use/tmp/packaged.files"
in_root use apt-get purge -y -q -o Dpkg::Use-Pty=0 quob quob-gui >>"$work/apt.log" 2>&1
left=$(in_root use sh -c 'while read -r f; do [ -e "$f" ] && [ ! -d "$f" ] && echo "$f"; done < /tmp/packaged.files' || true)
[ -z "$left" ] || fail "files left after the purge: $left"
for folder in /usr/share/doc/quob /usr/share/doc/quob-gui; do
    ! in_root use test -e "$folder" || fail "$folder is left after the purge"
done
in_root use sh -c 'dpkg-query -W -f="\${db:Status-Abbrev}\n" quob quob-gui 2>/dev/null | grep -q "^[^u]"' &&
    fail "dpkg still knows a package after the purge"
! in_root use grep -q 'application/x-quob' /usr/share/applications/mimeinfo.cache ||
    fail "the launcher is still registered"
! in_root use test -e /usr/share/mime/application/x-quob.xml || fail "the file type is still known"
check "purged cleanly: no file of either package left, launcher and file type unregistered"
echo "chroot check passed"
