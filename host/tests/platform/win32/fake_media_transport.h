#pragma once
/* A double of the system's media controls (ISystemMediaTransportControlsInterop, the controls,
 * their display updater and RandomAccessStreamReference), built on the Windows SDK's own C
 * headers, since wine has none. It records the calls the program makes and raises button
 * presses as the system does. */

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Puts the double in place of the system (kelvra_media_set_seams) and forgets what it saw;
 * uninstall puts the system back. */
void fake_media_install(void);
void fake_media_uninstall(void);
/* What GetForWindow answers from now on (S_OK: the controls). */
void fake_media_set_get_for_window(HRESULT result);

/* The calls made since install or the last clear, one a line ("PlaybackStatus Playing"...). */
const char* fake_media_calls(void);
void fake_media_clear(void);
/* The window GetForWindow was asked for. */
HWND fake_media_window(void);
/* References the program holds on the double's objects, and handlers the double holds. */
long fake_media_references(void);

/* SystemMediaTransportControlsButton's values (the SDK's enum is not C++ the compiler takes). */
enum { kFakeMediaPlay = 0, kFakeMediaPause = 1, kFakeMediaStop = 2 };

/* A press of SystemMediaTransportControlsButton `button`, raised on a
 * thread of its own as the system does, and only while that button is enabled (stop: never, as
 * the program never enables it; the keyboard's stop key is raised anyway). Whether it was. */
BOOL fake_media_press(int button);
/* The keyboard's play-pause key: the system raises pause while the status is Playing, play
 * otherwise. Whether a press was raised. */
BOOL fake_media_press_play_pause(void);

#ifdef __cplusplus
}
#endif
