#pragma once
// The data of the event being dispatched, as the built-in variables event_data and iap_data read
// it: handles of ds_maps, -1 when the event carries none. The dispatchers of generic and
// in-app-purchase events set them around each event. Main thread only.
#include <cstdint>

extern int32_t g_Generic_EventData;
extern int32_t g_IAP_EventData;
