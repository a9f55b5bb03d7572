#!/usr/bin/env python3
"""Writes the engine's model tables from the descriptions in models.py.

usage: gen_kolttab.py <out-dir>
  <out-dir>/<id>.bin       one file per table of kolttab (ids 256, 257, 112-115, 208)
  <out-dir>/tiny/<id>.bin  the tiny test model (ids 256, 257, 1)
  <out-dir>/kolttab.rc     the resource script of kolttab (type 4000, id = table id)
All values little-endian, unaligned, in the layout the engine's loader reads.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import models  # noqa: E402

RESOURCE_TYPE = 4000


class Out:
    def __init__(self):
        self.b = bytearray()

    def i8(self, v): self.b += struct.pack("<b", v)
    def u8(self, v): self.b += struct.pack("<B", v)
    def i16(self, v): self.b += struct.pack("<h", v)
    def u16(self, v): self.b += struct.pack("<H", v)
    def i32(self, v): self.b += struct.pack("<i", v)
    def u32(self, v): self.b += struct.pack("<I", v)
    def bytes_(self, vs): self.b += bytes(vs)
    def i16s(self, vs):
        for v in vs: self.i16(v)
    def u16s(self, vs):
        for v in vs: self.u16(v)


def header(o):
    o.i16(1); o.i16(0); o.b += models.MODEL_CODE; o.i16(1); o.i16(6)


def head_table(h):
    o = Out(); header(o)
    o.i16(h["base_resolution"]); o.i32(h["bottom_offset"]); o.i16(len(h["row_positions"]))
    o.i16(h["head_value_24"]); o.i16(h["head_value_26"]); o.i16(h["offset_a"]); o.i16(h["offset_b"])
    o.u8(0)
    extra1, extra2 = h["extra_words"]
    assert len(extra1) == len(extra2)
    o.i16(len(extra1)); o.i16(2 * len(h["dot_masks"])); o.i16(len(h["dot_mask_order"]))
    o.i16(len(h["dot_mask_row_shifts"])); o.u16(len(h["selectors"])); o.u32(h["color_table_id"])
    assert len(o.b) == 47
    o.i16s(h["row_positions"]); o.i16s(extra1); o.i16s(extra2)
    if h["dot_masks"] and h["dot_mask_order"] and h["dot_mask_row_shifts"]:
        for m in h["dot_masks"]:
            o.u32(m >> 32); o.u32(m & 0xFFFFFFFF)   # first word high
        o.bytes_(h["dot_mask_order"]); o.bytes_(h["dot_mask_row_shifts"])
    for key, table_id in h["selectors"]:
        o.u8(key); o.u32(table_id)
    return bytes(o.b)


def color_table(c):
    o = Out(); header(o)
    o.i16(len(c["ids"])); o.bytes_(c["ids"]); o.bytes_(c["codes"])
    return bytes(o.b)


def pass_table(o, t):
    n = len(t["feeds"])
    assert len(t["ranges"]) == n
    o.i16(t["type"]); o.i32(t["first_y"]); o.i32(t["last_y"])
    o.i16(n); o.i16(len(t["selectors"])); o.i16(len(t["sub_passes"])); o.i16s([0, 0, 0])
    o.i16s(t["feeds"])
    for first, end in t["ranges"]:
        o.i16(first); o.i16(end)
    o.i16s(t["selectors"]); o.i16s(t["sub_passes"])


def group(g):
    o = Out()
    end, bottom = g["align"]["end"], g["align"]["bottom"]
    o.i16(g["pitch"]); o.u16(g["y_offset"]); o.i32(len(g["tables"])); o.i16(len(g["row_offsets"]))
    o.u8(g["end_gap"]); o.u8(g["query"]); o.i16(g["query_options"]); o.i16(len(end)); o.i16(len(bottom))
    for t in g["tables"]:
        pass_table(o, t)
    o.i16s(g["row_offsets"])
    for col in range(4):
        o.i16s([e[col] for e in end])
    for col in range(3):
        o.i16s([e[col] for e in bottom])
    return bytes(o.b)


def mode_table(m, head):
    o = Out(); header(o)
    o.i16(m["hres"]); o.i16(m["vres"]); o.u8(m["bits"]); o.u8(m["bits_high"]); o.i16(m["pass_period"])
    for v in m["top_skip"]: o.i32(v)
    for v in m["bottom_skip"]: o.i32(v)
    for v in m["variants"]:
        o.u8(v["blank_skip"]); o.u8(v["plane_mask"]); o.u8(v["kept"]); o.u8(v["bottom_phase"])
        o.u8(v["feed_start"]); o.u8(1 if m["row_bytes"] else 0); o.i32(v["ring"]); o.i32(v["bottom_distance"])
    assert len(o.b) == 134
    o.i32(m["blank_skip_start"]); o.i32(m["blank_skip_reach"]); o.i32(m["mode_value_142"]); o.i32(m["gap_length"])
    excl = (m["exclusion"] + [-1] * 16)[:16]
    o.i16s(excl)
    o.i32(m["mode_value_182"]); o.u8(m["head_adjust"]); o.u8(m["pairing"])
    for a, b in m["color_pairs"]:
        o.u8(a); o.u8(b)
    mask1, mask2 = m["mask1"], m["mask2"]
    o.u8(1 if mask1 else 0); o.i16(len(mask1 or [])); o.u8(1 if mask2 else 0); o.i16(len(mask2 or []))
    o.i16(m["interleave_width"]); o.i32(2 * len(m["converter"])); o.i16(m["dot_state"])
    o.i16(len(m["split_masks"]))
    inter = m["interleave"]
    o.u8(1 if inter else 0); o.i16(m["interleave_scale"])
    o.i16(len(inter[0]) if inter else m["interleave_cycles"])
    o.u8(m["dot_size"]); o.u8(m["method"]); o.i8(m["threshold"])
    cf = m["color_function"]
    o.i16(len(cf)); o.bytes_((cf + [0] * 255)[:255])
    assert len(o.b) == 477
    o.i16(m["unit_base"]); o.i16(m["unit_hres"]); o.i16(m["unit_vres"])
    subst = m["substitution"]
    o.u8(1 if subst else 0); o.i16(len(m["colors"]))
    for kinds in m["plan_kinds"]:
        o.i16s(kinds)
    o.i16(len(m["groups"]))
    for v in m["head_start"]: o.i32(v)
    assert len(o.b) == 548
    if m["row_bytes"]:
        assert len(m["row_bytes"]) == len(head["row_positions"])
        o.bytes_(m["row_bytes"])
    if mask1: o.i16s(mask1)
    if mask2: o.i16s(mask2)
    o.u16s(m["converter"])
    o.u16s(m["split_masks"])
    if inter:
        cycles, order = inter
        assert len(order) == m["interleave_width"] * len(cycles)
        o.i16s(cycles); o.i16s(order)
    if subst:
        frm, to = subst
        o.i16(len(frm)); o.bytes_(frm); o.bytes_(to)
    o.bytes_(m["colors"]); o.i16s(m["color_row_offsets"])
    blobs = [group(g) for g in m["groups"]]
    for b in blobs: o.i32(len(b))
    for b in blobs: o.b += b
    return bytes(o.b)


def model_set(head, color, modes):
    tables = {256: head_table(head), head["color_table_id"]: color_table(color)}
    for m in modes:
        tables[m["id"]] = mode_table(m, head)
    return tables


def write(directory, tables):
    os.makedirs(directory, exist_ok=True)
    for table_id, data in tables.items():
        path = os.path.join(directory, f"{table_id}.bin")
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old != data:
            with open(path, "wb") as f:
                f.write(data)


def main():
    out = sys.argv[1]
    shipped = model_set(models.HEAD, models.COLOR, models.MODES)
    write(out, shipped)
    write(os.path.join(out, "tiny"), model_set(models.TINY_HEAD, models.TINY_COLOR, [models.TINY_MODE]))
    rc = "".join(f'{i} {RESOURCE_TYPE} "{out}/{i}.bin"\n' for i in sorted(shipped))
    path = os.path.join(out, "kolttab.rc")
    if not os.path.exists(path) or open(path).read() != rc:
        with open(path, "w") as f:
            f.write(rc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
