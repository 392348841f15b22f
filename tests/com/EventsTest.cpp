/*
 * Checks event hooks on local QObject sources. connectEvent finds a signal by name without regard
 * to case and hands its arguments to a handler as a QVariantList. Changes the handler makes to
 * by-reference arguments are copied back to the emitter. Raiser emits the signals, and its
 * raiseBeforeSave returns the Cancel the handlers left. Other tests cover handlers that throw,
 * hooks that are refused, and a hook whose source is destroyed.
 */
#include "com/Errors.h"
#include "com/Events.h"

#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class Raiser : public QObject
{
    Q_OBJECT

public:
    // What the raiser sees after the event: the Cancel that its handlers left.
    bool raiseBeforeSave(QObject* doc, bool saveAsUi)
    {
        // cancel starts false and goes by reference, so a handler can only turn it on.
        bool cancel = false;
        emit DocumentBeforeSave(doc, saveAsUi, cancel);
        return cancel;
    }

signals:
    void DocumentBeforeSave(QObject* Doc, bool SaveAsUI, bool& Cancel);
    void WindowActivate(QObject* Doc, QObject* Wn);
};

} // namespace

TEST(Events, HandlerSeesTheArgumentsAndSetsCancel)
{
    auto raiser = std::make_shared<Raiser>();
    const com::Object source(raiser);
    QObject doc;
    doc.setObjectName("Report.doc");
    QVariantList seen;
    // The lower-case name still reaches DocumentBeforeSave. Setting args[2] is what makes
    // raiseBeforeSave return true.
    com::EventConnection hook = com::connectEvent(source, "documentbeforesave", [&](QVariantList& args) {
        seen = args;
        args[2] = true;
    });
    EXPECT_TRUE(hook.isConnected());
    EXPECT_TRUE(raiser->raiseBeforeSave(&doc, true));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(com::toObject(seen[0]).local(), &doc); // objects arrive as references
    EXPECT_TRUE(seen[1].toBool());

    hook.disconnect();
    seen.clear();
    EXPECT_FALSE(raiser->raiseBeforeSave(&doc, false));
    EXPECT_TRUE(seen.isEmpty());
}

TEST(Events, FailingHandlersStopInsideTheHook)
{
    auto raiser = std::make_shared<Raiser>();
    const com::Object source(raiser);
    int calls = 0;
    auto first = com::connectEvent(source, "DocumentBeforeSave", [&](QVariantList& args) {
        ++calls;
        args[2] = true;
        throw win::Error(5, "handler failed");
    });
    auto second = com::connectEvent(source, "DocumentBeforeSave", [&](QVariantList&) {
        ++calls;
        throw std::runtime_error("also failed");
    });
    // The second handler still runs after the first throws, and neither exception leaves the emit.
    // The first handler set args[2] before throwing, yet cancel stays false.
    bool cancel = false;
    EXPECT_NO_THROW(cancel = raiser->raiseBeforeSave(nullptr, false));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(cancel); // a handler that failed changes nothing
}

TEST(Events, RefusesWhatCannotBeHooked)
{
    auto raiser = std::make_shared<Raiser>();
    const auto number = [](auto&& f) {
        try {
            f();
        } catch (const win::Error& e) {
            return e.number();
        }
        return 0;
    };
    // An unknown event name and a null source are refused with different error numbers.
    EXPECT_EQ(number([&] { com::connectEvent(com::Object(raiser), "NoSuchEvent", [](QVariantList&) {}); }),
              com::kErrMemberNotFound);
    EXPECT_EQ(number([&] { com::connectEvent(com::Object(), "WindowActivate", [](QVariantList&) {}); }),
              com::kErrObjectNotSet);

    // The hook goes with its source.
    auto hook = com::connectEvent(com::Object(raiser), "WindowActivate", [](QVariantList&) {});
    // Releasing the last shared_ptr destroys the raiser, so its hook reports itself disconnected.
    raiser.reset();
    EXPECT_FALSE(hook.isConnected());
}

#include "EventsTest.moc"
