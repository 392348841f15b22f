#include "win/MainGuard.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with a real application object (widgets on the offscreen platform), so that
// message-loop passes, timers and widgets behave as in the programs.
static int runMain(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

int main(int argc, char** argv)
{
    return win::guardedMain("tests", [&] { return runMain(argc, argv); });
}
