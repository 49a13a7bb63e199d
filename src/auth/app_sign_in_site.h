#pragma once

#include "framework/core/app.h"
#include "src/auth/service/sign_in_site.h"

namespace zanto {

// The sign-in operations' site in the running program: the compiled-in configuration, the
// platform's credential store, the "credential-guards" folder as the setup step resolved it (empty
// before), the application identifier, the system clock of sign_in_clocks, and the opener
// plug-in. Any thread.
[[nodiscard]] auth::SignInSite app_sign_in_site(const fw::AppHandle& app);

} // namespace zanto
