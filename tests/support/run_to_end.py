#!/usr/bin/env python3
"""Runs one GoogleTest program under Wine and passes only on its own record
of a finished run.

    run_to_end.py WINERUN PROGRAM [ARG...]

An exit status alone proves nothing here: a Wine process whose wineserver
goes away under it, or that is ended from outside, exits with status 0. So
the program is asked for its XML report (--gtest_output), which GoogleTest
writes only after the last test has run, and the test passes only when the
program exited 0 and that report is there, lists the cases that ran and
counts no failure.

The report goes to <build>/test-reports/<program>.<pid>.xml; a run that
passes removes it, one that fails leaves it for a look.
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET


def wine_path(unix_path):
    # Wine maps Z: to the Unix root.
    return "Z:" + unix_path.replace("/", "\\")


def fail(name, why):
    print(f"run_to_end: {name}: FAILED: {why}", flush=True)
    return 1


def main(argv):
    if len(argv) < 3:
        print("usage: run_to_end.py WINERUN PROGRAM [ARG...]", file=sys.stderr)
        return 2
    winerun, program, args = argv[1], argv[2], argv[3:]
    name = os.path.splitext(os.path.basename(program))[0]
    reports = os.path.join(os.environ["QV_BUILD_DIR"], "test-reports")
    os.makedirs(reports, exist_ok=True)
    report = os.path.join(reports, f"{name}.{os.getpid()}.xml")
    if os.path.exists(report):
        os.remove(report)

    status = subprocess.call([winerun, program, *args, "--gtest_output=xml:" + wine_path(report)])
    if status < 0:
        return fail(name, f"ended by signal {-status}")
    if status != 0:
        return fail(name, f"exit status {status}")
    if not os.path.exists(report):
        return fail(name, "exit status 0 but no end-of-run report: the program was stopped, "
                          "killed or lost its Wine server before its last test ended")
    try:
        root = ET.parse(report).getroot()
    except ET.ParseError as e:
        return fail(name, f"its end-of-run report is unreadable ({e})")
    if root.tag != "testsuites":
        return fail(name, "its end-of-run report is not a GoogleTest report")
    failures, errors = int(root.get("failures", "0")), int(root.get("errors", "0"))
    if failures or errors:
        return fail(name, f"exit status 0 but its report counts {failures} failures and {errors} errors")
    # The report lists only the cases that the filter chose.
    cases = root.findall("./testsuite/testcase")
    if not cases:
        return fail(name, "no test case ran: its filter matches none")
    ran = sum(1 for c in cases if c.get("result", "completed") == "completed")
    skipped = sum(1 for c in cases if c.get("result") == "skipped")
    os.remove(report)
    print(f"run_to_end: {name}: ran to its end: {ran} cases passed, {skipped} skipped", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
