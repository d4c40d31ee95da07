#pragma once
/* The System Media Transport Controls of one window (the media keys and the system's media
 * overlay), in C: the Windows SDK's Windows Runtime headers compile with MinGW-w64 only in their
 * C form, so this is the one place that includes them, and C++ sees only this plain interface. */

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The controls have no play-pause button: the system turns the play-pause key into play or
 * pause from the status the program last showed. Stop arrives as pause. */
enum kelvra_media_button { KELVRA_MEDIA_PLAY = 1, KELVRA_MEDIA_PAUSE };
enum kelvra_media_status { KELVRA_MEDIA_STOPPED = 0, KELVRA_MEDIA_PAUSED, KELVRA_MEDIA_PLAYING };

typedef struct kelvra_media_transport kelvra_media_transport;

/* A press of one of the buttons above: posted as `message` to `window` with the button as
 * WPARAM, from whichever thread the system raises it on. */
typedef struct kelvra_media_target {
  HWND window;
  UINT message;
} kelvra_media_target;

/* Where the controls come from: RoGetActivationFactory, or a test's double. `class_name` is the
 * runtime class ("Windows.Media.SystemMediaTransportControls"...). */
typedef HRESULT (*kelvra_media_factory)(const wchar_t* class_name, const IID* iid, void** factory);
/* Makes a Windows.Storage.Streams.IRandomAccessStream over `stream`:
 * CreateRandomAccessStreamOverStream, or a test's double. */
typedef HRESULT (*kelvra_media_stream_maker)(IStream* stream, const IID* iid, void** out);
/* Null for either puts back the system's own. */
void kelvra_media_set_seams(kelvra_media_factory factory, kelvra_media_stream_maker stream_maker);

/* The controls of `window`, with play and pause sent to `target`. Fails (and *out stays null)
 * where the system has no controls for the window. Main thread only, as every call below. */
HRESULT kelvra_media_open(HWND window, kelvra_media_target target, kelvra_media_transport** out);
/* What the overlay shows: the status, the title and artist, and the picture (PNG bytes; none
 * when `art` is null). The picture is made once, on the first call that has one. */
HRESULT kelvra_media_show(kelvra_media_transport* media, enum kelvra_media_status status,
                          const wchar_t* title, const wchar_t* artist, const void* art,
                          unsigned art_size);
/* Turns the controls off, stops the presses, and frees `media` (null is fine). */
void kelvra_media_close(kelvra_media_transport* media);

#ifdef __cplusplus
}
#endif
