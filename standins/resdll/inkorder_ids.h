// The stand-in resource library's own choice for the ink-order dialog: the
// gauge layout is its (English) template 140, the meter layout, which has no
// gauge place, the Japanese-language template 140, so a system in that
// language gets the meters. The ids the dialog expects are
// dialogs/inkorder_ids.h.
#pragma once
#define LUM_INKORDER_METER_LANGUAGE MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
