#!/usr/bin/env python3
"""The query export: "_KOLT_GetValue@12" at ordinal 508 in the i386 kolteng,
absent from the x86-64 one. Usage: check_getvalue_export.py objdump dll present|absent"""
import re, subprocess, sys

def main():
    objdump, binary, want = sys.argv[1], sys.argv[2], sys.argv[3]
    text = subprocess.run([objdump, "-p", binary], capture_output=True, text=True, check=True).stdout
    base = re.search(r"Ordinal Base\s+(\d+)", text)
    first = int(base.group(1)) if base else 0
    table = text.split("[Ordinal/Name Pointer] Table")[-1].split("\n\n")[0]
    found = {n: first + int(i) for i, n in re.findall(r"\[\s*(\d+)\]\s+(\S+)", table)}
    query = [n for n in found if "GetValue" in n]
    if want == "present":
        ok = found.get("_KOLT_GetValue@12") == 508 and query == ["_KOLT_GetValue@12"]
    else:
        ok = not query
    print(f"{binary}: {query} -> {'ok' if ok else 'WRONG'} (want {want})")
    return 0 if ok else 1

if __name__ == "__main__":
    sys.exit(main())
