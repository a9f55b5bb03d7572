/* Query export of kolteng: KOLT_GetValue asks an open job about the plan of
 * its current page. Exported (as "_KOLT_GetValue@12", ordinal 508) by the
 * i386 DLL only; the logic is part of every build. */
#pragma once

#include "engine/kolt_api.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KOLT_E_VALUE_BODYEND = 252, /* the pass that closes the body could not be assigned */
    KOLT_E_VALUE_NEGGAP = 253,  /* endGap came out negative (it is stored) */
    KOLT_E_VALUE_GAP = 254      /* a pass of the end-gap measure could not be assigned */
};

typedef struct KOLT_ValueRecord {
    int32_t bodyEndY;      /* selector 1: line of the pass that closes the body */
    int32_t topSkip;       /* selector 0: top skip of variant 2, else 0 (lines) */
    int32_t endGap;        /* selector 1: lines the first pass after the body differs from a body feed */
    uint8_t hasTop;        /* selector 0: the first group has a top table */
    uint8_t hasEnd;        /* selector 0: it has an end table, or a bottom plan exists */
    uint8_t hasBottomPlan; /* selector 0: the variant names a bottom group */
} KOLT_ValueRecord;

/* Fields the selector does not fill keep the caller's values. */
int32_t KOLT_CALL KOLT_GetValue(KOLT_Job* job, int32_t selector, KOLT_ValueRecord* out) KOLT_NOEXCEPT;

#ifdef __cplusplus
}
static_assert(sizeof(KOLT_ValueRecord) == 16 && offsetof(KOLT_ValueRecord, hasTop) == 12);
#endif
