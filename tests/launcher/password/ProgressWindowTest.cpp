#include "LockChangeFixture.h"
#include "LockChangeRun.h"
#include "PChangePassword.h"
#include "frmPasswordProgress.h"

#include "controls/MessageBox.h"
#include "controls/ProgressBar.h"
#include "controls/TextBox.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::patternBytes;

namespace {

// What the progress window showed at one pass of its message loop, beside what the disk held then.
struct Sample
{
    int bar = 0;
    int max = 0;
    int logLines = 0;
    int onDisk = 0; // documents under the new password
};

} // namespace

// A change over many documents of a local library, written as one group on the walk's threads, half of them
// re-keyed by an earlier run: the bar and the log never run ahead of the documents the disk holds re-keyed, and
// the window's message loop runs while the group is worked on, with the bar part way.
TEST_F(LockChangeFixture, ProgressWindowFollowsTheDocumentsDone)
{
    constexpr int kDocuments = 1200;
    PChangePassword::setBatchSize(100000);
    auto name = [](int i) { return QStringLiteral("F%1/d%2.doc").arg(i % 5).arg(i); };
    for (int i = 0; i < kDocuments; ++i)
        encrypted(name(i), patternBytes(600, i), i % 2 ? kNew : kOld);
    const auto onDisk = [&] {
        int n = 0;
        for (int i = 0; i < kDocuments; ++i)
            n += trailer(name(i)).openPassword == kNew;
        return n;
    };

    std::vector<Sample> samples;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const auto* window = qobject_cast<frmPasswordProgress*>(w);
            if (!window || !window->isVisible() || samples.size() > 400)
                continue;
            Sample s;
            s.bar = window->pb->value();
            s.max = window->pb->Max();
            s.logLines = int(window->edt->Text().count(QStringLiteral("\r\n")));
            s.onDisk = onDisk();
            samples.push_back(s);
        }
    });
    sampler.start(0);
    controls::MessageBoxAnswers answers;
    ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Completed);
    sampler.stop();

    ASSERT_FALSE(samples.empty());
    bool partWay = false;
    for (const Sample& s : samples) {
        ASSERT_EQ(s.max, kDocuments + 1);
        EXPECT_EQ(s.logLines, s.bar - 1);
        ASSERT_LE(s.bar - 1, s.onDisk) << "the bar shows documents done that the disk does not hold";
        partWay = partWay || (s.bar > 1 && s.bar < s.max);
    }
    EXPECT_TRUE(partWay) << "the window never ran while the group was worked on";
    EXPECT_EQ(onDisk(), kDocuments);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
}
