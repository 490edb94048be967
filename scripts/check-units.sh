#!/usr/bin/env bash
# Each unit compiles alone, and no macro outlives its unit. The test build compiles units in
# batches (QOR_FAST_BUILD), where a unit may lean on a header another unit of its batch included,
# and a macro one unit defines reaches the later units of its batch. This checks every unit on its
# own (syntax only, with the flags of the unit-by-unit build) and that every macro a unit defines
# is undefined by its end. Run it before a stop.
#   scripts/check-units.sh            the units changed since the merge base with main (and uncommitted ones)
#   scripts/check-units.sh <commit>   the units changed since that commit
#   scripts/check-units.sh all        every unit
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-}

if [ "$what" = all ]; then
  units=$(git ls-files '*.cpp')
else
  base=${what:-$(git merge-base HEAD main)}
  units=$( (git diff --name-only --diff-filter=d "$base" -- '*.cpp'; git ls-files --others --exclude-standard '*.cpp') | sort -u)
fi
units=$(printf '%s\n' $units | grep -v '^fuzz/' || true)  # the fuzz targets build with clang only (scripts/fuzz.sh)
[ -n "$units" ] || { echo "check-units: no unit to check"; exit 0; }

# The commands of the unit-by-unit build; configuring is enough (the generated headers are made then).
build="$root/build/units"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_FAST_BUILD=OFF -DQOR_TESTS=ON -DQOR_BENCH=ON >/dev/null

QOR_UNITS="$units" python3 - "$build/compile_commands.json" "$root" "${QOR_JOBS:-4}" <<'EOF'
import json, os, re, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

db, root, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3])
units = [u for u in os.environ["QOR_UNITS"].split() if u]
commands = {}
for e in json.load(open(db)):
    commands[e["file"]] = (e["directory"], e.get("arguments") or shlex.split(e["command"]))

failures = []

# Every macro a unit defines is undefined before its end.
define = re.compile(r"^\s*#\s*define\s+(\w+)", re.M)
for u in units:
    text = open(f"{root}/{u}", encoding="utf-8", errors="replace").read()
    for name in sorted(set(define.findall(text))):
        if not re.search(r"^\s*#\s*undef\s+" + name + r"\b", text, re.M):
            failures.append(f"{u}: the macro {name} outlives the unit (#undef it at the end)")

def check(u):
    entry = commands.get(f"{root}/{u}")
    if not entry:
        return None  # not built in this configuration (another platform's, or a tool's)
    directory, args = entry
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD") or a.startswith("-Winvalid-pch"):
            continue
        out.append(a)
    r = subprocess.run(out + ["-fsyntax-only"], cwd=directory, capture_output=True, text=True)
    return None if r.returncode == 0 else f"{u}: does not compile alone\n{r.stderr[:4000]}"

with ThreadPoolExecutor(jobs) as pool:
    failures += [f for f in pool.map(check, units) if f]

for f in failures:
    print(f)
print(f"check-units: {len(units)} unit(s), {len(failures)} fault(s)")
sys.exit(1 if failures else 0)
EOF
