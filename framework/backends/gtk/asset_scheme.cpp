/*
 * Serves requests of the local-origin URI scheme to WebKit. answer_asset_request checks the host
 * and asks the AssetServer for the path's response. finish then turns that AssetResponse into a
 * WebKit scheme response with status, content type and headers.
 */
#include "framework/backends/gtk/asset_scheme.h"

#include "framework/backends/gtk/glib_ptr.h"
#include "framework/core/local_origin.h"

#include <libsoup/soup.h>

namespace fw::gtk {
namespace {

// An unparsable URI, or one without a host, counts as not reserved.
bool is_reserved_host(const char* uri) {
  GErrorSlot error;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, error.out());
  if (!parsed)
    return false;
  const char* host = g_uri_get_host(parsed);
  const bool reserved = host && std::string_view(host) == kAssetSchemeHost;
  g_uri_unref(parsed);
  return reserved;
}

void finish(WebKitURISchemeRequest* request, const AssetResponse& answer) {
  // The stream keeps its own reference to the bytes, which own a copy of the body.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  auto response =
      adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  if (!answer.content_type.empty())
    webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers are appended, not replaced, so repeated header names all reach the response.
  for (const auto& [name, value] : answer.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  // Takes ownership of `headers`.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

void answer_asset_request(WebKitURISchemeRequest* request, const AssetServer& serve) {
  AssetResponse answer;
  // Other hosts and unparsable URIs skip `serve` and finish with a default-constructed
  // AssetResponse.
  if (is_reserved_host(webkit_uri_scheme_request_get_uri(request))) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A null or empty path is served as "/".
    std::string requested = path && *path ? path : "/";
    try {
      answer = serve(requested);
    } catch (...) {
      answer = AssetResponse{500, "text/plain", {}, "asset server failed"};
    }
  }
  finish(request, answer);
}

} // namespace fw::gtk
