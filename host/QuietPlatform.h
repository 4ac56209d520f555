#pragma once

// The offscreen platform, on which the demo tour runs, warns "This plugin does not support …"
// each time a window is raised, masked or told its size hints; the tour does all of these
// dozens of times and nothing is wrong. Installs a message handler that drops exactly those
// warnings and passes every other message on to the handler installed before it.
void quietPlatformNotices();
