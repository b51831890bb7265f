#!/usr/bin/env bash
# Makes the level set from the committed seed and curve: writes the table, lets the level bot
# play every level, makes each lost level again (plan.csv's attempt) until the bot wins them
# all, and folds the bot's scores into the three-star scores. The last table is the one
# committed; level_gen alone then writes it again byte for byte.
#   tools/level_gen/make_levels.sh [build dir] [rounds] [levels to play first, 1-2000]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/rel}
rounds=${2:-8}
gen=tools/level_gen
table=assets/tables/LevelInfoSheetData.csv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

write_table() {
  "$build/tools/level_gen/level_gen" $gen/level_gen.ini $gen/curve.csv $gen/kept_levels.csv $gen/plan.csv \
    assets/tables/StagesplitSheetData.csv "$table"
}

levels=${3:-1-2000}
for round in $(seq 1 "$rounds"); do
  write_table
  status=0
  "$build/tools/level_bot/level_bot" --levels "$levels" --table "$table" --csv "$work/bot.csv" \
    > "$work/bot-$round.log" || status=$?
  tail -n 2 "$work/bot-$round.log"
  [ "$status" -le 1 ] || { cat "$work/bot-$round.log" >&2; exit "$status"; }
  "$build/tools/level_gen/level_gen" --update-plan $gen/level_gen.ini $gen/plan.csv "$work/bot.csv"
  lost=$(awk -F, 'NR > 1 && $3 == 0 { printf "%s%s", sep, $1; sep = "," }' "$work/bot.csv")
  if [ -z "$lost" ]; then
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
