#!/usr/bin/env bash
# initramfs.sh ZEL OUT: a gzipped cpio archive for the Linux console test.
# It holds busybox (static), zel with the shared libraries it loads, and an
# /init that runs zel on tty1 and answers the test on the serial line ttyS0:
#   "screen"  -> "screen-begin", /dev/vcsa1 as hex (xxd -p), "screen-end"
#   "status"  -> "zel-running" or "zel-exit N"
#   "off"     -> powers the machine off
set -euo pipefail
zel=$1 out=$2
busybox=/bin/busybox
[[ -x $busybox ]] && "$busybox" --list | grep -qx xxd || { echo "initramfs.sh: no busybox at $busybox" >&2; exit 2; }
file -L "$busybox" 2>/dev/null | grep -q 'statically linked' || ldd "$busybox" 2>&1 | grep -q 'not a dynamic' ||
  { echo "initramfs.sh: $busybox is not static (the package busybox-static has it)" >&2; exit 2; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,tmp}
cp "$busybox" "$root/bin/busybox"
cp "$zel" "$root/bin/zel"
# Each library at the path the loader looks for it, the loader itself too.
ldd "$zel" | awk '/=> \//{print $3} /^[[:space:]]*\/[^ ]*ld-linux/{print $1}' | while read -r lib; do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done

cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t devtmpfs devtmpfs /dev
mount -t proc proc /proc
mount -t sysfs sysfs /sys
exec </dev/ttyS0 >/dev/ttyS0 2>&1
stty raw -echo
(setsid -c zel </dev/tty1 >/dev/tty1 2>&1; echo "zel-exit $?" >/tmp/status) &
echo zel-started
while read -r command; do
  case $command in
    screen) echo screen-begin; xxd -p /dev/vcsa1; echo screen-end ;;
    status) if [ -e /tmp/status ]; then cat /tmp/status; else echo zel-running; fi ;;
    off) poweroff -f ;;
  esac
done
INIT
chmod +x "$root/init"
(cd "$root" && find . -mindepth 1 | LC_ALL=C sort | cpio --quiet -o -H newc -R 0:0 | gzip -1) >"$out.tmp"
mv "$out.tmp" "$out"
