/*
 * Answers requests for the private scheme without blocking the main loop. Each request becomes a
 * Job carried by a GTask: a worker thread fills in the response or an error text, then the task's
 * callback, back in the main context that started it, turns the Job into a WebKit answer. WebKit
 * objects are touched only on that side; the worker sees nothing but the Job and the asset handler
 * it points to.
 */
#include "platform/gtk/scheme_handler.hpp"

#include <libsoup/soup.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {
namespace {

struct Source {
  const assets::AssetHandler* assets;
  std::string origin;
};

// One request's work, done off the main thread: a 4 MB sound takes several milliseconds to
// decompress, which the page's timer and animations should not wait for.
struct Job {
  const Source* source;
  std::string uri;
  std::optional<assets::AssetResponse> response;
  std::string error;
};

void serve(Job& job) {
  auto result = job.source->assets->handle(job.uri);
  if (result) {
    job.response = std::move(result).value();
  } else {
    job.error = result.error();
  }
}

// Exceptions stop here because the caller is GLib's C thread code. The task returns TRUE even
// after a failure: the outcome travels in the Job, where an empty response means that the error
// text applies.
void serve_in_thread(GTask* task, gpointer, gpointer task_data, GCancellable*) {
  auto& job = *static_cast<Job*>(task_data);
  try {
    serve(job);
  } catch (const std::exception& e) {
    job.error = e.what();
  } catch (...) {
    job.error = "asset handler failed";
  }
  g_task_return_boolean(task, TRUE);
}

void fail_request(WebKitURISchemeRequest* request, const std::string& text) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void respond(WebKitURISchemeRequest* request, assets::AssetResponse& asset) {
  // The body moves to the heap so that the stream can read it in place after this function
  // returns. The free function receives the vector itself, not its data pointer, and deletes it
  // when the last reference to the bytes goes.
  auto* body = new std::vector<std::uint8_t>(std::move(asset.body));
  const gsize size = body->size();
  const GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), size, [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
      body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));

  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), asset.content_type.c_str());
  // The content type set above is not readable by the page; the real headers are.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  bool has_content_type = false;
  for (const auto& [name, value] : asset.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    has_content_type = has_content_type || g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0;
  }
  // Added only if the handler sent none, in whatever letter case, so the page does not see the
  // header twice.
  if (!has_content_type)
    soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_request(GObject* object, GAsyncResult* result, gpointer) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(object);
  // The task owns the Job, which stays valid throughout this callback. Answering moves the body
  // out of it, so a Job can be answered only once.
  auto& job = *static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  try {
    if (job.response) {
      respond(request, *job.response);
    } else {
      fail_request(request, job.error);
    }
  } catch (const std::exception& e) {
    fail_request(request, e.what());
  } catch (...) {
    fail_request(request, "asset response failed");
  }
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  try {
    auto* job = new Job{
        static_cast<const Source*>(user_data), webkit_uri_scheme_request_get_uri(request), {}, {}};
    // The task keeps a reference to the request until the callback has run, and the thread run
    // keeps one to the task, so the local pointer may be dropped on return.
    const GObjectPtr<GTask> task(g_task_new(request, nullptr, finish_request, nullptr));
    g_task_set_task_data(task.get(), job, [](gpointer p) { delete static_cast<Job*>(p); });
    g_task_run_in_thread(task.get(), serve_in_thread);
  } catch (const std::exception& e) {
    fail_request(request, e.what());
  }
}

}  // namespace

void register_private_scheme(WebKitWebContext* context, const app::HostConfig& config,
                             const assets::AssetHandler& assets) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, config.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config.scheme.c_str());
  // Shared by all requests of this context and deleted by the callback below when WebKit drops the
  // registration. It holds only the address of `assets`.
  auto* source = new Source{&assets, config.origin()};
  webkit_web_context_register_uri_scheme(context, config.scheme.c_str(), on_request, source,
                                         [](gpointer p) { delete static_cast<Source*>(p); });
}

}  // namespace kelvra::platform
