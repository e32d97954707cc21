// The MPRIS2 service on a private bus, read and driven through QtDBus as a
// sound applet would, over a CD of the test's making.

#include "platform/mpris_service.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace loftbar {
namespace {

constexpr int WaitMs = static_cast<int>(testing_support::defaultTimeout.count());
const QString Name = QStringLiteral("org.mpris.MediaPlayer2.loftbar");
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");

class FakeRemote : public CdRemote
{
public:
    CdNowPlaying nowPlaying() override { return now; }
    void playPause() override
    {
        ++playPauses;
        if (duringCommand)
            duringCommand();
    }
    void play() override { ++plays; }
    void pause() override {}
    void stop() override {}
    void next() override {}
    void previous() override {}
    double volume() override { return level; }
    void setVolume(double value) override { level = value; }
    void setChangedListener(std::function<void()> listener) override
    {
        changed = std::move(listener);
    }

    CdNowPlaying now;
    double level = 1.0;
    int playPauses = 0;
    int plays = 0;
    std::function<void()> duringCommand;
    std::function<void()> changed;
};

// Runs the event loop until `done` holds, at most the default wait.
bool runUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

class MprisServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        bus.setProgram(QStringLiteral("dbus-daemon"));
        bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
        bus.start();
        ASSERT_TRUE(bus.waitForReadyRead(WaitMs));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus.kill();
        bus.waitForFinished();
    }

    // Starts `service` and waits until it knows whether it serves.
    std::optional<bool> start(MprisService& service)
    {
        std::optional<bool> serving;
        QObject::connect(&service, &MprisService::settled, [&](bool s) { serving = s; });
        service.start();
        runUntil([&] { return serving.has_value(); });
        return serving;
    }

    // A method call, answered without blocking the service's thread.
    QDBusMessage call(const QString& interface, const QString& member,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(Name, Path, interface, member);
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(client.asyncCall(message));
        runUntil([&] { return watcher.isFinished(); });
        return watcher.reply();
    }
    QVariantMap all(const QString& interface)
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("GetAll"), {interface});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    }

    QProcess bus;
    QString address;
    QDBusConnection client{QString()};
    FakeRemote cd;
};

// The player's PropertiesChanged signals, as they come.
class ChangeRecorder : public QObject
{
    Q_OBJECT

public slots:
    void changed(const QDBusMessage& message)
    {
        if (message.arguments().value(0).toString() == Player)
            sent.push_back(qdbus_cast<QVariantMap>(message.arguments().value(1)));
    }

public:
    std::vector<QVariantMap> sent;
};

CdNowPlaying secondTrackPlaying()
{
    CdNowPlaying now;
    now.playback = CdPlayback::Playing;
    now.track = 2;
    now.trackLength = 150;
    now.intoTrack = 75;
    now.text = {"Second", "Singer"};
    now.album = {"Album", "Band"};
    return now;
}

TEST_F(MprisServiceTest, ServesThePlayerWithTheSpecificationsTypes)
{
    cd.now = secondTrackPlaying();
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);

    const QVariantMap root = all(QStringLiteral("org.mpris.MediaPlayer2"));
    EXPECT_EQ(root.value(QStringLiteral("Identity")).toString(),
              QStringLiteral("Quilmark Loftbar"));
    EXPECT_EQ(root.value(QStringLiteral("DesktopEntry")).toString(), QStringLiteral("loftbar"));
    for (const char* no : {"CanQuit", "CanRaise", "HasTrackList"})
        EXPECT_EQ(root.value(QString::fromLatin1(no)), QVariant(false)) << no;
    EXPECT_TRUE(root.value(QStringLiteral("SupportedUriSchemes")).toStringList().isEmpty());

    const QVariantMap player = all(Player);
    EXPECT_EQ(player.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(player.value(QStringLiteral("Position")).toLongLong(), 1'000'000);
    EXPECT_EQ(player.value(QStringLiteral("CanSeek")), QVariant(false));
    EXPECT_EQ(player.value(QStringLiteral("CanPlay")), QVariant(true));
    const QVariantMap metadata = qdbus_cast<QVariantMap>(player.value(QStringLiteral("Metadata")));
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(metadata.value(QStringLiteral("mpris:trackid"))).path(),
              QStringLiteral("/org/quilmark/loftbar/cd/track/2"));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).userType(), QMetaType::LongLong);
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 2'000'000);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:trackNumber")), QVariant(2));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Second"));
    EXPECT_EQ(qdbus_cast<QStringList>(metadata.value(QStringLiteral("xesam:artist"))),
              QStringList{QStringLiteral("Singer")});
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Album"));
}

// What changes is sent, and only that; a play that ends by itself is seen
// without anyone telling.
TEST_F(MprisServiceTest, SendsWhatChangedAlsoWhenPlayEndsByItself)
{
    cd.now = secondTrackPlaying();
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    ChangeRecorder receiver;
    std::vector<QVariantMap>& sent = receiver.sent;
    ASSERT_TRUE(client.connect(QString(), Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), &receiver,
                               SLOT(changed(QDBusMessage))));

    cd.now.playback = CdPlayback::Paused;
    cd.changed();
    ASSERT_TRUE(runUntil([&] { return sent.size() == 1; }));
    EXPECT_EQ(sent[0].keys(), QStringList{QStringLiteral("PlaybackStatus")});
    EXPECT_EQ(sent[0].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));

    cd.now.playback = CdPlayback::Playing;
    cd.changed();
    ASSERT_TRUE(runUntil([&] { return sent.size() == 2; }));
    // The end of the disc: the player tells nobody.
    cd.now = CdNowPlaying{};
    ASSERT_TRUE(runUntil([&] { return sent.size() == 3; }));
    EXPECT_EQ(sent[2].value(QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));
    EXPECT_TRUE(sent[2].contains(QStringLiteral("Metadata")));
}

// Media keys do nothing without a device: the applet is told so.
TEST_F(MprisServiceTest, CommandsAreOfferedOnlyWhileTheDeviceOpens)
{
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    ChangeRecorder receiver;
    ASSERT_TRUE(client.connect(QString(), Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), &receiver,
                               SLOT(changed(QDBusMessage))));
    const QStringList commands{QStringLiteral("CanPlay"), QStringLiteral("CanPause"),
                               QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious")};
    for (const QString& name : commands)
        EXPECT_EQ(all(Player).value(name), QVariant(true)) << name.toStdString();
    cd.now.available = false;
    cd.changed();
    ASSERT_TRUE(runUntil([&] { return receiver.sent.size() == 1; }));
    QStringList told = receiver.sent[0].keys();
    told.sort();
    QStringList wanted = commands;
    wanted.sort();
    EXPECT_EQ(told, wanted);
    const QVariantMap player = all(Player);
    for (const QString& name : commands)
        EXPECT_EQ(player.value(name), QVariant(false)) << name.toStdString();
    EXPECT_EQ(player.value(QStringLiteral("CanControl")), QVariant(true));
}

// A command may show a box and wait for the user: the caller has its answer
// by then.
TEST_F(MprisServiceTest, AnswersACallBeforeItsCommandRuns)
{
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    bool answeredMeanwhile = false;
    QDBusMessage message =
        QDBusMessage::createMethodCall(Name, Path, Player, QStringLiteral("PlayPause"));
    QDBusPendingCallWatcher watcher(client.asyncCall(message));
    cd.duringCommand = [&] { answeredMeanwhile = runUntil([&] { return watcher.isFinished(); }); };
    ASSERT_TRUE(runUntil([&] { return cd.playPauses == 1; }));
    EXPECT_TRUE(answeredMeanwhile);
    EXPECT_EQ(watcher.reply().type(), QDBusMessage::ReplyMessage);
    // Arguments a peer sends are checked against the interface's types.
    EXPECT_EQ(call(Player, QStringLiteral("Seek"), {QStringLiteral("far")}).type(),
              QDBusMessage::ErrorMessage);
    EXPECT_EQ(call(Player, QStringLiteral("Seek"), {qlonglong(5)}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(cd.plays, 0);
}

TEST_F(MprisServiceTest, WithTheNameTakenOrNoBusItStaysOut)
{
    ASSERT_TRUE(client.registerService(Name));
    {
        MprisService service(cd, address);
        EXPECT_EQ(start(service), false);
    }
    MprisService service(cd, QStringLiteral("unix:path=/nonexistent/bus"));
    EXPECT_EQ(start(service), false);
}

} // namespace
} // namespace loftbar

#include "mpris_service_test.moc"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
