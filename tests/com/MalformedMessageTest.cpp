#include "RunningHost.h"
#include "TestEnv.h"
#include "com/RemoteDispatch.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// An object reference as any peer may send it: whatever text for the exporting process's name.
struct RawRef
{
    QString service;
    QDBusObjectPath path;
};

} // namespace

Q_DECLARE_METATYPE(RawRef)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const RawRef& ref)
{
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RawRef& ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

} // namespace

class MalformedMessage : public testsupport::IsolatedTest
{
};

// A reference in a call whose process name the bus would refuse is a call error for the caller, and the host
// goes on (with the edits of the person using it) instead of ending in the bus library's argument check.
TEST_F(MalformedMessage, AReferenceToNoValidProcessIsACallErrorAndTheHostGoesOn)
{
    ASSERT_TRUE(testsupport::sessionBusReachable());
    qDBusRegisterMetaType<RawRef>();
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(DOSSARA_BIN_DIR "/OfficeHost"), {"excel", "--headless"});
    ASSERT_TRUE(host.waitForStarted());
    const com::Object excel = testsupport::waitForRunningObject(host, "Excel.Application");
    ASSERT_FALSE(excel.isNull()) << "the host did not come up";
    const auto* proxy = dynamic_cast<const com::detail::RemoteDispatch*>(excel.dispatch().get());
    ASSERT_NE(proxy, nullptr);

    const QString badNames[] = {
        "nodot", "a..b", ".a.b", "a.b.", "1a.b", "a.b c", "a.b\u00e9", ":", ":1", "org.a/b", QString(256, 'a') + ".b",
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QString& name : badNames) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(proxy->service(), proxy->path(), "org.dossara.Com.Object", "Call");
        const RawRef ref{name, QDBusObjectPath("/com/o1")};
        call.setArguments({QString("FileDialog"), QVariant::fromValue(QVariantList{QVariant::fromValue(ref)})});
        const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << name.toStdString();
        EXPECT_TRUE(reply.errorName().startsWith("org.dossara.Com.Error.")) << reply.errorName().toStdString();
        EXPECT_TRUE(reply.errorMessage().contains(name.left(300))) << reply.errorMessage().toStdString();
        ASSERT_EQ(host.state(), QProcess::Running) << "the host ended on " << name.toStdString();
    }
    excel.getObject("Workbooks").call("Add");
    EXPECT_EQ(excel.getObject("ActiveWorkbook").get("Name").toString(), "Book1");
    host.kill();
    host.waitForFinished();
}
