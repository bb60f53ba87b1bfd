/*
 * Counts live objects process-wide with interlocked operations; the read is a compare-exchange of
 * 0 with 0, which changes nothing.
 */
#include "module/live_objects.h"

namespace qv {
namespace {
LONG g_live_objects = 0;
}

LONG LiveObjectCount() { return InterlockedCompareExchange(&g_live_objects, 0, 0); }
LiveObject::LiveObject() { InterlockedIncrement(&g_live_objects); }
LiveObject::~LiveObject() { InterlockedDecrement(&g_live_objects); }

}  // namespace qv
