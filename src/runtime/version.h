// The system's version, shown by the banner and --version.
#pragma once

namespace basic {
constexpr const char* version_text = "0.1.0";
} // namespace basic
