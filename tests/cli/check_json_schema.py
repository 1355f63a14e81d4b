#!/usr/bin/python3
"""tarvo-cli's JSON as a station's program reads it: every command's real document, and every
progress line, held against the schema tarvo-cli installs (packaging/tarvo-cli.schema.json), with
the members each command must give. A change of shape must be a deliberate one: the schema and
this table change with it.

    check_json_schema.py TARVO_CLI SCHEMA WORK_FOLDER
"""
import concurrent.futures
import json
import os
import subprocess
import sys

from jsonschema import Draft202012Validator

tarvo_cli, schema_path, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
Draft202012Validator.check_schema(schema)
document = Draft202012Validator(schema)
progress = Draft202012Validator({**schema, "$ref": "#/$defs/progress"})


def write(name, text):
    path = os.path.join(work, name)
    with open(path, "w", encoding="ascii") as f:
        f.write(text)
    return path


SETTINGS = write("line4.ini", "[settings]\nFrequencyOn=5\nFrequencyOff=5\nConfig=64\nNoLevelTime=10\n"
                 "Reference0=20\nReference1=200\nLevelMin=90\nLevelMax=110\nOffset=10\nCycle=1\n"
                 "CompareCount=2\nucQTmin=0\n")
# One block of firmware: sixteen bytes at 0 and the end record.
HEX = write("one-block.hex", ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n")
READ = ["parameters", "curve", "temperature_c", "identification", "compatible"]

# The command, the exit status it ends with on the simulated sensor, the members its adapter
# object must carry besides port_id, type, ok and error, and the progress events it must show.
RUNS = [
    (["list"], 0, ["description", "serial", "bus_path", "simulated"], []),
    (["read"], 0, READ + ["power_cycle_needed"], ["connect", "read", "put_back", "done"]),
    (["save", os.path.join(work, "saved.ini")], 0, READ + ["file"], ["read"]),
    (["diff", SETTINGS], 0, READ + ["file", "differences"], ["read"]),
    (["--yes", "send", SETTINGS], 0, ["file", "identification", "compatible", "parameters", "passes"],
     ["read", "send"]),
    (["version"], 0, ["identification", "compatible"], ["connect", "done"]),
    (["info"], 0, ["calibration_date", "counters"], ["connect", "done"]),
    # The simulated fork is open: what it sees when covered is too close to its minimum.
    (["--yes", "teach", "open"], 0, ["calibrations", "parameters"], ["read"]),
    (["--yes", "teach", "covered"], 1, ["calibrations"], ["read"]),
    (["--yes", "calibrate", "min"], 1, ["calibrations"], ["read"]),
    (["--yes", "calibrate", "max"], 0, ["calibrations", "parameters"], ["read"]),
    (["--yes", "calibrate", "both"], 1, ["calibrations", "parameters"], ["read"]),
    (["--yes", "calibrate", "temperature"], 0,
     ["offset", "offset_matches", "date_written", "date_unreadable", "calibration_date"], ["read"]),
    (["--yes", "store-reference"], 0, ["power_cycle_needed"], ["read"]),
    (["eeprom", "read", "7"], 0, ["address", "value"], ["done"]),
    (["eeprom", "dump"], 0, ["eeprom"], ["dump"]),
    (["--yes", "eeprom", "write", "20", "77"], 0, ["address", "value", "read_back"], ["read"]),
    (["--yes", "update", HEX], 0, ["file", "blocks", "blocks_programmed", "power_cycle_needed"], ["block"]),
    # Documents of runs that never reached an adapter.
    (["teach", "open"], 2, None, []),
    (["--yes", "send", os.path.join(work, "missing.ini")], 3, None, []),
    (["--port-id", "4711", "read"], 1, ["port_id"], []),
]


def run(args):
    command = [tarvo_cli, "--demo", "--json", "--no-record", "--progress", "json"] + args
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


failures = []
with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
    results = list(pool.map(run, [r[0] for r in RUNS]))

for (args, status, members, events), (code, out, err) in zip(RUNS, results):
    name = " ".join(args)
    if code != status:
        failures.append(f"{name}: exit status {code}, expected {status}\n{err}")
    try:
        doc = json.loads(out)
    except json.JSONDecodeError as e:
        failures.append(f"{name}: no JSON document ({e}): {out!r}")
        continue
    for error in document.iter_errors(doc):
        failures.append(f"{name}: {error.json_path}: {error.message}")
    if members is None:
        if doc.get("adapters") != [] or not doc.get("error"):
            failures.append(f"{name}: a refused run has no adapters and says why")
    else:
        for adapter in doc.get("adapters", []):
            missing = [m for m in members if m not in adapter]
            if missing:
                failures.append(f"{name}: the adapter object lacks {missing}")
    seen = set()
    for line in err.splitlines():
        if not line.startswith("{"):
            continue
        event = json.loads(line)
        seen.add(event.get("event"))
        for error in progress.iter_errors(event):
            failures.append(f"{name}: progress {line}: {error.message}")
    if not set(events) <= seen:
        failures.append(f"{name}: progress events {sorted(set(events) - seen)} not shown (seen {sorted(seen)})")

for f in failures:
    print("FAIL:", f)
print(f"{len(RUNS)} runs checked, {len(failures)} failures")
sys.exit(1 if failures else 0)
