#!/usr/bin/env bash
# Makes the level set from the committed seed and curve: writes the table, lets the level bot
# play every level (and its strong search, tools/level_bot/strong.ini), makes each lost level
# again (plan.csv's attempt) until the bot wins them all, and takes the strong search's scores
# as the three-star scores. Where that search found no better game than the bot's, a costlier
# one (strong_ties.ini) looks again. The last table is the one committed; level_gen alone then
# writes it again byte for byte.
#   tools/level_gen/make_levels.sh [build dir] [rounds] [levels to play first, 1-2000] [jobs] [out dir]
# The out dir keeps each pass's log and levels.csv, the last game of every level played
# (level_bot --from levels.csv --table ... reports on it and draws its chart).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
rounds=${2:-8}
jobs=${4:-}
gen=tools/level_gen
table=assets/tables/LevelInfoSheetData.csv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=${5:-$work/out}
mkdir -p "$out"
rm -f "$out/levels.csv"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

write_table() {
  "$build/tools/level_gen/level_gen" $gen/level_gen.ini $gen/curve.csv $gen/first_levels.csv $gen/plan.csv \
    assets/tables/StagesplitSheetData.csv "$table" > "$work/gen.log"
}

# Plays the levels $1 with the strong search $2, keeps the log as $3 and folds the games into
# the plan and into levels.csv (a level played again replaces its earlier row).
play() {
  local status=0
  "$build/tools/level_bot/level_bot" --levels "$1" --table "$table" --csv "$work/bot.csv" \
    --strong "$2" ${jobs:+--jobs "$jobs"} > "$out/$3.log" || status=$?
  tail -n 4 "$out/$3.log"
  [ "$status" -le 1 ] || { cat "$out/$3.log" >&2; exit "$status"; }
  [ -f "$out/levels.csv" ] || head -n 1 "$work/bot.csv" > "$out/levels.csv"
  awk -F, 'FNR == 1 { next } { seen[$1] = $0 } END { for (l in seen) print seen[l] }' \
    "$out/levels.csv" "$work/bot.csv" | sort -t, -k1,1n > "$work/merged"
  { head -n 1 "$work/bot.csv"; cat "$work/merged"; } > "$out/levels.csv"
  "$build/tools/level_gen/level_gen" --update-plan $gen/plan.csv "$work/bot.csv"
}

levels=${3:-1-2000}
for round in $(seq 1 "$rounds"); do
  write_table
  play "$levels" tools/level_bot/strong.ini "round-$round"
  lost=$(awk -F, 'NR > 1 && $3 == 0 { printf "%s%s", sep, $1; sep = "," }' "$work/bot.csv")
  if [ -z "$lost" ]; then
    # Levels whose strong score (column 16) is only the bot's own score (column 5).
    ties=$(awk -F, 'NR > 1 && $5 == $16 { printf "%s%s", sep, $1; sep = "," }' "$out/levels.csv")
    if [ -n "$ties" ]; then
      write_table
      play "$ties" tools/level_bot/strong_ties.ini ties
    fi
    write_table
    echo "make_levels: every level won after $round rounds"
    exit 0
  fi
  echo "make_levels: round $round lost $lost"
  levels=$lost
done
write_table
echo "make_levels: levels still lost after $rounds rounds: $levels" >&2
exit 1
