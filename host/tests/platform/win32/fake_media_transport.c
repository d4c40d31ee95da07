#include "platform/win32/fake_media_transport.h"

#include <SystemMediaTransportControlsInterop.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <windows.media.h>
#include <windows.storage.streams.h>
#include <winstring.h>

#include "platform/win32/media_transport.h"

typedef __x_ABI_CWindows_CMedia_CISystemMediaTransportControls Controls;
typedef __x_ABI_CWindows_CMedia_CISystemMediaTransportControlsDisplayUpdater Updater;
typedef __x_ABI_CWindows_CMedia_CIMusicDisplayProperties MusicProperties;
typedef __x_ABI_CWindows_CMedia_CISystemMediaTransportControlsButtonPressedEventArgs PressedArgs;
typedef __FITypedEventHandler_2_Windows__CMedia__CSystemMediaTransportControls_Windows__CMedia__CSystemMediaTransportControlsButtonPressedEventArgs
    PressedHandler;
typedef __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStream RandomAccessStream;
typedef __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamReference StreamReference;
typedef __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamReferenceStatics
    StreamReferenceStatics;
typedef enum __x_ABI_CWindows_CMedia_CMediaPlaybackStatus PlaybackStatus;
typedef enum __x_ABI_CWindows_CMedia_CMediaPlaybackType PlaybackType;
typedef enum __x_ABI_CWindows_CMedia_CSystemMediaTransportControlsButton Button;

_Static_assert((int)kFakeMediaPlay == (int)SystemMediaTransportControlsButton_Play &&
                   (int)kFakeMediaPause == (int)SystemMediaTransportControlsButton_Pause &&
                   (int)kFakeMediaStop == (int)SystemMediaTransportControlsButton_Stop,
               "the test's button values are the SDK's");

static char calls[16384];
static CRITICAL_SECTION lock;
static HRESULT get_for_window = S_OK;
static HWND asked_window;
static PressedHandler* handler;
static PlaybackStatus status = MediaPlaybackStatus_Closed;
static BOOL play_enabled, pause_enabled;
static LONG allocated; /* streams and references alive */

static void record(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  EnterCriticalSection(&lock);
  if (strlen(calls) + strlen(line) + 2 < sizeof calls) {
    strcat(calls, line);
    strcat(calls, "\n");
  }
  LeaveCriticalSection(&lock);
}

static void record_text(const char* what, HSTRING text) {
  UINT32 length = 0;
  const wchar_t* wide = WindowsGetStringRawBuffer(text, &length);
  char utf8[400] = "";
  WideCharToMultiByte(CP_UTF8, 0, wide, (int)length, utf8, sizeof utf8 - 1, NULL, NULL);
  record("%s %s", what, utf8);
}

/* The objects the system would hand out: one each, counted. */
#define FAKE_OBJECT(name, Type, extra)                                                \
  static struct {                                                                     \
    Type iface;                                                                       \
    LONG references;                                                                  \
    extra                                                                             \
  } name;                                                                             \
  static HRESULT STDMETHODCALLTYPE name##_query(Type* self, REFIID iid, void** out) { \
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IInspectable)) {       \
      *out = self;                                                                    \
      InterlockedIncrement(&name.references);                                         \
      return S_OK;                                                                    \
    }                                                                                 \
    *out = NULL;                                                                      \
    return E_NOINTERFACE;                                                             \
  }                                                                                   \
  static ULONG STDMETHODCALLTYPE name##_add_ref(Type* self) {                         \
    (void)self;                                                                       \
    return (ULONG)InterlockedIncrement(&name.references);                             \
  }                                                                                   \
  static ULONG STDMETHODCALLTYPE name##_release(Type* self) {                         \
    (void)self;                                                                       \
    return (ULONG)InterlockedDecrement(&name.references);                             \
  }

FAKE_OBJECT(interop, ISystemMediaTransportControlsInterop, )
FAKE_OBJECT(controls, Controls, )
FAKE_OBJECT(updater, Updater, )
FAKE_OBJECT(music, MusicProperties, )
FAKE_OBJECT(statics, StreamReferenceStatics, )
FAKE_OBJECT(args, PressedArgs, Button button;)

static const char* status_name(PlaybackStatus value) {
  switch (value) {
    case MediaPlaybackStatus_Closed:
      return "Closed";
    case MediaPlaybackStatus_Changing:
      return "Changing";
    case MediaPlaybackStatus_Stopped:
      return "Stopped";
    case MediaPlaybackStatus_Playing:
      return "Playing";
    case MediaPlaybackStatus_Paused:
      return "Paused";
  }
  return "?";
}

/* ISystemMediaTransportControlsInterop */
static HRESULT STDMETHODCALLTYPE interop_get_for_window(ISystemMediaTransportControlsInterop* self,
                                                        HWND window, REFIID iid, void** out) {
  (void)self;
  asked_window = window;
  *out = NULL;
  if (FAILED(get_for_window)) return get_for_window;
  if (!IsEqualIID(iid, &IID___x_ABI_CWindows_CMedia_CISystemMediaTransportControls))
    return E_NOINTERFACE;
  *out = &controls.iface;
  InterlockedIncrement(&controls.references);
  return S_OK;
}

static ISystemMediaTransportControlsInteropVtbl interop_vtbl = {
    .QueryInterface = interop_query,
    .AddRef = interop_add_ref,
    .Release = interop_release,
    .GetForWindow = interop_get_for_window,
};

/* ISystemMediaTransportControls */
static HRESULT STDMETHODCALLTYPE controls_put_status(Controls* self, PlaybackStatus value) {
  (void)self;
  status = value;
  record("PlaybackStatus %s", status_name(value));
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE controls_get_updater(Controls* self, Updater** out) {
  (void)self;
  *out = &updater.iface;
  InterlockedIncrement(&updater.references);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE controls_put_enabled(Controls* self, boolean value) {
  (void)self;
  record("IsEnabled %d", value);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE controls_put_play(Controls* self, boolean value) {
  (void)self;
  play_enabled = value;
  record("IsPlayEnabled %d", value);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE controls_put_pause(Controls* self, boolean value) {
  (void)self;
  pause_enabled = value;
  record("IsPauseEnabled %d", value);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE controls_add_pressed(Controls* self, PressedHandler* added,
                                                      EventRegistrationToken* token) {
  (void)self;
  if (handler) return E_FAIL; /* one is all the program needs */
  added->lpVtbl->AddRef(added);
  handler = added;
  token->value = 7;
  record("ButtonPressed added");
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE controls_remove_pressed(Controls* self,
                                                         EventRegistrationToken token) {
  (void)self;
  if (token.value != 7 || !handler) return E_INVALIDARG;
  EnterCriticalSection(&lock);
  PressedHandler* removed = handler;
  handler = NULL;
  LeaveCriticalSection(&lock);
  removed->lpVtbl->Release(removed);
  record("ButtonPressed removed");
  return S_OK;
}

static __x_ABI_CWindows_CMedia_CISystemMediaTransportControlsVtbl controls_vtbl = {
    .QueryInterface = controls_query,
    .AddRef = controls_add_ref,
    .Release = controls_release,
    .put_PlaybackStatus = controls_put_status,
    .get_DisplayUpdater = controls_get_updater,
    .put_IsEnabled = controls_put_enabled,
    .put_IsPlayEnabled = controls_put_play,
    .put_IsPauseEnabled = controls_put_pause,
    .add_ButtonPressed = controls_add_pressed,
    .remove_ButtonPressed = controls_remove_pressed,
};

/* The stream and reference the picture becomes: they carry what the stream was made of. */
typedef struct Picture {
  RandomAccessStream stream;
  StreamReference reference;
  LONG references;
  unsigned long size;
  BOOL png;
} Picture;

#define PICTURE_OF(self, member) ((Picture*)((char*)(self)-offsetof(Picture, member)))

static ULONG picture_release(Picture* picture) {
  const LONG left = InterlockedDecrement(&picture->references);
  if (left == 0) {
    HeapFree(GetProcessHeap(), 0, picture);
    InterlockedDecrement(&allocated);
  }
  return (ULONG)left;
}
static HRESULT STDMETHODCALLTYPE stream_query(RandomAccessStream* self, REFIID iid, void** out) {
  (void)iid;
  *out = NULL;
  (void)self;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE stream_add_ref(RandomAccessStream* self) {
  return (ULONG)InterlockedIncrement(&PICTURE_OF(self, stream)->references);
}
static ULONG STDMETHODCALLTYPE stream_release(RandomAccessStream* self) {
  return picture_release(PICTURE_OF(self, stream));
}
static __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamVtbl stream_vtbl = {
    .QueryInterface = stream_query,
    .AddRef = stream_add_ref,
    .Release = stream_release,
};
static HRESULT STDMETHODCALLTYPE reference_query(StreamReference* self, REFIID iid, void** out) {
  (void)iid;
  *out = NULL;
  (void)self;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE reference_add_ref(StreamReference* self) {
  return (ULONG)InterlockedIncrement(&PICTURE_OF(self, reference)->references);
}
static ULONG STDMETHODCALLTYPE reference_release(StreamReference* self) {
  return picture_release(PICTURE_OF(self, reference));
}
static __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamReferenceVtbl reference_vtbl = {
    .QueryInterface = reference_query,
    .AddRef = reference_add_ref,
    .Release = reference_release,
};

/* The stream over the program's bytes: reads them as the system would. */
static HRESULT fake_stream_maker(IStream* bytes, const IID* iid, void** out) {
  *out = NULL;
  if (!IsEqualIID(iid, &IID___x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStream))
    return E_NOINTERFACE;
  Picture* picture = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Picture));
  if (!picture) return E_OUTOFMEMORY;
  InterlockedIncrement(&allocated);
  picture->stream.lpVtbl = &stream_vtbl;
  picture->reference.lpVtbl = &reference_vtbl;
  picture->references = 1;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char chunk[4096];
  ULONG read = 0;
  BOOL first = TRUE;
  while (SUCCEEDED(bytes->lpVtbl->Read(bytes, chunk, sizeof chunk, &read)) && read > 0) {
    if (first) picture->png = read >= 8 && memcmp(chunk, signature, 8) == 0;
    first = FALSE;
    picture->size += read;
  }
  *out = &picture->stream;
  return S_OK;
}

/* RandomAccessStreamReference's statics */
static HRESULT STDMETHODCALLTYPE statics_from_stream(StreamReferenceStatics* self,
                                                     RandomAccessStream* stream,
                                                     StreamReference** out) {
  (void)self;
  if (!stream || stream->lpVtbl != &stream_vtbl) return E_INVALIDARG;
  Picture* picture = PICTURE_OF(stream, stream);
  InterlockedIncrement(&picture->references);
  *out = &picture->reference;
  return S_OK;
}
static __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamReferenceStaticsVtbl statics_vtbl = {
    .QueryInterface = statics_query,
    .AddRef = statics_add_ref,
    .Release = statics_release,
    .CreateFromStream = statics_from_stream,
};

/* The display updater and its music properties */
static HRESULT STDMETHODCALLTYPE updater_put_type(Updater* self, PlaybackType value) {
  (void)self;
  record("Type %s", value == MediaPlaybackType_Music ? "Music" : "other");
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE updater_put_thumbnail(Updater* self, StreamReference* value) {
  (void)self;
  if (!value || value->lpVtbl != &reference_vtbl) {
    record("Thumbnail foreign");
    return S_OK;
  }
  const Picture* picture = PICTURE_OF(value, reference);
  record("Thumbnail %s %lu bytes", picture->png ? "PNG" : "not PNG", picture->size);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE updater_get_music(Updater* self, MusicProperties** out) {
  (void)self;
  *out = &music.iface;
  InterlockedIncrement(&music.references);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE updater_update(Updater* self) {
  (void)self;
  record("Update");
  return S_OK;
}
static __x_ABI_CWindows_CMedia_CISystemMediaTransportControlsDisplayUpdaterVtbl updater_vtbl = {
    .QueryInterface = updater_query,
    .AddRef = updater_add_ref,
    .Release = updater_release,
    .put_Type = updater_put_type,
    .put_Thumbnail = updater_put_thumbnail,
    .get_MusicProperties = updater_get_music,
    .Update = updater_update,
};
static HRESULT STDMETHODCALLTYPE music_put_title(MusicProperties* self, HSTRING value) {
  (void)self;
  record_text("Title", value);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE music_put_artist(MusicProperties* self, HSTRING value) {
  (void)self;
  record_text("Artist", value);
  return S_OK;
}
static __x_ABI_CWindows_CMedia_CIMusicDisplayPropertiesVtbl music_vtbl = {
    .QueryInterface = music_query,
    .AddRef = music_add_ref,
    .Release = music_release,
    .put_Title = music_put_title,
    .put_Artist = music_put_artist,
};

/* The pressed event's arguments */
static HRESULT STDMETHODCALLTYPE args_get_button(PressedArgs* self, Button* out) {
  (void)self;
  *out = args.button;
  return S_OK;
}
static __x_ABI_CWindows_CMedia_CISystemMediaTransportControlsButtonPressedEventArgsVtbl args_vtbl =
    {
        .QueryInterface = args_query,
        .AddRef = args_add_ref,
        .Release = args_release,
        .get_Button = args_get_button,
};

static HRESULT fake_factory(const wchar_t* class_name, const IID* iid, void** out) {
  *out = NULL;
  if (wcscmp(class_name, L"Windows.Media.SystemMediaTransportControls") == 0 &&
      IsEqualIID(iid, &IID_ISystemMediaTransportControlsInterop)) {
    InterlockedIncrement(&interop.references);
    *out = &interop.iface;
    return S_OK;
  }
  if (wcscmp(class_name, L"Windows.Storage.Streams.RandomAccessStreamReference") == 0 &&
      IsEqualIID(iid,
                 &IID___x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamReferenceStatics)) {
    InterlockedIncrement(&statics.references);
    *out = &statics.iface;
    return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

void fake_media_install(void) {
  static BOOL initialised;
  if (!initialised) InitializeCriticalSection(&lock);
  initialised = TRUE;
  interop.iface.lpVtbl = &interop_vtbl;
  controls.iface.lpVtbl = &controls_vtbl;
  updater.iface.lpVtbl = &updater_vtbl;
  music.iface.lpVtbl = &music_vtbl;
  statics.iface.lpVtbl = &statics_vtbl;
  args.iface.lpVtbl = &args_vtbl;
  get_for_window = S_OK;
  asked_window = NULL;
  status = MediaPlaybackStatus_Closed;
  play_enabled = pause_enabled = FALSE;
  fake_media_clear();
  kelvra_media_set_seams(fake_factory, fake_stream_maker);
}

void fake_media_uninstall(void) { kelvra_media_set_seams(NULL, NULL); }

void fake_media_set_get_for_window(HRESULT result) { get_for_window = result; }

const char* fake_media_calls(void) { return calls; }

void fake_media_clear(void) {
  EnterCriticalSection(&lock);
  calls[0] = '\0';
  LeaveCriticalSection(&lock);
}

HWND fake_media_window(void) { return asked_window; }

long fake_media_references(void) {
  return interop.references + controls.references + updater.references + music.references +
         statics.references + allocated + (handler ? 1 : 0);
}

static DWORD WINAPI raise_press(void* unused) {
  (void)unused;
  EnterCriticalSection(&lock);
  PressedHandler* raised = handler;
  if (raised) raised->lpVtbl->AddRef(raised);
  LeaveCriticalSection(&lock);
  if (!raised) return 0;
  raised->lpVtbl->Invoke(raised, &controls.iface, &args.iface);
  raised->lpVtbl->Release(raised);
  return 1;
}

BOOL fake_media_press(int button) {
  if (button == SystemMediaTransportControlsButton_Play && !play_enabled) return FALSE;
  if (button == SystemMediaTransportControlsButton_Pause && !pause_enabled) return FALSE;
  args.button = (Button)button;
  HANDLE thread = CreateThread(NULL, 0, raise_press, NULL, 0, NULL);
  if (!thread) return FALSE;
  WaitForSingleObject(thread, INFINITE);
  DWORD raised = 0;
  GetExitCodeThread(thread, &raised);
  CloseHandle(thread);
  return raised != 0;
}

BOOL fake_media_press_play_pause(void) {
  return fake_media_press(status == MediaPlaybackStatus_Playing
                              ? SystemMediaTransportControlsButton_Pause
                              : SystemMediaTransportControlsButton_Play);
}
