#pragma once

#include <QString>
#include <QStringList>

class HostWindow;

// The demo tour: opens every window kind the module has, works each as a user would show it
// (a category's products listed, an entry dialog open on a product), saves a screenshot of
// every step into a folder and prints the paths. Nobody is at the screen to answer a message
// box, so one that shows is printed on standard error, closed unanswered and ends the tour.
struct TourResult
{
    int shown = 0;
    // "title: text" of each message box the tour met; the tour ended at the first.
    QStringList messages;
};
TourResult runTour(HostWindow *host, const QString &folder);
