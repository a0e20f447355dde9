#!/usr/bin/env bash
# One million country lookups against libmaxminddb on the mmdb build of the same data set.
# The mmdb file is fetched with npm into the build's cache folder when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
version=${IP_DB_VERSION:-2.3.2026061719}
cache="$BUILD_DIR/cache/lookup"
mmdb="$cache/geo-whois-asn-country-ipv4.mmdb"
if [ ! -f "$mmdb" ]; then
  mkdir -p "$cache"
  tgz=$(cd "$cache" && npm pack --silent "@ip-location-db/geo-whois-asn-country-mmdb@$version" | tail -1)
  tar xzf "$cache/$tgz" -C "$cache" --strip-components=1 package/geo-whois-asn-country-ipv4.mmdb
  rm -f "$cache/$tgz"
fi
cmake --build "$BUILD_DIR" --target lookup_bench -j "${JOBS:-2}" >/dev/null
"$BUILD_DIR/bench/lookup/lookup_bench" "$mmdb" "${ROUNDS:-5}"
