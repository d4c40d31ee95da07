#include "platform/win32/media_transport.h"

#include <SystemMediaTransportControlsInterop.h>
#include <roapi.h>
#include <shcore.h>
#include <shlwapi.h>
#include <windows.media.h>
#include <windows.storage.streams.h>
#include <winstring.h>

typedef __x_ABI_CWindows_CMedia_CISystemMediaTransportControls Controls;
typedef __x_ABI_CWindows_CMedia_CISystemMediaTransportControlsDisplayUpdater Updater;
typedef __x_ABI_CWindows_CMedia_CIMusicDisplayProperties MusicProperties;
typedef __x_ABI_CWindows_CMedia_CISystemMediaTransportControlsButtonPressedEventArgs PressedArgs;
typedef __FITypedEventHandler_2_Windows__CMedia__CSystemMediaTransportControls_Windows__CMedia__CSystemMediaTransportControlsButtonPressedEventArgs
    PressedHandler;
typedef __FITypedEventHandler_2_Windows__CMedia__CSystemMediaTransportControls_Windows__CMedia__CSystemMediaTransportControlsButtonPressedEventArgsVtbl
    PressedHandlerVtbl;
typedef __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStream RandomAccessStream;
typedef __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamReference StreamReference;
typedef __x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamReferenceStatics
    StreamReferenceStatics;

static HRESULT system_factory(const wchar_t* class_name, const IID* iid, void** factory) {
  HSTRING name = NULL;
  HRESULT result = WindowsCreateString(class_name, (UINT32)wcslen(class_name), &name);
  if (FAILED(result)) return result;
  result = RoGetActivationFactory(name, iid, factory);
  WindowsDeleteString(name);
  return result;
}

static HRESULT system_stream_maker(IStream* stream, const IID* iid, void** out) {
  return CreateRandomAccessStreamOverStream(stream, BSOS_DEFAULT, iid, out);
}

static kelvra_media_factory factory = system_factory;
static kelvra_media_stream_maker stream_maker = system_stream_maker;

void kelvra_media_set_seams(kelvra_media_factory new_factory,
                            kelvra_media_stream_maker new_stream_maker) {
  factory = new_factory ? new_factory : system_factory;
  stream_maker = new_stream_maker ? new_stream_maker : system_stream_maker;
}

/* The handler of ButtonPressed. The system calls it on a thread of its own, so it touches
 * nothing but the target it was made with, and lives as long as the system holds it. */
typedef struct Pressed {
  PressedHandler handler; /* first: the object's address is the interface's */
  LONG references;
  kelvra_media_target target;
} Pressed;

static HRESULT STDMETHODCALLTYPE pressed_query(PressedHandler* self, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IAgileObject) ||
      IsEqualIID(
          iid,
          &IID___FITypedEventHandler_2_Windows__CMedia__CSystemMediaTransportControls_Windows__CMedia__CSystemMediaTransportControlsButtonPressedEventArgs)) {
    *out = self;
    self->lpVtbl->AddRef(self);
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE pressed_add_ref(PressedHandler* self) {
  return (ULONG)InterlockedIncrement(&((Pressed*)self)->references);
}

static ULONG STDMETHODCALLTYPE pressed_release(PressedHandler* self) {
  const LONG left = InterlockedDecrement(&((Pressed*)self)->references);
  if (left == 0) HeapFree(GetProcessHeap(), 0, self);
  return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE pressed_invoke(PressedHandler* self, Controls* sender,
                                                PressedArgs* args) {
  (void)sender;
  const Pressed* pressed = (const Pressed*)self;
  enum __x_ABI_CWindows_CMedia_CSystemMediaTransportControlsButton button;
  if (!args) return E_POINTER;
  const HRESULT result = args->lpVtbl->get_Button(args, &button);
  if (FAILED(result)) return result;
  WPARAM ours = 0;
  if (button == SystemMediaTransportControlsButton_Play) ours = KELVRA_MEDIA_PLAY;
  /* The mix has no position to return to: stopping keeps it, as pausing does. */
  if (button == SystemMediaTransportControlsButton_Pause ||
      button == SystemMediaTransportControlsButton_Stop)
    ours = KELVRA_MEDIA_PAUSE;
  if (ours) PostMessageW(pressed->target.window, pressed->target.message, ours, 0);
  return S_OK;
}

static const PressedHandlerVtbl pressed_vtbl = {
    .QueryInterface = pressed_query,
    .AddRef = pressed_add_ref,
    .Release = pressed_release,
    .Invoke = pressed_invoke,
};

struct kelvra_media_transport {
  Controls* controls;
  Pressed* pressed;
  EventRegistrationToken token;
  StreamReference* art;
  BOOL art_tried;
};

HRESULT kelvra_media_open(HWND window, kelvra_media_target target, kelvra_media_transport** out) {
  if (!out) return E_POINTER;
  *out = NULL;
  kelvra_media_transport* media =
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(kelvra_media_transport));
  if (!media) return E_OUTOFMEMORY;

  ISystemMediaTransportControlsInterop* interop = NULL;
  HRESULT result = factory(L"Windows.Media.SystemMediaTransportControls",
                           &IID_ISystemMediaTransportControlsInterop, (void**)&interop);
  if (SUCCEEDED(result)) {
    result = interop->lpVtbl->GetForWindow(
        interop, window, &IID___x_ABI_CWindows_CMedia_CISystemMediaTransportControls,
        (void**)&media->controls);
    interop->lpVtbl->Release(interop);
  }
  if (SUCCEEDED(result) && !media->controls) result = E_NOINTERFACE;
  if (SUCCEEDED(result)) {
    media->pressed = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Pressed));
    if (!media->pressed) result = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(result)) {
    media->pressed->handler.lpVtbl = (PressedHandlerVtbl*)&pressed_vtbl;
    media->pressed->references = 1;
    media->pressed->target = target;
    result = media->controls->lpVtbl->add_ButtonPressed(media->controls, &media->pressed->handler,
                                                        &media->token);
    if (FAILED(result)) {
      pressed_release(&media->pressed->handler);
      media->pressed = NULL;
    }
  }
  if (SUCCEEDED(result)) result = media->controls->lpVtbl->put_IsEnabled(media->controls, TRUE);
  if (FAILED(result)) {
    kelvra_media_close(media);
    return result;
  }
  *out = media;
  return S_OK;
}

/* The picture as the overlay takes it: a stream reference over a copy of the PNG bytes. */
static HRESULT make_art(const void* art, unsigned art_size, StreamReference** out) {
  *out = NULL;
  IStream* bytes = SHCreateMemStream((const BYTE*)art, art_size);
  if (!bytes) return E_OUTOFMEMORY;
  RandomAccessStream* stream = NULL;
  HRESULT result = stream_maker(bytes, &IID___x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStream,
                                (void**)&stream);
  bytes->lpVtbl->Release(bytes);
  if (FAILED(result)) return result;
  StreamReferenceStatics* statics = NULL;
  result = factory(L"Windows.Storage.Streams.RandomAccessStreamReference",
                   &IID___x_ABI_CWindows_CStorage_CStreams_CIRandomAccessStreamReferenceStatics,
                   (void**)&statics);
  if (SUCCEEDED(result)) {
    result = statics->lpVtbl->CreateFromStream(statics, stream, out);
    statics->lpVtbl->Release(statics);
  }
  stream->lpVtbl->Release(stream);
  return result;
}

static HRESULT put_text(MusicProperties* music,
                        HRESULT(STDMETHODCALLTYPE* put)(MusicProperties*, HSTRING),
                        const wchar_t* text) {
  HSTRING value = NULL;
  HRESULT result = WindowsCreateString(text, (UINT32)wcslen(text), &value);
  if (FAILED(result)) return result;
  result = put(music, value);
  WindowsDeleteString(value);
  return result;
}

HRESULT kelvra_media_show(kelvra_media_transport* media, enum kelvra_media_status status,
                          const wchar_t* title, const wchar_t* artist, const void* art,
                          unsigned art_size) {
  if (!media || !title || !artist) return E_POINTER;
  Controls* controls = media->controls;
  const enum __x_ABI_CWindows_CMedia_CMediaPlaybackStatus playback =
      status == KELVRA_MEDIA_PLAYING  ? MediaPlaybackStatus_Playing
      : status == KELVRA_MEDIA_PAUSED ? MediaPlaybackStatus_Paused
                                      : MediaPlaybackStatus_Stopped;
  HRESULT result = controls->lpVtbl->put_PlaybackStatus(controls, playback);
  /* Play while there is a mix to play; pause while it plays. */
  if (SUCCEEDED(result))
    result = controls->lpVtbl->put_IsPlayEnabled(controls, status == KELVRA_MEDIA_PAUSED);
  if (SUCCEEDED(result))
    result = controls->lpVtbl->put_IsPauseEnabled(controls, status == KELVRA_MEDIA_PLAYING);
  if (FAILED(result)) return result;

  Updater* updater = NULL;
  result = controls->lpVtbl->get_DisplayUpdater(controls, &updater);
  if (FAILED(result)) return result;
  result = updater->lpVtbl->put_Type(updater, MediaPlaybackType_Music);
  MusicProperties* music = NULL;
  if (SUCCEEDED(result)) result = updater->lpVtbl->get_MusicProperties(updater, &music);
  if (SUCCEEDED(result)) {
    result = put_text(music, music->lpVtbl->put_Title, title);
    if (SUCCEEDED(result)) result = put_text(music, music->lpVtbl->put_Artist, artist);
    music->lpVtbl->Release(music);
  }
  if (SUCCEEDED(result) && art && art_size && !media->art_tried) {
    /* Without a picture the overlay shows the rest: a failure here is not the show's. */
    media->art_tried = TRUE;
    if (SUCCEEDED(make_art(art, art_size, &media->art)) && media->art)
      updater->lpVtbl->put_Thumbnail(updater, media->art);
  }
  if (SUCCEEDED(result)) result = updater->lpVtbl->Update(updater);
  updater->lpVtbl->Release(updater);
  return result;
}

void kelvra_media_close(kelvra_media_transport* media) {
  if (!media) return;
  if (media->controls) {
    if (media->pressed)
      media->controls->lpVtbl->remove_ButtonPressed(media->controls, media->token);
    media->controls->lpVtbl->put_IsEnabled(media->controls, FALSE);
    media->controls->lpVtbl->Release(media->controls);
  }
  if (media->pressed) pressed_release(&media->pressed->handler);
  if (media->art) media->art->lpVtbl->Release(media->art);
  HeapFree(GetProcessHeap(), 0, media);
}
