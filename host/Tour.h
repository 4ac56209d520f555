#pragma once

#include <QString>

class HostWindow;

// The demo tour: opens every window kind the module has, works each as a user would show it
// (a category's products listed, an entry dialog open on a product), saves a screenshot of
// every step into a folder and prints the paths. Returns the number of window kinds shown.
int runTour(HostWindow *host, const QString &folder);
