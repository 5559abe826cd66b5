#!/usr/bin/env bash
# Installs the package in a fresh Debian 12 system (a debootstrap chroot, made when missing),
# opens an archive the way a double-click does, and removes the package again, checking each step.
# Needs root, debootstrap and the Debian archive. Usage: tools/check-deb-in-chroot.sh DEB [ROOT]
set -euo pipefail
deb=$(realpath "$1")
root=${2:-/var/tmp/quob-chroot}

if [ ! -x "$root/usr/bin/apt-get" ]; then
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
fi
mount -t proc proc "$root/proc"
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    umount "$root/proc"
}
trap cleanup EXIT

in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
fail() { echo "FAILED: $*" >&2; exit 1; }
check() { echo "ok: $*"; }

# What a desktop brings along: the file-type and launcher databases, xdg-open, an X server.
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends shared-mime-info desktop-file-utils \
    xdg-utils libfile-mimeinfo-perl xvfb xauth >/dev/null
cp "$deb" "$root/tmp/quob.deb"
in_root apt-get install -y -qq --no-install-recommends /tmp/quob.deb >/dev/null
check "installed with its dependencies: $(in_root dpkg-query -W -f='${Depends}' quob)"

in_root quob --version | head -1
in_root quob-gui --version | head -1
in_root test -s /usr/share/doc/quob/copyright || fail "no copyright file"
in_root sh -c 'zcat /usr/share/doc/quob/changelog.Debian.gz | head -1'

# The launcher and the file type, as the package's triggers left them.
in_root grep -q '^application/x-quob=.*quob-gui.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "update-desktop-database did not record the launcher"
[ "$(in_root xdg-mime query default application/x-quob)" = quob-gui.desktop ] ||
    fail "xdg-mime does not pick quob-gui for application/x-quob"
check "xdg-mime query default application/x-quob = quob-gui.desktop"

in_root sh -c 'rm -rf /tmp/t && mkdir -p /tmp/t/src && printf "hello\n" > /tmp/t/src/hello.txt &&
    quob pack /tmp/t/src "/tmp/t/my archive.quob" && cp "/tmp/t/my archive.quob" /tmp/t/noext &&
    printf "QUOB1\002\001\001" > /tmp/t/fake.bin'
[ "$(in_root xdg-mime query filetype '/tmp/t/my archive.quob')" = application/x-quob ] ||
    fail "a .quob file is not application/x-quob"
[ "$(in_root xdg-mime query filetype /tmp/t/noext)" = application/x-quob ] ||
    fail "an archive without the extension is not recognised by its bytes"
[ "$(in_root xdg-mime query filetype /tmp/t/fake.bin)" != application/x-quob ] ||
    fail "method byte 2 taken for an archive"
check "file type by name and by content (method 2 rejected)"

# A double-click: xdg-open under an X server runs the launcher, which opens the archive into
# the window's work folder.
in_root sh -c 'mkdir -p /tmp/t/tmp'
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root Xvfb :57 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 2
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root DISPLAY=:57 TMP=/tmp/t/tmp LANG=C.UTF-8 \
    xdg-open "/tmp/t/my archive.quob" &
opener_pid=$!
opened=
for _ in $(seq 1 40); do
    if in_root sh -c 'cmp -s /tmp/t/tmp/QUOB05TEMPLY*/hello.txt /tmp/t/src/hello.txt' 2>/dev/null; then
        opened=1
        break
    fi
    sleep 0.25
done
# xdg-open waits for the program it started; end that one (a child, or a grandchild through sh).
for pid in $(pgrep -P "$opener_pid") $(pgrep -P "$opener_pid" | xargs -r -n1 pgrep -P); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = quob-gui ] && kill "$pid"
done
wait "$opener_pid" 2>/dev/null || true
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
[ -n "$opened" ] || fail "xdg-open did not open the archive in quob-gui"
check "xdg-open opened the archive in the window (member in its work folder)"

in_root dpkg -L quob | sort > "$root/tmp/quob.files"
in_root dpkg -r quob >/dev/null
left=$(in_root sh -c 'while read -r f; do [ -f "$f" ] && echo "$f"; done < /tmp/quob.files' || true)
[ -z "$left" ] || fail "files left after removal: $left"
! in_root grep -q 'application/x-quob' /usr/share/applications/mimeinfo.cache ||
    fail "the launcher is still registered"
! in_root test -e /usr/share/mime/application/x-quob.xml || fail "the file type is still known"
check "removed cleanly: no file of the package left, launcher and file type unregistered"
