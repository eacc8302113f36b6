#!/usr/bin/env bash
# Draws the program's own pictures with ImageMagick (run by hand; the results
# are committed): the splash picture skyvane_splash.gif (956 x 636, shown at
# half size, transparent outside its rounded panel) and the icon skyvane.png.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

w=956; h=636
# Night sky: a vertical gradient with a fixed scatter of stars.
convert -size ${w}x${h} gradient:'#07132e'-'#16346b' "$tmp/sky.png"
awk 'BEGIN { srand(7); for (i = 0; i < 170; i++) { x = int(rand() * 956); y = int(rand() * 420);
             r = rand() < 0.85 ? 1 : 2; printf "circle %d,%d %d,%d ", x, y, x + r, y } }' > "$tmp/stars.txt"
convert "$tmp/sky.png" -fill "#dfe8ff" -draw "$(cat "$tmp/stars.txt")" "$tmp/sky.png"
# The Earth's limb along the bottom, with a thin atmosphere.
convert -size ${w}x${h} xc:none \
  -fill '#3d8fd8' -draw "circle 478,1620 478,478" \
  -fill '#0f4e8c' -draw "circle 478,1626 478,492" \
  -fill '#2a6e55' -draw "ellipse 260,570 120,30 0,360" -draw "ellipse 380,545 70,22 20,360" -draw "ellipse 700,585 110,28 0,360" -draw "ellipse 610,610 60,20 0,360" \
  "$tmp/earth.png"
convert "$tmp/earth.png" -channel A -evaluate multiply 1 +channel "$tmp/earth.png"
# An orbit and the satellite on it.
convert -size ${w}x${h} xc:none -fill none -stroke '#9fd3ff' -strokewidth 3 \
  -draw "ellipse 478,520 430,95 0,360" \
  -stroke none -fill '#ffffff' -draw "circle 780,452 780,443" \
  -fill '#ffd25a' -draw "rectangle 752,446 768,458" -draw "rectangle 792,446 808,458" \
  "$tmp/orbit.png"
convert "$tmp/sky.png" "$tmp/earth.png" -composite "$tmp/orbit.png" -composite "$tmp/scene.png"
# The rounded panel: everything outside it is transparent.
convert -size ${w}x${h} xc:none -fill white -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) 48,48" "$tmp/mask.png"
convert "$tmp/scene.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite \
  -channel A -threshold 50% +channel -colors 255 skyvane_splash.gif

# Icon: the Earth with an orbit and a satellite.
convert -size 256x256 xc:none \
  -fill '#16346b' -draw "roundrectangle 8,8 247,247 40,40" \
  -fill '#3d8fd8' -draw "circle 128,150 128,70" \
  -fill '#1f6f4a' -draw "ellipse 100,140 30,18 0,360" -draw "ellipse 160,175 26,14 0,360" \
  -fill none -stroke '#9fd3ff' -strokewidth 8 -draw "ellipse 128,140 112,38 200,340" \
  -stroke none -fill '#ffd25a' -draw "rectangle 176,70 196,84" -draw "rectangle 216,70 236,84" \
  -fill '#ffffff' -draw "circle 206,77 206,67" \
  skyvane.png
