#!/usr/bin/env bash
# The checks that keep the page's code in shape, each failing on a violation:
# the layers and their one direction with no import circles (dependency-cruiser),
# the types over the JSDoc (TypeScript's checker: the whole page with the default
# options, the layers without a DOM with strict ones), and the lint (ESLint).
# All three run, so one run reports every failure.
set -uo pipefail
cd "$(dirname "$0")/.."

bin=node_modules/.bin
status=0
run() {
  echo "== $*"
  "$@" || status=1
}

run "$bin/depcruise" --config .dependency-cruiser.cjs page
run "$bin/tsc" -p tsconfig.json
run "$bin/tsc" -p tsconfig.strict.json
run "$bin/eslint" page tests bench
exit $status
