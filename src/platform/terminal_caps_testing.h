// Test seam of the terminal caps: the locale's character set alone. For tests only.
#pragma once
#include "platform/terminal_caps.h"

// True when the codeset the locale environment names is UTF-8 (newlocale + nl_langinfo_l; a locale
// that is not installed is judged by its name).
bool localeIsUtf8();
