#!/usr/bin/env python3
"""Checks that a cross-built binary imports only the system's own DLLs
(no libgcc, libstdc++ or winpthread DLL beside it), and optionally that it
exports the given names."""
import re, subprocess, sys

SYSTEM = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
    "ole32.dll", "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "winspool.drv", "version.dll",
    "winmm.dll", "rpcrt4.dll", "msvcrt.dll", "ntdll.dll", "ws2_32.dll", "hhctrl.ocx",
    "msimg32.dll", "uxtheme.dll", "userenv.dll", "imm32.dll", "crypt32.dll", "bcrypt.dll",
}

def main():
    if len(sys.argv) < 3:
        print("usage: check_imports.py <objdump> <binary> [export ...]")
        return 2
    objdump, binary, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
    text = subprocess.run([objdump, "-p", binary], capture_output=True, text=True, check=True).stdout
    dlls = [m.lower() for m in re.findall(r"DLL Name: (\S+)", text)]
    foreign = [d for d in dlls if d not in SYSTEM and not d.startswith("api-ms-win-")]
    ok = True
    if foreign:
        print(f"{binary}: imports non-system DLLs: {foreign}")
        ok = False
    names = set(re.findall(r"^\s*\[\s*\d+\]\s+\+?\s*(?:base\[\s*\d+\]\s+)?(?:0x[0-9a-f]+\s+)?(\S+)", text, re.M))
    exported = set(re.findall(r"\]\s+(\S+)\s*$", text.split("[Ordinal/Name Pointer] Table")[-1], re.M)) \
        if "[Ordinal/Name Pointer] Table" in text else set()
    for w in wanted:
        if w not in exported:
            print(f"{binary}: missing export {w}")
            ok = False
    print(f"{binary}: imports {sorted(set(dlls))}")
    return 0 if ok else 1

if __name__ == "__main__":
    sys.exit(main())
