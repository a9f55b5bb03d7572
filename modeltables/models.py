"""Readable descriptions of the engine's model tables.

kolttab holds one resource of type 4000 per table (resource id = table id):
the head table 256, the colour table 257 and the mode tables 112-118 (1440 x 720
dpi), 208-211 (2880 x 720 dpi) and 100 (720 x 720 dpi, paired planes). TINY is
a separate, minimal model used by the engine's golden tests; it is not part of
kolttab.

Pass design. A pass of a head with N nozzles at pitch p (lines) prints lines
y + i*p. With one feed F per pass, F prime to p, every line far enough from the
page edges is reached by exactly N / F passes; the modes want g passes per line
(g = the gather ratio: each pass prints every g-th dot column), so N = g*F. The
selector list gives the g passes that meet on a line g different column phases:
passes that meet differ by a multiple of p = 6, so the list repeats each
selector twice (1440 dpi, period 4) or holds four pairs (2880 dpi, period 8).
The pass span (N - 1)*p + 1 stays below the ring length of 542 lines.
"""

MODEL_CODE = b"K7QM20X\0"

# ---------------------------------------------------------------- head table
def _dot_mask(i):
    """64-bit mask of 32 two-bit dots: dot d kept (0b11) or dropped (0b00)."""
    v = 0
    for d in range(32):
        keep = ((d * 7 + i * 3) % 31) < 16
        v = (v << 2) | (3 if keep else 0)
    return v

_ORDER_HEAD = [26, 25, 12, 3, 14]

HEAD = dict(
    base_resolution=720,
    bottom_offset=0,
    row_positions=[400, 320, 80, 0],   # R = 4 nozzle rows
    head_value_24=90,
    head_value_26=0,
    offset_a=618,
    offset_b=4,
    extra_words=([], []),              # E = 0
    dot_masks=[_dot_mask(i) for i in range(31)],          # W = 62 words
    dot_mask_order=_ORDER_HEAD + [v for v in range(1, 32) if v not in _ORDER_HEAD],  # M = 31
    dot_mask_row_shifts=[22, 11, 0],   # H = 3
    color_table_id=257,
    selectors=[(0x70, 112), (0x71, 113), (0x72, 114), (0x73, 115), (0xD0, 208), (0x74, 116), (0xD1, 209),
               (0x75, 117), (0xD2, 210), (0x76, 118), (0xD3, 211), (0x64, 100)],
)

COLOR = dict(ids=[1, 2, 3, 0], codes=[2, 1, 4, 0])

# ---------------------------------------------------------------- pass tables
def pass_table(type_, first_y, last_y, feeds, ranges, selectors, sub_passes):
    return dict(type=type_, first_y=first_y, last_y=last_y, feeds=feeds, ranges=ranges,
                selectors=selectors, sub_passes=sub_passes)

def _groups(feed, nozzles, selectors, end_periods=None, query=0):
    """The four phase groups of a mode: page (top, body, end, continuation),
    edge (the same with the edge-band tables of types 3 and 4), restart (for a
    re-plan below a blank area) and bottom (for the bottom phase).

    All four share one geometry, because a re-plan keeps the number of the
    current pass: pass n must stand on the same line in every group. The
    passes start one head span above the page (y offset (N - 1) x 6), so
    that every line from the first on meets its g passes; the body stops one
    head span above the page end, where the end passes take over the
    continued cycle (the continuation table is the body's cycle carried on to
    the page end) and run to the last line (last y 0); passes that print
    nothing on the page are dropped by the layout. In this weave no line meets
    two passes of one column phase, so the edge bands (types 3 and 4) hold no
    nozzles: a band there would print half a line that no other pass completes."""
    span = nozzles * 6
    full = [[0, nozzles]]
    subs = [0, 1]
    y_offset = (nozzles - 1) * 6
    body_first = 3 * feed
    # The body stops two feeds short of a head span above the page end, so that
    # the bottom placement finds its pass inside the body.
    body_end = -(span - 2 * feed)
    end_first = body_end + feed
    # Tables after the top's three passes count their passes from the body's
    # first: their selector lists start three passes on.
    later = selectors[3 % len(selectors):] + selectors[:3 % len(selectors)]
    # End alignment: where the page end falls in the body's feed. One period
    # of a whole feed, or the feed cut into several periods whose shifts undo
    # their start (flag 0): every period keeps the end passes on the
    # continued body cycle, as a head with one feed must.
    if end_periods:
        assert sum(end_periods) == feed
        starts = [sum(end_periods[:i]) for i in range(len(end_periods))]
        align = dict(end=[(period, 0, -start, 0) for period, start in zip(end_periods, starts)], bottom=[])
    else:
        align = dict(end=[(feed, 0, 0, 0)], bottom=[])

    def tables(edge_bands=False):
        t = [pass_table(0, 0, 2 * feed, [feed], full, selectors, subs),
             pass_table(1, body_first, body_end, [feed], full, later, subs)]
        if edge_bands:
            t += [pass_table(3, body_first, body_end, [feed], [[0, 0]], later, subs),
                  pass_table(4, body_first, body_end, [feed], [[nozzles, nozzles]], later, subs)]
        return t + [pass_table(2, end_first, 0, [feed], full, later, subs),
                    pass_table(5, body_first, 0, [feed], full, later, subs)]

    def group(edge_bands=False):
        return dict(pitch=6, y_offset=y_offset, end_gap=1, query=query, query_options=0, row_offsets=[0],
                    align=align, tables=tables(edge_bands))
    return [group(), group(edge_bands=True), group(), group()]

# ---------------------------------------------------------------- converter
def converter_table(gather, banks, bits=2):
    """banks x gather sub-tables of 256 entries: bank b keeps the dots of
    column phase b of a gather-byte group and packs them, in column order,
    into the entry's high byte. Bank b prints at position x + b (the band's
    selector - 1), and a page's dot shift moves bank b's columns to bank
    b + shift: both hold only when bank b carries column phase b."""
    dots_per_byte = 8 // bits
    out = []
    for b in range(banks):
        phase = b % gather
        for s in range(gather):
            for v in range(256):
                packed = 0
                for i in range(dots_per_byte):
                    col = s * dots_per_byte + i
                    if col % gather != phase:
                        continue
                    o = col // gather
                    dot = (v >> (8 - bits * (i + 1))) & ((1 << bits) - 1)
                    packed |= dot << (8 - bits * (o + 1))
                out.append(packed << 8)
    return out

# ---------------------------------------------------------------- modes
# Variants: 0 plain, 1 blank skip, 2 top/bottom skips with feed start and
# bottom phase, 3 continuous page, 4 plane mask (edge bands).
def _variants(ring=542, bottom_distance=0):
    return [
        dict(blank_skip=0, plane_mask=0, kept=0, bottom_phase=0, feed_start=0, ring=ring, bottom_distance=0),
        dict(blank_skip=1, plane_mask=0, kept=0, bottom_phase=0, feed_start=0, ring=ring, bottom_distance=0),
        dict(blank_skip=0, plane_mask=0, kept=0, bottom_phase=1, feed_start=1, ring=ring,
             bottom_distance=bottom_distance),
        dict(blank_skip=0, plane_mask=0, kept=0, bottom_phase=0, feed_start=0, ring=ring, bottom_distance=0),
        dict(blank_skip=0, plane_mask=1, kept=0, bottom_phase=0, feed_start=0, ring=ring, bottom_distance=0),
    ]

_PLAN_KINDS = [[0, -1, -1, -1], [0, -1, 2, -1], [0, -1, 2, 3], [0, -1, 2, -1], [0, 1, 2, -1]]

def _mode(table_id, hres, top56, mask1=None, query_options=0, features=None):
    """features (the further modes): gap (edge-search gap length), reach
    (blank-skip search below the pass), end_periods, query, bottom_distance."""
    f = features or {}
    gather = hres // 720
    feed, nozzles = (43, 86) if gather == 2 else (19, 76)
    selectors = [1, 1, 2, 2] if gather == 2 else [1, 1, 2, 2, 3, 3, 4, 4]
    groups = _groups(feed, nozzles, selectors, f.get("end_periods"), f.get("query", 0))
    for g in groups:
        g["query_options"] = query_options
    return dict(
        id=table_id, hres=hres, vres=720, bits=2, bits_high=0,
        pass_period=12 if gather == 2 else 24,
        top_skip=[0, 0, 56 if top56 else 0, 0, 0],
        bottom_skip=[0, 0, 94 if top56 else 0, 0, 0],
        variants=_variants(bottom_distance=f.get("bottom_distance", 0)),
        blank_skip_start=0, blank_skip_reach=f.get("reach", 0), mode_value_142=0, gap_length=f.get("gap", 0),
        exclusion=[0, -1],
        mode_value_182=-1,
        head_adjust=1, pairing=0, color_pairs=[(0, 0)] * 4,
        mask1=mask1 or [], mask2=None,
        interleave_width=gather,
        converter=converter_table(gather, gather),
        dot_state=1, split_masks=[0x33],
        interleave=([2, 2], [0, 2, 4, 6, 1, 3, 5, 7]) if gather == 4 else None,
        interleave_scale=5760,
        interleave_cycles=2,
        dot_size=17, method=table_id, threshold=-3,
        color_function=[],
        unit_base=14400, unit_hres=720, unit_vres=120,
        substitution=None,
        colors=[1, 2, 0, 4], color_row_offsets=[0, 0, 2, 4],
        plan_kinds=_PLAN_KINDS,
        head_start=[-618, -618, -506, 0, 0],
        row_bytes=None,
        groups=groups,
    )

_MASK1_112 = [2, 5, 8, 11, 14, 16, 19, 22, 25, 28, 30]

MODES = [
    _mode(112, 1440, True, mask1=_MASK1_112),
    _mode(113, 1440, True),
    _mode(114, 1440, False),
    _mode(115, 1440, True, query_options=-1),
    _mode(208, 2880, True),
    # The further modes: the same heads and weaves with more of the
    # sequencer's paths switched on. The end alignment walks several periods
    # (each one's shift undoing its start, so the end passes stay on the
    # continued body cycle); the groups answer the query export; variant 2's
    # bottom plan ends 250 lines above the page end instead of where the end
    # group puts it. Blank skip (reach 0) and the edge search (gap 0) stay off:
    # a re-plan lays its group out from the new line with the passes one head
    # span above it, which in this weave prints again lines the plan before
    # already printed, unless the blank stretch is longer than a head span and
    # a gap.
    _mode(116, 1440, True, features=dict(end_periods=[20, 23], query=1,
                                         bottom_distance=-250)),
    _mode(209, 2880, True, features=dict(end_periods=[6, 6, 7], query=1,
                                         bottom_distance=-250)),
]

# ---------------------------------------------------------------- restart modes
# Modes whose plans start and end at any line, so that a page may re-plan
# below a blank stretch (blank skip, variant 1) and switch plans at the edges
# of colour-free gaps (edge search, variant 4).
#
# One group, one table: the body cycle itself, from one head span above the
# stretch's first line (first y 0 with the y offset (N - 1) x 6) to the
# stretch's last line (last y 0). Every line of a stretch then meets its g
# passes, however long the stretch: the engine leaves out the rows above the
# stretch's first line (the plan before finished them) and at or below its
# end. With no top, end or continuation table nothing depends on where a
# stretch starts or ends, and a plan that ends at a gap keeps the lines and
# numbers of its passes (a switch keeps the current pass number).
#
# The engine re-plans only where the passes already written reach no line of
# the new stretch, so the blank search and the gap search must look further
# than a head span below the current pass: the blank-skip reach and the gap
# length are a head span plus one feed (plus a margin for the head offsets),
# the search runs at every pass (pass period 1), and the variants that search
# keep a ring long enough to hold every line searched.
def _restart_mode(table_id, hres, bottom_distance=-250):
    m = _mode(table_id, hres, True)
    gather = hres // 720
    feed, nozzles = (43, 86) if gather == 2 else (19, 76)
    selectors = [1, 1, 2, 2] if gather == 2 else [1, 1, 2, 2, 3, 3, 4, 4]
    margin = 16
    reach = nozzles * 6 + feed + margin
    gap = nozzles * 6 + feed + margin
    group = dict(pitch=6, y_offset=(nozzles - 1) * 6, end_gap=0, query=1, query_options=0, row_offsets=[0],
                 align=dict(end=[], bottom=[]),
                 tables=[pass_table(1, 0, 0, [feed], [[0, nozzles]], selectors, [0, 1])])
    variants = _variants(bottom_distance=bottom_distance)
    variants[1]["ring"] = reach + 2 * margin
    variants[4]["ring"] = 2 * gap + 2 * margin
    m.update(pass_period=1, variants=variants, blank_skip_reach=reach, gap_length=gap, groups=[group],
             plan_kinds=[[0, -1, -1, -1], [0, -1, 0, -1], [0, -1, 0, 0], [0, -1, 0, -1], [0, 0, 0, -1]])
    return m

MODES += [_restart_mode(117, 1440), _restart_mode(210, 2880)]

# ---------------------------------------------------------------- bottom-phase modes
# Modes whose pages end with a bottom phase (type 6) instead of end passes.
#
# The body runs from one head span above the page (first y 0, y offset
# (N - 1) x 6) down to `stop` lines above the page end; the bottom passes
# carry its cycle on to the last line (last y 0). The last body pass and the
# first bottom pass stand on the same line and share all their rows: each
# prints one dot phase of them (the body's pass with sub-pass 1 the dots of
# split A, the bottom's with sub-pass 0 those of split B). A combined table
# standing on the bottom passes moves the first bottom pass's shared rows to
# a combined state of the other split: type 8 (state 7, split B) at 1440 dpi,
# where the body's last pass has sub-pass 1, and type 7 (state 6, split A) at
# 2880 dpi, where the body's sub-pass list is turned round so that its last
# pass has sub-pass 0. The combined tables' other passes have the bottom
# passes' own dot phases, so they combine with nothing.
#
# Bottom alignment: where the page end falls in m feeds (m the selector
# list's length, so that the bottom passes keep the body's column banks) picks
# one of three periods; each period's shift undoes its start, so the first
# bottom pass always stands on the body's cycle. The periods before the last
# are shorter together than one feed, so the body's last line (which the
# alignment moves by the period's start) keeps exactly one body pass on the
# first bottom pass's line.
#
# Two groups: the body stops 300 lines above the page end in variants 0, 1, 3
# and 4 (so a continuous page's shared pair of passes starts less than a ring
# above the page end: it comes due only after the page has grown), and 560
# lines above it in variant 2, whose bottom plan (250 lines above the page
# end) takes over only below the current pass, so that both plans have
# written their shared pair of passes by then (the current pass is less than
# a ring above the page end).
def _bottom_mode(table_id, hres, periods):
    m = _mode(table_id, hres, True)
    gather = hres // 720
    feed, nozzles = (43, 86) if gather == 2 else (19, 76)
    selectors = [1, 1, 2, 2] if gather == 2 else [1, 1, 2, 2, 3, 3, 4, 4]
    assert sum(periods) == feed * len(selectors) and sum(periods[:-1]) < feed
    starts = [sum(periods[:i]) for i in range(len(periods))]
    align = dict(end=[], bottom=[(period, -start, 0) for period, start in zip(periods, starts)])
    full = [[0, nozzles]]
    body_subs, combined = ([0, 1], 8) if gather == 2 else ([1, 0], 7)

    def group(stop):
        return dict(pitch=6, y_offset=(nozzles - 1) * 6, end_gap=0, query=1, query_options=0, row_offsets=[0],
                    align=align,
                    tables=[pass_table(1, 0, -stop, [feed], full, selectors, body_subs),
                            pass_table(6, -stop, 0, [feed], full, selectors, [0, 1]),
                            pass_table(combined, -stop, 0, [feed], full, selectors, [0, 1])])
    variants = _variants(bottom_distance=-250)
    m.update(variants=variants, groups=[group(300), group(560)],
             plan_kinds=[[0, -1, -1, -1], [0, -1, 0, -1], [1, -1, -1, 1], [0, -1, 0, -1], [0, 0, -1, -1]])
    return m

MODES += [_bottom_mode(118, 1440, [20, 20, 132]), _bottom_mode(211, 2880, [6, 6, 140])]

# ---------------------------------------------------------------- paired mode
# 720 x 720 dpi with paired planes: the 1440 dpi head prints each of its four
# colours with two inks, the even nozzles with the pair's first code and the
# odd nozzles with its second (the colour 0 pair carries its first half on the
# other pairs' rows). Gather 1: one pass per line, so 85 of the head's 86
# nozzles with a feed of 85 lines (prime to the pitch of 6) reach every line
# once. One body table runs from a head span above the page to its last line,
# as in the restart modes, for every plan kind.
def _paired_mode(table_id):
    m = _mode(table_id, 720, True)
    nozzles = feed = 85
    group = dict(pitch=6, y_offset=(nozzles - 1) * 6, end_gap=0, query=1, query_options=0, row_offsets=[0],
                 align=dict(end=[], bottom=[]),
                 tables=[pass_table(1, 0, 0, [feed], [[0, nozzles]], [1], [0, 1])])
    m.update(pass_period=6, pairing=1,
             color_pairs=[(0x11, 0x12), (0x21, 0x22), (0x00, 0x31), (0x41, 0x42)],
             interleave_width=1, converter=converter_table(1, 1), interleave=None,
             variants=_variants(bottom_distance=-250), groups=[group],
             plan_kinds=[[0, -1, -1, -1], [0, -1, 0, -1], [0, -1, 0, 0], [0, -1, 0, -1], [0, 0, 0, -1]])
    return m

MODES += [_paired_mode(100)]

# ---------------------------------------------------------------- tiny model
# One row of three nozzles at pitch 2 with feed 3 (each line printed once; the
# passes start one feed above the page so that line 1 is reached too),
# one dot per bit, no gather; an eight-line ring. Key 0x01 -> mode table 1.
TINY_HEAD = dict(
    base_resolution=720, bottom_offset=0, row_positions=[0], head_value_24=3, head_value_26=0,
    offset_a=0, offset_b=0, extra_words=([], []), dot_masks=[], dot_mask_order=[], dot_mask_row_shifts=[],
    color_table_id=257, selectors=[(0x01, 1)],
)
TINY_COLOR = dict(ids=[0], codes=[0])
TINY_MODE = dict(
    id=1, hres=720, vres=720, bits=1, bits_high=0, pass_period=1,
    top_skip=[0] * 5, bottom_skip=[0] * 5,
    variants=[dict(blank_skip=0, plane_mask=0, kept=0, bottom_phase=0, feed_start=0, ring=8,
                   bottom_distance=0)] * 5,
    blank_skip_start=0, blank_skip_reach=0, mode_value_142=0, gap_length=0, exclusion=[-1],
    mode_value_182=-1, head_adjust=0, pairing=0, color_pairs=[(0, 0)] * 4, mask1=None, mask2=None,
    interleave_width=1, converter=[v << 8 for v in range(256)], dot_state=1, split_masks=[0x0F],
    interleave=None, interleave_scale=0, interleave_cycles=0, dot_size=1, method=1, threshold=0,
    color_function=[], unit_base=720, unit_hres=720, unit_vres=720, substitution=None,
    colors=[0], color_row_offsets=[0], plan_kinds=[[0, -1, -1, -1]] * 5, head_start=[0] * 5,
    row_bytes=None,
    groups=[dict(pitch=2, y_offset=3, end_gap=0, query=0, query_options=0, row_offsets=[],
                 align=dict(end=[], bottom=[]),
                 tables=[pass_table(1, 0, 0, [3], [[0, 3]], [1], [0])])],
)
