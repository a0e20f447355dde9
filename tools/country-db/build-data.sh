#!/usr/bin/env bash
# Rebuilds the built-in country tables resources/ip.db and resources/cc.db.
# Usage: tools/country-db/build-data.sh [BUILD_DIR]   (default build-country)
# Fetches the IPv4 country data set and the flag set's country names with npm into
# build/cache, normalises them into ip.csv and cc.csv, and converts those with the
# country-db tool (built here) into the binary tables.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-country}
cache=${CACHE_DIR:-$root/build/cache/country}
ip_version=${IP_DB_VERSION:-2.3.2026061719}
flag_version=${FLAG_ICONS_VERSION:-7.6.0}
mkdir -p "$cache"

fetch() { # package version dir
  if [ ! -d "$3" ]; then
    local tgz
    tgz=$(cd "$cache" && npm pack --silent "$1@$2" | tail -1)
    mkdir -p "$3" && tar xzf "$cache/$tgz" -C "$3" --strip-components=1
  fi
}
ipdb="$cache/geo-whois-asn-country-$ip_version"
flags="$cache/flag-icons-$flag_version"
fetch @ip-location-db/geo-whois-asn-country "$ip_version" "$ipdb"
fetch flag-icons "$flag_version" "$flags"

work="$cache/tables"
mkdir -p "$work"
python3 "$root/tools/country-db/normalise.py" \
  "$ipdb/geo-whois-asn-country-ipv4-num.csv" "$flags/country.json" "$work"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target country-db -j "${JOBS:-2}"
"$build/tools/country-db/country-db" "$work"
cp "$work/ip.db" "$work/cc.db" "$root/resources/"
echo "build-data: resources/ip.db and resources/cc.db updated"
