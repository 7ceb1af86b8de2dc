#!/usr/bin/env bash
# initramfs.sh ZEL OUT: a gzipped cpio archive for the Linux console test.
# It holds busybox (static), zel with the shared libraries it loads, and an
# /init that names the console drivers ("console-driver ..."), says "ready"
# and answers the test on the serial line ttyS0:
#   "start BYTES" -> writes BYTES (printf %b escapes: what an earlier program
#                    left) to tty1, starts zel there, "zel-started"
#   "screen N"    -> "screen-begin N", /dev/vcsa1 as hex (xxd -p), "screen-end"
#   "status"      -> "zel-running" or "zel-exit STATUS" of the last zel started
#   "write ESC"   -> ESC (printf %b escapes) to tty1, as a program after zel would, then "written"
#   "off"         -> powers the machine off
set -euo pipefail
zel=$1 out=$2
# Exit status 2: a part is missing, and the test is skipped.
busybox=/bin/busybox
applets=$("$busybox" --list 2>/dev/null || true)
linkage=$(ldd "$busybox" 2>&1 || true)
if [[ $'\n'$applets$'\n' != *$'\nxxd\n'* || $linkage != *"not a dynamic"* ]]; then
  echo "initramfs.sh: no static busybox at $busybox (the package busybox-static has it)" >&2
  exit 2
fi
command -v cpio >/dev/null || { echo "initramfs.sh: no cpio (the package cpio has it)" >&2; exit 2; }
if [[ $(ldd "$zel") == *"not found"* ]]; then
  echo "initramfs.sh: $zel needs libraries that are not here:" >&2
  ldd "$zel" >&2
  exit 1
fi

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
# The test talks on the serial line, which echoes nothing back and sends
# lines as they are written.
exec </dev/ttyS0 >/dev/ttyS0 2>&1
stty raw -echo
echo console-driver $(cat /sys/class/vtconsole/vtcon*/name)
# The kernel's own keymap gives Ctrl+Pause the Pause key's ESC [ P; a PC's
# is Break, as keymaps that say "control keycode 119 = Break" make it:
# that entry goes into the control table of the keymap in use (dumpkmap's
# form: "bkeymap", a flag for each of 256 tables, then 128 keysyms of two
# bytes for each table there; K_BREAK is 0x0205).
dumpkmap >/tmp/keymap
flags=$(dd if=/tmp/keymap bs=1 skip=7 count=5 2>/dev/null | xxd -p)
before=0
for table in 0 1 2 3; do [ "${flags:$((table * 2)):2}" = 01 ] && before=$((before + 1)); done
if [ "${flags:8:2}" = 01 ]; then
  printf '\005\002' | dd of=/tmp/keymap bs=1 seek=$((7 + 256 + before * 256 + 119 * 2)) conv=notrunc 2>/dev/null
  loadkmap </tmp/keymap
fi
echo ready
while read -r command number; do
  case $command in
    # tty1 is zel's controlling terminal, as a login's would be; the shell
    # here writes to it only what an earlier program would have left.
    start)
      rm -f /tmp/status
      printf '%b' "$number" >/dev/tty1
      (setsid -c zel </dev/tty1 >/dev/tty1 2>&1; echo "zel-exit $?" >/tmp/status) &
      echo zel-started ;;
    screen) echo "screen-begin $number"; xxd -p /dev/vcsa1; echo screen-end ;;
    write) printf '%b' "$number" >/dev/tty1; echo written ;;
    status) if [ -e /tmp/status ]; then cat /tmp/status; else echo zel-running; fi ;;
    off) poweroff -f ;;
  esac
done
INIT
chmod +x "$root/init"
(cd "$root" && find . -mindepth 1 | LC_ALL=C sort | cpio --quiet -o -H newc -R 0:0 | gzip -1) >"$out.tmp"
mv "$out.tmp" "$out"
