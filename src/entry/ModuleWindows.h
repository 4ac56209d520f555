#pragma once

namespace vorn {

// Registers the window class of each kind that exists (idempotent).
void registerModuleWindows();

} // namespace vorn
