#!/usr/bin/env python3
"""Checks kolteng's export directory: its name "uKOLT_API.dll" and the seven
entry points at ordinals 501-507 under their plain names."""
import re, subprocess, sys

WANTED = {501: "KOLT_StartJob", 502: "KOLT_EndJob", 503: "KOLT_StartPage", 504: "KOLT_EndPage",
          505: "KOLT_DrawData", 506: "KOLT_GetMemorySize", 507: "KOLT_AbortJob"}

def main():
    objdump, binary = sys.argv[1], sys.argv[2]
    text = subprocess.run([objdump, "-p", binary], capture_output=True, text=True, check=True).stdout
    ok = True
    m = re.search(r"^Name\s+\S+\s+(\S+)", text, re.M)
    if not m or m.group(1) != "uKOLT_API.dll":
        print(f"export directory name: {m.group(1) if m else None}")
        ok = False
    base = re.search(r"Ordinal Base\s+(\d+)", text)
    first = int(base.group(1)) if base else 0
    # The name table lists each name with its index into the address table.
    table = text.split("[Ordinal/Name Pointer] Table")[-1].split("\n\n")[0]
    found = {first + int(i): n for i, n in re.findall(r"\[\s*(\d+)\]\s+(\S+)", table)}
    for ordinal, name in WANTED.items():
        if found.get(ordinal) != name:
            print(f"ordinal {ordinal}: {found.get(ordinal)} (want {name})")
            ok = False
    print(f"{binary}: base {base.group(1) if base else '?'}, exports {found}")
    return 0 if ok else 1

if __name__ == "__main__":
    sys.exit(main())
