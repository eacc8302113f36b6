#!/usr/bin/env bash
# Plants the one-line faults the tests must catch, one at a time, by name, so
# a maintainer can see that each still fails a test: plant it, rebuild the
# test named beside it, run it, restore.
#   tools/plant_bugs.sh list            the names, each with the test that catches it
#   tools/plant_bugs.sh NAME            plants it (fails unless exactly one line changed)
#   tools/plant_bugs.sh restore NAME    takes it out again (git checkout of that file)
# The work tree is the checkout this script lives in (WT=<folder> for another).
set -euo pipefail
WT=${WT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

# name | file | sed expression | the test that catches it
bugs() {
cat <<'EOF'
robinson65|views/graphics/maps/robinson/RobinsonProjection.cpp|s/{65, 0.7597, 0.7903}/{65, 0.7579, 0.7903}/|views_graphics_projection_tests MapProjection.RobinsonTableIsThePublishedOne, map_oracle
robinson65-y|views/graphics/maps/robinson/RobinsonProjection.cpp|s/{65, 0.7597, 0.7903}/{65, 0.7597, 0.7930}/|views_graphics_projection_tests MapProjection.RobinsonTableIsThePublishedOne, map_oracle
preset-ignored|tracking/PointingDecision.cpp|s/pass.valid \&\& s.preset \&\& in.time < pass.aos/pass.valid \&\& in.time < pass.aos/|tracking_core_tests DecisionFixture.PresetOffNeverPrepositions
preposition-window-edge|tracking/PointingDecision.cpp|s/in.time >= pass.aos - s.presetMinutes/in.time > pass.aos - s.presetMinutes/|tracking_core_tests DecisionFixture.EdgeCases
nopass-elevation-edge|tracking/PointingDecision.cpp|s/} else if (in.elevation >= s.elevationMinimumDegrees) {/} else if (in.elevation > s.elevationMinimumDegrees) {/|tracking_core_tests DecisionFixture.EdgeCases
summary-los-from-aos|model/objects/PassPart.cpp|s/        part.losAzimuth = pass.maskLosAzimuth;/        part.losAzimuth = pass.maskAosAzimuth;/|tracking_core_tests PassSummaryFrom.MaskHalfWhenAboveTheMask, model_objects_tests ShownPassPart.TheMaskedPartWhenThereIsOneElseThePassWithUnknownEndsKnownAsSuch
mask-los-from-aos|model/search/PassSearch.cpp|/^    partEnd(set, / s/pass.losTime, pass.losAzimuth);/pass.losTime, pass.aosAzimuth);/|model_search_tests PassSearchWithMask.SetAzimuthsAreTheSettingEnds
mask-los-sample-from-aos|model/search/PassSearch.cpp|/^    const auto partEnd = /,/^    };/ s/            azimuth = s.azimuth;/            azimuth = \&edge == \&set ? pass.maskAosAzimuth : s.azimuth;/|model_search_tests PassSearchWithMask.SetAzimuthsAreTheSettingEnds
offsets-still-azimuth|tracking/MovePlanner.cpp|s/else if (c < p.previousTargetAzimuth)/else/|tracking_core_tests MovePlanner.DirectionalOffsetsFollowTheTargetsMove
offsets-still-elevation|tracking/MovePlanner.cpp|s/else if (e < p.previousTargetElevation)/else/|tracking_core_tests MovePlanner.DirectionalOffsetsFollowTheTargetsMove
save-leaves-file|views/framework/output/PictureOutput.cpp|/^bool WriteOutputImage/,/^}/ s/^    QFile::remove(path);$/    \/\/ (removed)/|view_output_tests PictureOutputRules.ImageFiles
sinusoidal-edge|views/graphics/maps/sinusoidal/SinusoidalProjection.cpp|s/!(std::fabs(x - w \/ 2.0) < c \* w \/ 2.0)/!(std::fabs(x - w \/ 2.0) <= c * w \/ 2.0)/|views_graphics_projection_tests MapProjection.KnownPointsUnproject
picture-size-edge|views/framework/output/PictureOutput.cpp|s/if (width > 0 \&\& height > 0 \&\& width <= limit/if (width > 0 \&\& height > 0 \&\& width < limit/|view_output_tests PictureOutputRules.PictureSizes
picture-format-leaves-file|views/framework/output/PictureOutput.cpp|/^std::unique_ptr<PictureMovieWriter> OpenOutputMovie/,/^}/ s/^        QFile::remove(path);$/        \/\/ (removed)/|view_output_tests PictureOutputRules.RefusedRecordingsLeaveNoFile
picture-status|views/framework/output/PictureOutput.cpp|s/if ((i + 1) % 10 == 0 \&\& pictures.status)/if (i % 10 == 0 \&\& pictures.status)/|view_output_tests PictureOutputRules.ImmediateRecordings, views_globe_output_tests (JobsReachThePictureOutput)
picture-rows|views/framework/output/PictureOutput.cpp|s/image.mirrored(false, true)/image.mirrored(false, false)/|view_output_tests PictureOutputRules.FramesAreWrittenBottomUp
picture-not-closed|views/framework/output/PictureOutput.cpp|s/^    writer->Close();$/    \/\/ (not closed)/|view_output_tests PictureOutputRules.ImmediateRecordings and .WhatEndsARecording, MapOutputTest.JobsReachThePictureOutput, views_globe_output_tests
picture-fit|views/framework/output/PictureOutput.cpp|s/    if (kx > ky)$/    if (kx < ky)/|view_output_tests PictureOutputRules.FitToPage, MapOutputTest.PrintKeepsTheViewsAspectAtTheTopLeftAndLeavesTheScreenCache, views_globe_output_tests
picture-print-silent|views/framework/output/PictureOutput.cpp|s/^    ReportWarning(FormatStringId(IDS_MAP_PRINT_FAILED/    (void)(FormatStringId(IDS_MAP_PRINT_FAILED/|view_output_tests PictureOutputRules.Printing
picture-frame-count|views/framework/output/PictureOutput.cpp|s/            if (i + 1 >= n)$/            if (i + 1 > n)/|view_output_tests PictureOutputRules.ImmediateRecordings and .RealWriterFileReadsBackWithFfprobe, MapOutputTest.JobsReachThePictureOutput, views_globe_output_tests
footprint-refraction-sign|model/astro/Geometry.cpp|s/        e -= AtmosphericRefraction(e \* kRadiansToDegrees)/        e += AtmosphericRefraction(e * kRadiansToDegrees)/|views_maps_tests MapFootprintSizeTest.ShadedFootprintSpansTheHorizonAngleForTheAltitude
rc2800p-axes-swapped|plugins/m2rc2800p/Rc2800pProtocol.cpp|s/"A\\r%d\\rE\\r%d\\r", static_cast<int>(\*azimuth),/"E\\r%d\\rA\\r%d\\r", static_cast<int>(*azimuth),/|plugins_m2rc2800p_tests Rc2800pLinkTest.PointingsReachTheControllerAsItReadsThem, Rc2800pProtocol.PointingTexts
rot2prog-azimuth-digits|plugins/rot2prog/Rot2ProgProtocol.cpp|s/    PutDigits(azimuth, \&frame\[1\]);/    PutDigits(elevation, \&frame[1]);/|plugins_rot2prog_tests Rot2ProgLinkExit (the exit PARK), plugins_rot2prog_session_tests Rot2ProgSession.*, Rot2ProgProtocol.SetFrames
serial-open-unchecked|plugins/common/SerialChannel.cpp|s/if (const int refused = SerialTerminalCheck(device.path, \&checked))/if (const int refused = 0)/|plugins_serial_tests SerialChannel.WhatIsNoSerialLineIsNeverOpened
local-time-listing|views/tables/ListingRows.cpp|s/FormatJulianDate(row.time, text, true, local);/FormatJulianDate(row.time, text, true, false);/|views_tables_tests LocalTimeTables.EveryTimeColumnTheCsvAndThePrintFollowTheComputersZone
local-time-row-date|views/tables/RowTexts.cpp|s/if (!FormatJulianDate(julianDate, text, false, local))/if (!FormatJulianDate(julianDate, text, false, false))/|views_tables_tests LocalTimeTables.EveryTimeColumnTheCsvAndThePrintFollowTheComputersZone
empty-cell-equal|views/tables/RowTexts.cpp|s/        return hasA ? -1 : (hasB ? 1 : 0);/        return 0;/|views_tables_tests RowOrder.*, EclipseViewTest.SortedByEnterTheRowsAreInEnterOrderWithoutEclipsesLast
angle-leftover|editors/observers/ObserverEditEdit.cpp|s/^            if (scan.AtEnd())$/            if (true)/|editors_tests ObserverEditor.TypedAngleFormsAreReadWhollyOrRefused, ObserverEditor.AnglesAreParsedAndCheckedBeforeTheyAreStored
shadow-equatorial-radius|model/search/Eclipse.h|s/kShadowEarthRadiusKm = 6371.0088;/kShadowEarthRadiusKm = 6378.137;/|model_search_tests EclipseState.ShadowEdgesAtThePublishedRadii
line2-checksum-unchecked|model/elements/TwoLineElements.cpp|s/    if (!IsValidTwoLineElementLine(line2In)) {/    if (line2In.size() != kLineLength) {/|model_elements_tests TwoLineElements.RefusesMalformedPairs
elevation-minus-lost|model/core/Formatting.cpp|s/    text = degrees < 0 ? "-" + number : number;/    text = number;/|model_core_tests AngleTexts.AzimuthAndElevation, AngleTexts.ElevationKeepsItsSignInEveryForm, AngleTexts.EachFormRoundsItsLastUnitHalvesDown, CLocaleAfterTest.NegativeAnglesAndNumbersIgnoreACommaDecimalLocale
park-minimum-refused|tracking/PointingCommander.cpp|s/if (!(s.parkElevationDegrees >= s.elevationMinimumDegrees/if (!(s.parkElevationDegrees > s.elevationMinimumDegrees/|tracking_core_tests CommanderFixture.ParkAtBothEdgesOfEveryLimit
view-title-utc|views/framework/time/ViewTime.cpp|s/if (FormatJulianDate(ViewJulianDate(), date, false, local)) {/if (FormatJulianDate(ViewJulianDate(), date, false, false)) {/|view_time_tests LocalTimeTitles.TheFramesTitleShowsTheViewDateInTheComputersZone, view_base_title_local_zone
tracking-table-utc|tracking/view/TrackingStatusRows.cpp|s/FormatJulianDate(rowId == IDS_TEXTUAL_AOS ? p.aos : p.los, text, false, local)/FormatJulianDate(rowId == IDS_TEXTUAL_AOS ? p.aos : p.los, text, false, false)/|tracking_view_tests LocalTimeTracking.AosLosAndTheCsvFollowTheComputersZone
radar-tooltip-utc|views/graphics/radar/ViewRadarObjects.cpp|s/    const bool local = CurrentViewServices().DisplaysLocalTime();/    const bool local = false;/|views_radar_views_tests LocalTimeRadar.TheTooltipsAosAndLosFollowTheComputersZone
passes-summary-tooltip-utc|views/tables/ViewPassesSummary.cpp|s/^\( *\)CurrentViewServices().DisplaysLocalTime()));$/\1false));/|views_tables_tests LocalTimeTables.TheChartsTooltipsFollowTheComputersZone
eclipses-summary-tooltip-utc|views/tables/ViewEclipsesSummary.cpp|s/EclipseToolTip(r.name, r.eclipses\[\*hit\], CurrentViewServices().DisplaysLocalTime());/EclipseToolTip(r.name, r.eclipses[*hit], false);/|views_tables_tests LocalTimeTables.TheChartsTooltipsFollowTheComputersZone
last-update-utc|app/timesync/Chronolink.cpp|s/FormatTime64(static_cast<int64_t>(std::time(nullptr)), now, true);/FormatTime64(static_cast<int64_t>(std::time(nullptr)), now, false);/|timesync_tests LocalTimeChronolink.TheLastUpdateFollowsTheComputersZone
clock-pictures-utc|model/astro/TimeHelpers.cpp|s/    const SystemTime shown = LocalForDisplay(time, ok);/    const SystemTime shown = (static_cast<void>(ok), time);/|views_clock_views_tests LocalTimeClocks.BothClocksDrawTheComputersTime
near-collision-cells-utc|views/tables/ViewNearCollisions.cpp|/^QString ViewNearCollisions::GetCellText/,/^}/ s/const bool local = CurrentViewServices().DisplaysLocalTime();/const bool local = false;/|views_tables_tests LocalTimeNearCollisions.TimesAndEpochsFollowTheComputersZone
near-collision-csv-utc|views/tables/ViewNearCollisions.cpp|/^bool ViewNearCollisions::BuildPrintableTable/,/^}/ s/const bool local = CurrentViewServices().DisplaysLocalTime();/const bool local = false;/|views_tables_tests LocalTimeNearCollisions.TimesAndEpochsFollowTheComputersZone
space-weather-stamp-utc|views/spaceweather/ViewSpaceWeather.cpp|s/FormatSystemTime(record.stamp, text, false, true, true)/FormatSystemTime(record.stamp, text, false, true, false)/|views_spaceweather_widgets_tests LocalTimeSpaceWeather.TheStampFollowsTheComputersZone
globe-stamp-utc|views/graphics/globe/GlobeOutput.cpp|s/FormatJulianDate(julianDate, text, false, CurrentViewServices().DisplaysLocalTime())/FormatJulianDate(julianDate, text, false, false)/|views_globe_output_tests (LocalTimeGlobe.TheStampFollowsTheComputersZone)
passes-print-utc|views/tables/ViewPasses.cpp|/^void ViewPasses::FillHeaderSection/,/^}/ s/const bool local = CurrentViewServices().DisplaysLocalTime();/const bool local = false;/|views_tables_tests LocalTimeTables.EveryTimeColumnTheCsvAndThePrintFollowTheComputersZone
list-current-row-first|views/framework/tables/TextualTableModel.cpp|s/if (!found.empty() \&\& found.front() >= 0 \&\& columns_ > 0)/if (!found.empty() \&\& found.front() > 0 \&\& columns_ > 0)/|views_textual_tests TextualListTest.CurrentRowFollowsItsObjectThroughNewResults
sub-solar-mirrored|views/graphics/ViewProjection.cpp|s/    lonDeg = position.GetLongitudeDeg();/    lonDeg = -position.GetLongitudeDeg();/|views_maps_tests MapBackgroundsTest.DayUnderTheSunsMarkerAndNightAtItsAntipode
EOF
}

line() { bugs | awk -F'|' -v n="$1" '$1 == n'; }

case "${1:-}" in
list)
    bugs | awk -F'|' '{ printf "%-26s %s\n    caught by: %s\n", $1, $2, $4 }'
    ;;
restore)
    l=$(line "${2:?name}")
    [ -n "$l" ] || { echo "no bug named $2" >&2; exit 2; }
    git -C "$WT" checkout -- "$(echo "$l" | cut -d'|' -f2)"
    ;;
"")
    echo "usage: $0 list | NAME | restore NAME" >&2; exit 2
    ;;
*)
    l=$(line "$1")
    [ -n "$l" ] || { echo "no bug named $1" >&2; exit 2; }
    file=$WT/$(echo "$l" | cut -d'|' -f2)
    expr=$(echo "$l" | cut -d'|' -f3)
    before=$(mktemp)
    cp "$file" "$before"
    sed -i "$expr" "$file"
    changed=$(diff "$before" "$file" | grep -c '^>' || true)
    rm -f "$before"
    if [ "$changed" != 1 ]; then
        echo "$1: $changed lines changed in $file, expected 1" >&2
        git -C "$WT" diff --stat -- "$file" >&2
        exit 1
    fi
    git -C "$WT" diff -U0 -- "$file" | sed -n '/^[-+][^-+]/p'
    ;;
esac
