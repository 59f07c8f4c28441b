# Sourced by the cross-build scripts: a library built from one of Debian's
# source packages into a cache folder outside the repository, and built
# again only when Debian no longer offers the version built.

# The versions Debian's source lists offer for package $1, newest first (a
# local query); fails with a message when there is none.
debian_source_versions() {
  versions=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq)
  [ -n "$versions" ] || { echo "$0: no $1 source package listed (deb-src missing?)" >&2; return 1; }
  printf '%s\n' "$versions"
}

# Whether folder $1 holds a build of one of $versions with each of the
# files named after it.
cached_build_is_current() {
  dir=$1
  shift
  [ -f "$dir/version" ] || return 1
  for f in "$@"; do [ -f "$dir/$f" ] || return 1; done
  printf '%s\n' "$versions" | grep -qxF "$(cat "$dir/version")"
}

# Downloads package $1's sources into the current folder and sets $chosen
# (the version) and $tarball (its orig tarball). The security archive
# sometimes lists a version whose .dsc is gone while its tarball still
# downloads: the newest version that arrives whole is taken, and an orig
# tarball alone is the fallback.
fetch_debian_source() {
  chosen=""
  for v in $versions; do
    if apt-get source --download-only "$1=$v" >/dev/null 2>&1; then
      chosen=$v
      break
    fi
    rm -f ./*.dsc ./*.debian.tar.* 2>/dev/null || true
  done
  tarball=$(ls "$1"_*.orig.tar.* 2>/dev/null | grep -v "\.asc$" | sort -rV | head -n 1 || true)
  [ -n "$tarball" ] || { echo "$0: could not download $1 sources" >&2; return 1; }
  [ -n "$chosen" ] || chosen=$(printf '%s' "$tarball" | sed "s/^$1_\\(.*\\)\\.orig\\.tar\\..*\$/\\1/")
}
