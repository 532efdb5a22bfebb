#!/usr/bin/python3
"""Runs a command with its standard input and output in files and prints its
exit status and its peak memory (KB).

    peak_memory.py INPUT OUTPUT COMMAND [ARGUMENT...]

A process started straight from a large one is counted with the memory of
its parent at the moment it started; started from this small one, its own
peak shows.
"""
import resource
import subprocess
import sys

with open(sys.argv[1], "rb") as given, open(sys.argv[2], "wb") as written:
    status = subprocess.call(sys.argv[3:], stdin=given, stdout=written)
print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
