#include "framework/core/acl.h"
#include "framework/core/glob_match.h"

namespace fw::acl {

// Window labels are ASCII identifiers, so '?' stands for one byte.
bool label_glob_matches(std::string_view glob, std::string_view label) {
  return glob_matches(glob, label, QuestionMark::AnyOneByte);
}

} // namespace fw::acl
