#pragma once

#include <nlohmann/json.hpp>

namespace fw {

// Insertion-ordered so that answers keep the key order their producers chose.
using Json = nlohmann::ordered_json;

} // namespace fw
