#!/usr/bin/env bash
# Fetches the Nunito Bold and SemiBold TrueType files into the resource folder.
# The fonts are published under the SIL Open Font License in the npm package
# below; they are fetched at set-up time and never committed.
#
# Usage: Tools/fetch-fonts.sh [destination folder]
set -euo pipefail

package="@expo-google-fonts/nunito"
version="${NUNITO_PACKAGE_VERSION:-0.4.2}"

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
destination="${1:-$here/../Modules/kestrune_module/Binary/Fonts}"

command -v npm > /dev/null || { echo "fetch-fonts: npm is needed to fetch the fonts" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

( cd "$work" && npm pack --silent "$package@$version" > /dev/null ) \
    || { echo "fetch-fonts: could not fetch $package@$version" >&2; exit 1; }

tar -xzf "$work"/*.tgz -C "$work"

if ! grep -q "SIL Open Font License" "$work/package/LICENSE_FONT" 2> /dev/null; then
    echo "fetch-fonts: $package@$version does not carry the SIL Open Font License" >&2
    exit 1
fi

mkdir -p "$destination"

install_font()
{
    local source="$work/package/$1"
    local target="$destination/$2"

    [ -s "$source" ] || { echo "fetch-fonts: $1 is missing from the package" >&2; exit 1; }

    # Copy under a temporary name first, so that a configure running at the
    # same time never sees half a file.
    cp "$source" "$target.tmp.$$"
    mv -f "$target.tmp.$$" "$target"
}

install_font 700Bold/Nunito_700Bold.ttf Nunito-Bold.ttf
install_font 600SemiBold/Nunito_600SemiBold.ttf Nunito-SemiBold.ttf

echo "fetch-fonts: Nunito Bold and SemiBold are in $destination"
