/*
 * Shows GTK's native open or save dialog and hands the outcome to a callback. show() builds an
 * OpenDialog, gives it to the "response" signal and returns without waiting. When the user
 * answers, on_response takes it back, has answer_of turn the response into a file, a cancellation
 * or an error, and passes that on. The dialog_open flag spans the time between the two, so a
 * second request is refused meanwhile.
 */
#include "platform/file_chooser.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {
namespace {

// One dialog on screen, from show() until its response.
struct OpenDialog {
  GObjectPtr<GtkFileChooserNative> native;
  std::vector<GObjectPtr<GtkFileFilter>> filters;  // in the order of the dialog's types
  std::function<void(app::ChooserAnswer)> done;
};

// Only the main thread touches it.
bool dialog_open = false;

// With no active window the first in the application's list serves as parent; null leaves the
// dialog without one.
GtkWindow* application_window() {
  auto* application = g_application_get_default();
  if (!application || !GTK_IS_APPLICATION(application)) return nullptr;
  if (GtkWindow* active = gtk_application_get_active_window(GTK_APPLICATION(application)))
    return active;
  GList* windows = gtk_application_get_windows(GTK_APPLICATION(application));
  return windows ? GTK_WINDOW(windows->data) : nullptr;
}

app::ChooserAnswer answer_of(OpenDialog& dialog, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return app::Cancelled{};
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.native.get());
  const GCharPtr filename(gtk_file_chooser_get_filename(chooser));
  // local-only is set, but a portal may still hand back a URI with no local path.
  if (!filename) return text::Error{"the chosen file is not on this computer"};
  app::ChosenFile chosen{filename.get(), std::nullopt};
  if (GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser)) {
    const char* name = gtk_file_filter_get_name(selected);
    for (std::size_t i = 0; i < dialog.filters.size(); ++i) {
      // A portal answers with a new filter of the same name rather than one of ours.
      if (dialog.filters[i].get() == selected ||
          (name && g_strcmp0(name, gtk_file_filter_get_name(dialog.filters[i].get())) == 0)) {
        // The filters were added in the order of request.types, so the index names the type:
        // picking the second of three gives 1. Without a match the type stays empty.
        chosen.type = i;
        break;
      }
    }
  }
  return chosen;
}

void on_response(GtkNativeDialog*, gint response, gpointer data) {
  // Takes back what show() released, so the dialog and its filters are freed on every way out.
  std::unique_ptr<OpenDialog> dialog(static_cast<OpenDialog*>(data));
  // Cleared before the callback runs, so that the callback can itself open the next dialog.
  dialog_open = false;
  app::ChooserAnswer answer = answer_of(*dialog, response);
  auto done = std::move(dialog->done);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog->native.get()));
  try {
    done(std::move(answer));
  } catch (...) {
    // The command's reply fails it if nothing answered.
  }
}

void show(const app::FileDialog& request, std::function<void(app::ChooserAnswer)> done) {
  // The refusal goes through the new request's own callback, before show() returns; the dialog on
  // screen is not touched.
  if (dialog_open) return done(text::Error{"a file dialog is open already"});
  const bool save = request.kind == app::FileDialog::Kind::kSave;
  auto dialog = std::make_unique<OpenDialog>();
  dialog->native.reset(gtk_file_chooser_native_new(
      request.title.c_str(), application_window(),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "_Save" : "_Open",
      "_Cancel"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog->native.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog->native.get()), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const app::FileType& type : request.types) {
    GtkFileFilter* filter = gtk_file_filter_new();
    // Extension "txt" with label "Text" gives the pattern "*.txt" and the name "Text (*.txt)".
    const std::string pattern = "*." + type.extension;
    const std::string name = type.label + " (" + pattern + ")";
    gtk_file_filter_set_name(filter, name.c_str());
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    // A new filter's reference is floating; sinking it gives the vector its own, so answer_of can
    // still compare pointers and names later.
    dialog->filters.emplace_back(GTK_FILE_FILTER(g_object_ref_sink(filter)));
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  }
  dialog->done = std::move(done);
  g_signal_connect(dialog->native.get(), "response", G_CALLBACK(on_response), dialog.get());
  dialog_open = true;
  // Fetched before release(), which leaves the unique_ptr empty.
  GtkNativeDialog* native = GTK_NATIVE_DIALOG(dialog->native.get());
  dialog.release();  // owned by the response from here on
  gtk_native_dialog_show(native);
}

}  // namespace

app::FileChooser desktop_file_chooser() {
  return [](const app::FileDialog& request, std::function<void(app::ChooserAnswer)> done) {
    show(request, std::move(done));
  };
}

}  // namespace kelvra::platform
