#!/usr/bin/env python3
"""Checks that each program holds a font face exactly once: counts the face's first 4 KiB in the program file.
   count_face_copies.py <face file> <program> ..."""
import sys

face = open(sys.argv[1], "rb").read()[:4096]
failed = False
for program in sys.argv[2:]:
    copies = open(program, "rb").read().count(face)
    print(f"{program}: {copies} copies of {sys.argv[1]}")
    failed |= copies != 1
sys.exit(1 if failed else 0)
