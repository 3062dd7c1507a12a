#pragma once
// Export marker of the shared run-time (zdm_rtl_4_2 and its widget part
// zdm_rtl_widgets_4_2). The libraries keep default visibility, so every
// symbol is reachable; the marker names the entry points that programs and
// plug-ins are meant to reach across the library boundary, the process-wide
// slots above all (class registry, clipboard slot, answerers).
#if defined(__GNUC__)
#define ZDM_RTL_EXPORT __attribute__((visibility("default")))
#else
#define ZDM_RTL_EXPORT
#endif
