#pragma once

#include "InstallFixture.h"
#include "TUninstallForm.h"
#include "TestEnv.h"

#include <QStringList>
#include <memory>
#include <string>
#include <utility>

// A test with the product installed (or not) in its own home and registry, and the uninstaller's window.
class UninstallerTest : public testsupport::IsolatedTest
{
protected:
    // Installs the fixture into work() + "prog/"; a failure of the fixture fails the test.
    void install();
    std::unique_ptr<TUninstallForm> newForm();
    // Presses the window's button as a person would.
    static void click(TUninstallForm& form);
    static QString text(TUninstallForm& form, const char* labelName);
    static int bar(TUninstallForm& form);
    static QString button(TUninstallForm& form);

    // Each file, folder and link below root with its type, mode, size and content hash, a sorted line each.
    static std::string treeListing(const QString& root);

    testsupport::InstallFixture fixture;
    QList<std::pair<QString, int>> progress; // what the window showed, step by step
};
