#pragma once

#include "framework/core/acl.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace fw::acl {

// Adds one allow- and one deny- permission per command, named after the command in kebab case
// ("set_theme" → "allow-set-theme", "deny-set-theme").
void add_command_permissions(Manifest& manifest, std::span<const std::string_view> commands);

// A manifest of page commands whose default set allows `defaults`.
Manifest command_manifest(std::initializer_list<std::string_view> commands,
                          std::initializer_list<std::string_view> defaults);

// The manifests of the framework's core groups ("core", "core:event", "core:window", …) and of its
// plug-ins, keyed as capabilities name them. A program adds its own manifest beside these.
Manifests builtin_manifests();

} // namespace fw::acl
