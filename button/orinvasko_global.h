#pragma once

#include <QtGlobal>

// The library builds with hidden symbols; only what carries this macro is
// visible to a process that loads it.
#if defined(ORIN_VASKO_LIBRARY)
#define ORIN_VASKO_EXPORT Q_DECL_EXPORT
#else
#define ORIN_VASKO_EXPORT Q_DECL_IMPORT
#endif
