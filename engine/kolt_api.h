/* Public interface of the raster engine kolteng (kolteng64.dll / kolteng32.dll,
 * export directory name "uKOLT_API.dll").
 *
 * The engine keeps no global state and starts no threads: every byte of memory,
 * output and model table passes through the caller's callback table. One job is
 * driven by one thread at a time.
 *
 * Records use natural alignment; the i386 build uses stdcall for the exports and
 * for every callback. The sizes below are fixed by static_assert for both builds
 * because the driver that calls us is built separately. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KOLT_CALL __attribute__((stdcall))
#else
#define KOLT_CALL
#endif

#ifdef __cplusplus
#define KOLT_NOEXCEPT noexcept
extern "C" {
#else
#define KOLT_NOEXCEPT
#endif

/* Result codes (0 = success). Grouped by component. */
enum {
    KOLT_OK = 0,
    /* argument checks */
    KOLT_E_STARTPAGE_JOB = 1,      /* StartPage: job handle null */
    KOLT_E_ENDPAGE_JOB = 2,        /* EndPage: job handle null */
    KOLT_E_DRAW_JOB = 3,           /* DrawData: job handle null */
    KOLT_E_CALLBACKS = 4,          /* StartJob: callback table null */
    KOLT_E_CALLBACK_SLOT = 6,      /* StartJob: a required callback slot is null */
    KOLT_E_ARG_NULL = 7,           /* StartJob: mode, page, adjust or resolution null */
    KOLT_E_RANGE = 9,              /* StartJob: variant, page size, plane count, head adjustment
                                      out of range, or a page shorter than its skips */
    KOLT_E_PLANE_ADJUST = 10,      /* StartJob: a plane adjustment outside -16..16 */
    KOLT_E_PAGE_ARGS = 11,         /* StartPage: negative x or null colour ids */
    KOLT_E_COLOR_ID = 12,          /* StartPage: colour id not in the colour table */
    KOLT_E_DRAW_NULL = 13,         /* DrawData: record null */
    KOLT_E_DRAW_RECORD = 14,       /* DrawData: null lines or line entry, count not 1..2,
                                      y going back, or page already complete */
    KOLT_E_COLOR_ORDER = 15,       /* StartPage: colour order cannot be met by the planes */
    KOLT_E_MEMSIZE_OUT = 21,       /* GetMemorySize: output pointer null */
    KOLT_E_VALUE_ARGS = 22,        /* GetValue: job or out null, bad selector */
    /* job allocation (also: a size that does not fit the 32-bit Alloc) */
    KOLT_E_ALLOC_JOB = 31,
    KOLT_E_ALLOC_ROW = 32,
    KOLT_E_ALLOC_WORK = 33,
    KOLT_E_ALLOC_BLANK = 35,
    KOLT_E_ALLOC_MASKS = 36,
    /* call order */
    KOLT_E_STATE_STARTPAGE = 51,
    KOLT_E_STATE_ENDPAGE = 52,
    KOLT_E_STATE_DRAW = 53,
    KOLT_E_STATE_VALUE = 54,
    KOLT_E_VALUE_QUERY = 61,
    KOLT_E_VALUE_BLANKSKIP = 62,
    /* table headers */
    KOLT_E_HEAD_HEADER = 70,
    KOLT_E_COLOR_HEADER = 71,
    KOLT_E_MODE_HEADER = 72,
    /* table loading */
    KOLT_E_ALLOC_TABLESET = 101,
    KOLT_E_ALLOC_RECORD = 102,
    KOLT_E_HEAD_MISSING = 111,
    KOLT_E_ALLOC_ROWPOS = 112,
    KOLT_E_ALLOC_EXTRA = 113,
    KOLT_E_NO_SELECTOR = 114,
    KOLT_E_ALLOC_DOTMASK = 115,
    KOLT_E_COLOR_MISSING = 121,
    KOLT_E_ALLOC_COLORMAP = 122,
    KOLT_E_MODE_MISSING = 131,
    KOLT_E_ALLOC_ROWBYTES = 132,
    KOLT_E_ALLOC_CONVERTER = 133,
    KOLT_E_ALLOC_SPLIT = 134,
    KOLT_E_ALLOC_INTERLEAVE = 135,
    KOLT_E_ALLOC_COLORCODES = 136,
    KOLT_E_ALLOC_ROWOFFSETS = 137,
    KOLT_E_ALLOC_GROUPSIZES = 138,
    KOLT_E_ALLOC_GROUPS = 139,
    KOLT_E_ALLOC_PASSTABLES = 141, /* a group's pass-table array */
    KOLT_E_ALLOC_PASSLISTS = 142,  /* a pass table's feed, range, selector, sub-pass lists */
    KOLT_E_ALLOC_GROUPLISTS = 151, /* a group's row-offset and alignment lists */
    KOLT_E_ALLOC_MASK1 = 161,
    KOLT_E_ALLOC_MASK2 = 162,
    KOLT_E_NO_DOTMASK1 = 163,
    KOLT_E_NO_DOTMASK2 = 164,
    KOLT_E_ALLOC_SUBST = 171,
    /* A table's content is inconsistent: a count, index or value outside what the
       format allows (colour-function length over 255, plane or colour count over 16,
       nozzle range, selector outside 1..interleave width, mask index, ring length
       below 1, a zero divisor such as a feed count, cycle feed, pitch, period sum or
       resolution, a horizontal resolution that is not 1, 2, 4, 8 or 16 times the unit
       resolution), a phase group that does not parse exactly to its declared size,
       or, when the caller reports table sizes, a table shorter than its contents. */
    KOLT_E_TABLE_DATA = 172,
    /* pass sequencer */
    KOLT_E_SEQ_ALLOC = 201,
    KOLT_E_SEQ_ALLOC_PLAN = 202,
    KOLT_E_SEQ_ALLOC_LAYOUT = 203,
    KOLT_E_SEQ_NO_GROUP = 242,
    KOLT_E_SEQ_COLOR = 243,
    KOLT_E_SEQ_NO_BODY = 244,
    /* command writer */
    KOLT_E_WRITER_ALLOC = 301,
    KOLT_E_WRITER_ALLOC_BUF = 302,
    KOLT_E_WRITER_NEG_X = 317,
    KOLT_E_WRITER_BAND = 318,
    /* line store */
    KOLT_E_STORE_ALLOC = 401,
    KOLT_E_STORE_ALLOC_RING = 402,
    KOLT_E_STORE_ALLOC_PRESENCE = 403,
    KOLT_E_STORE_ALLOC_EXTENTS = 404
};

/* Job states (for tests and the query export). */
enum {
    KOLT_STATE_JOB = 1,        /* job open, no page */
    KOLT_STATE_PAGE = 2,       /* page open */
    KOLT_STATE_PAGE_INPUT = 3, /* page input failed: only EndPage */
    KOLT_STATE_PAGE_FAILED = 4 /* page failed: only EndJob */
};

typedef struct KOLT_Mode {
    uint8_t modeKey;  /* print-mode key of the head table's selector records */
    int32_t variant;  /* page variant 0..4 */
} KOLT_Mode;

typedef struct KOLT_Page {
    int32_t bytesPerLine; /* bytes of one plane's raster line, >= 1 */
    int32_t linesPerPage; /* raster lines of a page, >= 1 */
    int16_t planeCount;   /* colour planes, 1..16 */
} KOLT_Page;

/* pageFlags bits */
#define KOLT_PAGE_FEEDSTART_IN_HEADER 0x1u /* variant 2: feed-start goes into the page header */
/* Every other bit is ignored: a caller may leave anything there. */

typedef struct KOLT_Adjust {
    int16_t headAdjust;         /* head slant adjustment, -128..127 */
    const int8_t* planeAdjust;  /* planeCount values -16..16; referenced for the job's life */
    uintptr_t pageFlags;        /* KOLT_PAGE_* */
} KOLT_Adjust;

typedef struct KOLT_Resolution {
    int16_t headOffsetA; /* lines at the mode's vertical resolution */
    int16_t headOffsetB;
} KOLT_Resolution;

typedef struct KOLT_DrawRecord {
    const uint8_t* const* lines; /* lineCount pointers, each to plane 0's bytes of a line */
    uint32_t planeStride;        /* bytes from one plane's line to the next plane's */
    int16_t lineCount;           /* 1 or 2 */
    int32_t y;                   /* page line of the first line */
} KOLT_DrawRecord;

typedef struct KOLT_MemorySize {
    uint32_t lineStoreBytes;
    uint32_t workBytes;
    uint32_t outputBytes;
} KOLT_MemorySize;

typedef void* (KOLT_CALL* KOLT_PFN_ALLOC)(uint32_t size);
typedef void (KOLT_CALL* KOLT_PFN_RESERVED)(void);
typedef void (KOLT_CALL* KOLT_PFN_FREE)(void* block);
typedef void (KOLT_CALL* KOLT_PFN_COPY)(void* destination, const void* source, uint32_t count);
typedef void (KOLT_CALL* KOLT_PFN_FILL)(void* block, int32_t value, uint32_t count);
typedef int32_t (KOLT_CALL* KOLT_PFN_FINDDATA)(const uint8_t* bytes, int32_t length);
typedef uint8_t (KOLT_CALL* KOLT_PFN_WRITE)(void* context, const uint8_t* bytes, uint32_t length,
                                            int32_t endOfBand);
typedef const uint8_t* (KOLT_CALL* KOLT_PFN_GETTABLE)(void* context, uint32_t id);
typedef void (KOLT_CALL* KOLT_PFN_RELEASETABLE)(void* context, const uint8_t* table);

typedef struct KOLT_Callbacks {
    KOLT_PFN_ALLOC Alloc;               /* 0 */
    KOLT_PFN_RESERVED Reserved1;        /* 1: must be non-null, never called */
    KOLT_PFN_FREE Free;                 /* 2 */
    KOLT_PFN_COPY Copy;                 /* 3 */
    KOLT_PFN_RESERVED Reserved2;        /* 4: must be non-null, never called */
    KOLT_PFN_FILL Fill;                 /* 5 */
    KOLT_PFN_FINDDATA FindFirstData;    /* 6 */
    KOLT_PFN_FINDDATA FindLastData;     /* 7 */
    KOLT_PFN_WRITE Write;               /* 8 */
    void* WriteContext;                 /* 9: optional */
    KOLT_PFN_GETTABLE GetTable;         /* 10 */
    void* TableContext;                 /* 11: optional */
    KOLT_PFN_RELEASETABLE ReleaseTable; /* 12 */
    KOLT_PFN_RESERVED Reserved3;        /* 13: optional, never called */
} KOLT_Callbacks;

/* The job behind the handle; its layout is the engine's own. */
typedef struct KOLT_JobRecord KOLT_Job;

int32_t KOLT_CALL KOLT_StartJob(KOLT_Job** job, const KOLT_Mode* mode, const KOLT_Page* page,
                                const KOLT_Adjust* adjust, KOLT_Resolution* resolution,
                                const KOLT_Callbacks* callbacks) KOLT_NOEXCEPT;
void KOLT_CALL KOLT_EndJob(KOLT_Job* job) KOLT_NOEXCEPT;
int32_t KOLT_CALL KOLT_StartPage(KOLT_Job* job, int32_t x, const char* colorIds) KOLT_NOEXCEPT;
int32_t KOLT_CALL KOLT_EndPage(KOLT_Job* job) KOLT_NOEXCEPT;
int32_t KOLT_CALL KOLT_DrawData(KOLT_Job* job, const KOLT_DrawRecord* record) KOLT_NOEXCEPT;
int32_t KOLT_CALL KOLT_GetMemorySize(const KOLT_Mode* mode, const KOLT_Page* page,
                                     const KOLT_Adjust* adjust, KOLT_MemorySize* size,
                                     const KOLT_Callbacks* callbacks) KOLT_NOEXCEPT;
void KOLT_CALL KOLT_AbortJob(KOLT_Job* job) KOLT_NOEXCEPT;

#ifdef __cplusplus
}

/* Layouts seen by the separately built driver. */
static_assert(sizeof(KOLT_Mode) == 8 && offsetof(KOLT_Mode, variant) == 4);
static_assert(sizeof(KOLT_Page) == 12 && offsetof(KOLT_Page, planeCount) == 8);
static_assert(sizeof(KOLT_Resolution) == 4);
static_assert(sizeof(KOLT_MemorySize) == 12);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(KOLT_Adjust) == 12 && offsetof(KOLT_Adjust, planeAdjust) == 4);
static_assert(sizeof(KOLT_DrawRecord) == 16 && offsetof(KOLT_DrawRecord, y) == 12);
static_assert(sizeof(KOLT_Callbacks) == 56 && offsetof(KOLT_Callbacks, Reserved3) == 52);
#else
static_assert(sizeof(KOLT_Adjust) == 24 && offsetof(KOLT_Adjust, planeAdjust) == 8);
static_assert(sizeof(KOLT_DrawRecord) == 24 && offsetof(KOLT_DrawRecord, y) == 16);
static_assert(sizeof(KOLT_Callbacks) == 112 && offsetof(KOLT_Callbacks, Reserved3) == 104);
#endif
#endif
