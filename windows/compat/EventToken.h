// The WebView2 SDK includes the Windows SDK's "EventToken.h"; MinGW-w64 ships the same header
// (EventRegistrationToken) in lower case, which a case-sensitive file system does not match.
#pragma once
#include <eventtoken.h>
