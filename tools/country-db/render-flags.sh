#!/usr/bin/env bash
# Renders the 20 x 20 flag pictures FLAG_XX.png from the flag-icons npm package.
# Usage: tools/country-db/render-flags.sh [OUT_DIR]   (default resources/flags)
# Needs npm (to fetch the package into build/cache) and rsvg-convert (librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/resources/flags}
cache=${CACHE_DIR:-$root/build/cache/country}
version=${FLAG_ICONS_VERSION:-7.6.0}
mkdir -p "$cache" "$out"

pkg="$cache/flag-icons-$version"
if [ ! -d "$pkg" ]; then
  (cd "$cache" && npm pack --silent "flag-icons@$version" >/dev/null)
  mkdir -p "$pkg" && tar xzf "$cache/flag-icons-$version.tgz" -C "$pkg" --strip-components=1
fi
svgs="$pkg/flags/4x3"
extra=$(mktemp -d)
trap 'rm -rf "$extra"' EXIT

# Codes the flag set no longer carries: drawn here in their simple form.
cat >"$extra/an.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 640 480">
  <path fill="#fff" d="M0 0h640v480H0z"/>
  <path fill="#012a87" d="M0 190h640v100H0z"/>
  <path fill="#dc171d" d="M275 0h90v480h-90z"/>
  <g fill="#fff"><circle cx="200" cy="240" r="18"/><circle cx="440" cy="240" r="18"/>
  <circle cx="320" cy="215" r="16"/><circle cx="290" cy="265" r="16"/><circle cx="350" cy="265" r="16"/></g>
</svg>
SVG
cat >"$extra/cs.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 640 480">
  <path fill="#0c4076" d="M0 0h640v160H0z"/>
  <path fill="#fff" d="M0 160h640v160H0z"/>
  <path fill="#c6363c" d="M0 320h640v160H0z"/>
</svg>
SVG
# The unknown flag: the set's crossed box with strokes thick enough to show at 20 px.
sed -e 's/stroke-width="1.1"/stroke-width="40"/g' -e 's/#adb5bd/#6c757d/g' "$svgs/xx.svg" >"$extra/nn.svg"

codes="AD AE AF AG AI AL AM AN AO AR AS AT AU AW AZ BA BB BD BE BF BG BH BI BJ BM BN BO BR BS BT
BW BY BZ CA CD CF CG CH CI CK CL CM CN CO CR CS CU CV CY CZ DE DJ DK DM DO DZ EC EE EG ER ES ET
FI FJ FK FM FO FR GA GB GD GE GH GI GL GM GN GQ GR GT GU GW GY HK HN HR HT HU ID IE IL IN IO IQ
IR IS IT JM JO JP KE KG KH KI KM KN KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD MG MH
MK ML MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NE NF NG NI NL NN NO NP NR NU NZ OM PA PE PF PG
PH PK PL PR PT PW PY QA RO RU RW SA SB SC SD SE SG SI SK SL SM SN SO SR ST SV SY SZ TC TD TG TH
TJ TM TN TO TR TT TV TW TZ UA UG US UY UZ VC VE VG VI VN VU WF WS YE ZA ZM ZW"

n=0
for code in $codes; do
  lower=$(echo "$code" | tr 'A-Z' 'a-z')
  src="$svgs/$lower.svg"
  [ -f "$extra/$lower.svg" ] && src="$extra/$lower.svg"
  # 4:3 flag drawn 20 x 15, centred on a 20 x 20 transparent picture.
  rsvg-convert -w 20 -h 15 --page-width 20 --page-height 20 --top 2 -f png \
    -o "$out/FLAG_$code.png" "$src"
  n=$((n + 1))
done
echo "render-flags: $n flags in $out"
