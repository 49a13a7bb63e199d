#pragma once

#include "src/auth/service/auth_service.h"

#include <expected>
#include <memory>
#include <string>

namespace zanto {

// The program's AuthService. Failure: "HTTP client: " and the client's description, a fatal
// start-up error.
//
// Test builds read two variables, so that a program started by a test reaches the identity
// fixture over verified TLS: ZANTO_TEST_IDENTITY_CA (a PEM CA file to trust as well) and
// ZANTO_TEST_IDENTITY_HOSTS ("host=address:port" entries joined by ","). Release builds have no
// such reading.
[[nodiscard]] std::expected<std::shared_ptr<auth::AuthService>, std::string> create_auth_service();

} // namespace zanto
