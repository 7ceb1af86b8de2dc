#!/usr/bin/env bash
# fetch_kernel.sh [DIR]: puts the kernel of Debian's linux-image-amd64 in DIR
# (default /var/cache/zel-vt) for the Linux console test, as DIR/vmlinuz,
# with DIR/vmlinuz.package naming the package and version it came from.
# Only the kernel image is kept; a rerun with that version in place does
# nothing. Nothing is installed: the package is downloaded and unpacked.
set -euo pipefail
dir=${1:-/var/cache/zel-vt}
mkdir -p "$dir"

# linux-image-amd64 depends on the versioned package of the current kernel.
current() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
updated=false
update() {
  [[ $updated == false && $(id -u) -eq 0 ]] || return 1
  updated=true
  apt-get update -qq
}

package=$(current)
[[ -n $package ]] || { update && package=$(current); } || true
if [[ -z $package ]]; then
  [[ -e $dir/vmlinuz ]] && { echo "fetch_kernel.sh: apt knows no linux-image-amd64; keeping $(cat "$dir/vmlinuz.package")"; exit 0; }
  echo "fetch_kernel.sh: apt knows no linux-image-amd64 (run apt-get update)" >&2
  exit 1
fi
release=${package#linux-image-}
if [[ -e $dir/vmlinuz-$release && -e $dir/vmlinuz.package ]] && grep -q "^$package " "$dir/vmlinuz.package"; then
  exit 0
fi

work=$(mktemp -d "$dir/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt's downloader runs as _apt where that user exists; let it write here.
chmod 755 "$work"
id _apt >/dev/null 2>&1 && chown _apt "$work" 2>/dev/null || true
download() { (cd "$work" && apt-get download -q "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true); }
download
debs=("$work"/*.deb)
if [[ ! -e ${debs[0]} ]] && update; then
  download
  debs=("$work"/*.deb)
fi
[[ -e ${debs[0]} ]] || { echo "fetch_kernel.sh: could not download $package" >&2; exit 1; }
version=$(dpkg-deb -f "${debs[0]}" Version)
dpkg-deb --fsys-tarfile "${debs[0]}" | tar -x -C "$work" "./boot/vmlinuz-$release"
mv "$work/boot/vmlinuz-$release" "$dir/vmlinuz-$release"
ln -sfn "vmlinuz-$release" "$dir/vmlinuz"
echo "$package $version" >"$dir/vmlinuz.package"
# Older kernels are of no more use.
find "$dir" -maxdepth 1 -name 'vmlinuz-*' ! -name "vmlinuz-$release" -delete
echo "fetch_kernel.sh: $package $version in $dir"
