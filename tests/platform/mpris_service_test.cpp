// The MPRIS2 service on a private bus, read and driven through QtDBus as a
// sound applet would, over a CD of the test's making.

#include "platform/mpris_service.h"
#include "support/case_name.h"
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
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace loftbar {
namespace {

using testing_support::CaseName;

constexpr int WaitMs = static_cast<int>(testing_support::defaultTimeout.count());
const QString Name = QStringLiteral("org.mpris.MediaPlayer2.loftbar");
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Plays the CD player for the service. It counts commands and holds the state that nowPlaying
// returns, but does not link the two: play() leaves now.playback as it was, and setVolume does not
// call changed. A test alters now and then calls changed() to announce it, or leaves that call out
// to see what the service notices alone. previous() is not counted.
class FakeRemote : public CdRemote
{
public:
    CdNowPlaying nowPlaying() override { return now; }
    // The count goes up before the hook runs, so a test can see that the command has begun while
    // the hook is still waiting.
    void playPause() override
    {
        ++playPauses;
        if (duringCommand)
            duringCommand();
    }
    void play() override { ++plays; }
    void pause() override { ++pauses; }
    void stop() override { ++stops; }
    void next() override { ++nexts; }
    void previous() override {}
    double volume() override { return level; }
    void setVolume(double value) override
    {
        level = value;
        if (onVolume)
            onVolume();
    }
    // Keeps the service's callback so that tests can call it as cd.changed(). They do so after
    // start has returned true; calling an empty std::function would throw.
    void setChangedListener(std::function<void()> listener) override
    {
        changed = std::move(listener);
    }

    CdNowPlaying now;
    double level = 1.0;
    int playPauses = 0;
    int plays = 0;
    int pauses = 0;
    int stops = 0;
    int nexts = 0;
    // Runs within playPause and may spin an event loop of its own, as a command that opens a
    // dialog does.
    std::function<void()> duringCommand;
    // Runs after the new level is stored, so a listener called from it reads the new value.
    std::function<void()> onVolume;
    std::function<void()> changed;
};

// Runs the event loop until `done` holds, at most the default wait.
bool runUntil(const std::function<bool()>& done)
{
    // Each call has its own loop and timers, so calls can nest, as they do through duringCommand.
    // An outer loop told to quit returns once the inner one has returned.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    // The loop is the context of this timer, so a wait that ends early leaves no shot behind that
    // would reach a dead loop.
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    // A condition that already holds returns without running the loop. After a timeout the last
    // check decides, so false means that done did not hold at the end of the wait.
    if (!done())
        loop.exec();
    return done();
}

// The player's PropertiesChanged and Seeked signals, as they come.
class ChangeRecorder : public QObject
{
    Q_OBJECT

public slots:
    void changed(const QDBusMessage& message)
    {
        // PropertiesChanged carries the interface name first and the changed values second. The
        // root interface shares this object path, so a change of its properties would arrive here
        // too and is passed over.
        if (message.arguments().value(0).toString() == Player)
            sent.push_back(qdbus_cast<QVariantMap>(message.arguments().value(1)));
    }

    void seeked(qlonglong position) { jumps.push_back(position); }

public:
    std::vector<QVariantMap> sent;
    std::vector<qlonglong> jumps;
};

// Runs each test on a dbus-daemon of its own, with client as the applet's side of it. A service is
// a local of the test body, so it is gone before TearDown stops the bus.
class MprisServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        bus.setProgram(QStringLiteral("dbus-daemon"));
        // --print-address=1 writes the address to standard output, where readLine picks it up, and
        // --nofork keeps the daemon in the process that kill reaches later.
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
        // The next test uses the connection name again. If it were still registered, connectToBus
        // would hand back the old connection to the dead bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus.kill();
        bus.waitForFinished();
    }

    // Starts `service` and waits until it knows whether it serves.
    std::optional<bool> start(MprisService& service)
    {
        // Stays empty if settled does not come within the wait. Comparing with true or with false
        // then fails, so a hang is not taken for a refusal.
        std::optional<bool> serving;
        // Connected before start(), so an answer given during that call is not missed.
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
    // Properties.Set of the player, its value as a variant.
    QDBusMessage set(const QString& name, const QVariant& value)
    {
        // The value travels inside a QDBusVariant because Set takes a variant as its third
        // argument; a bare value is one of the wrong calls further down.
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {Player, name, QVariant::fromValue(QDBusVariant(value))});
    }
    // Records the player's signals from now on.
    void listen(ChangeRecorder& receiver)
    {
        ASSERT_TRUE(client.connect(
            QString(), Path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), &receiver, SLOT(changed(QDBusMessage))));
        ASSERT_TRUE(client.connect(QString(), Path, Player, QStringLiteral("Seeked"), &receiver,
                                   SLOT(seeked(qlonglong))));
    }
    QVariantMap all(const QString& interface)
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("GetAll"), {interface});
        // A failed call gives an empty map, so it shows up as missing properties in the test that
        // asked.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    }

    QProcess bus;
    QString address;
    // Not connected until SetUp, because the address is known only once the daemon has printed it.
    QDBusConnection client{QString()};
    FakeRemote cd;
};

// Times are in CD frames, 75 to the second: a length of 150 is 2 s, or 2,000,000 microseconds on
// the bus, and a position of 75 is 1 s, or 1,000,000.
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
    // Metadata is a map within the map, which QtDBus hands over still marshalled, so it needs a
    // qdbus_cast of its own.
    const QVariantMap metadata = qdbus_cast<QVariantMap>(player.value(QStringLiteral("Metadata")));
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(metadata.value(QStringLiteral("mpris:trackid"))).path(),
              QStringLiteral("/org/quilmark/loftbar/cd/track/2"));
    // The type is checked apart from the value, since toLongLong would also convert a 32-bit
    // number, and a peer would then see type i where it expects x.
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
    // The track and its texts are the same as before, so Metadata must not come along.
    EXPECT_EQ(sent[0].keys(), QStringList{QStringLiteral("PlaybackStatus")});
    EXPECT_EQ(sent[0].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));

    cd.now.playback = CdPlayback::Playing;
    cd.changed();
    ASSERT_TRUE(runUntil([&] { return sent.size() == 2; }));
    // The end of the disc: the player tells nobody.
    cd.now = CdNowPlaying{};
    // There is no changed() call here, so the service has to find the stop by looking at
    // nowPlaying itself.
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
    // A default CdNowPlaying counts as available, so all four start as true.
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
    // CanControl stays true: it says that the player takes commands in principle, not that they
    // would work at the moment.
    EXPECT_EQ(player.value(QStringLiteral("CanControl")), QVariant(true));
}

// A command may show a box and wait for the user: the caller has its answer
// by then.
TEST_F(MprisServiceTest, AnswersACallBeforeItsCommandRuns)
{
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    bool answeredMeanwhile = false;
    // Sent by hand and not with call(), because the hook below needs the watcher to see whether
    // the reply is in.
    QDBusMessage message =
        QDBusMessage::createMethodCall(Name, Path, Player, QStringLiteral("PlayPause"));
    QDBusPendingCallWatcher watcher(client.asyncCall(message));
    // The hook waits inside the command for the reply to that same command. If the service
    // answered after running it, the reply could not come, the wait would run out and the flag
    // would stay false.
    cd.duringCommand = [&] { answeredMeanwhile = runUntil([&] { return watcher.isFinished(); }); };
    ASSERT_TRUE(runUntil([&] { return cd.playPauses == 1; }));
    EXPECT_TRUE(answeredMeanwhile);
    EXPECT_EQ(watcher.reply().type(), QDBusMessage::ReplyMessage);
    // Arguments a peer sends are checked against the interface's types.
    EXPECT_EQ(call(Player, QStringLiteral("Seek"), {QStringLiteral("far")}).type(),
              QDBusMessage::ErrorMessage);
    // A well-formed Seek is answered without an error although CanSeek is false, and it starts no
    // play.
    EXPECT_EQ(call(Player, QStringLiteral("Seek"), {qlonglong(5)}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(cd.plays, 0);
}

// Every jump is told with Seeked, after the new track's metadata; the run of
// time is not, and Position is never among the changed properties.
TEST_F(MprisServiceTest, TellsJumpsWithSeekedAndNeverSendsThePosition)
{
    cd.now = secondTrackPlaying();
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    ChangeRecorder receiver;
    listen(receiver);

    // Play runs into track 3 by itself: new metadata, no jump.
    cd.now.track = 3;
    // If this step were told as a jump, jumps[0] would be 10 / 75 s, about 133,333 microseconds,
    // and not the 0 expected below.
    cd.now.intoTrack = 10;
    cd.changed();
    ASSERT_TRUE(runUntil([&] { return receiver.sent.size() == 1; }));
    // Previous to the start of track 3, with nothing else changing.
    cd.now.intoTrack = 0;
    // The counter marks the new position as a jump; the step before changed track and position
    // without it and must stay silent.
    ++cd.now.jumps;
    cd.changed();
    ASSERT_TRUE(runUntil([&] { return receiver.jumps.size() == 1; }));
    EXPECT_EQ(receiver.jumps[0], 0);
    // Next to track 4, 2 s in (a play from a kept place).
    cd.now.track = 4;
    cd.now.intoTrack = 150;
    ++cd.now.jumps;
    cd.changed();
    ASSERT_TRUE(runUntil([&] { return receiver.jumps.size() == 2; }));
    EXPECT_EQ(receiver.jumps[1], 2'000'000);
    // Messages from one sender arrive in order, so finding both metadata changes here when the
    // second Seeked has come shows that they were sent earlier. The jump within track 3 added
    // none.
    EXPECT_EQ(receiver.sent.size(), 2u) << "the metadata of track 4 came first";
    for (const QVariantMap& changed : receiver.sent)
        EXPECT_FALSE(changed.contains(QStringLiteral("Position")));
}

TEST_F(MprisServiceTest, ATrackWithoutATitleIsCalledByItsNumber)
{
    cd.now = secondTrackPlaying();
    cd.now.track = 3;
    // With empty texts the title falls back to the track number, while the artist is left out and
    // not sent as an empty entry.
    cd.now.text = {};
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    const QVariantMap metadata =
        qdbus_cast<QVariantMap>(all(Player).value(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Track 3"));
    EXPECT_FALSE(metadata.contains(QStringLiteral("xesam:artist")));
}

// Volume is the CD's software gain; a rate of 0 pauses, other rates are refused.
TEST_F(MprisServiceTest, VolumeAndRateAreWritable)
{
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    ChangeRecorder receiver;
    listen(receiver);

    EXPECT_EQ(set(QStringLiteral("Volume"), 0.5).type(), QDBusMessage::ReplyMessage);
    // Read as soon as the reply is in, so the level must be set by then. A rate of 0 is different:
    // its pause may run after the answer, so further down it is waited for.
    EXPECT_EQ(cd.level, 0.5);
    EXPECT_EQ(all(Player).value(QStringLiteral("Volume")), QVariant(0.5));
    EXPECT_EQ(set(QStringLiteral("Volume"), -2.0).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(cd.level, 0.0) << "below 0 is 0";
    EXPECT_EQ(set(QStringLiteral("Volume"), 3.0).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(cd.level, 1.0) << "a gain above 1 would clip";

    EXPECT_EQ(set(QStringLiteral("Rate"), 1.0).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage faster = set(QStringLiteral("Rate"), 2.0);
    EXPECT_EQ(faster.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    EXPECT_EQ(set(QStringLiteral("Rate"), 0.0).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(runUntil([&] { return cd.pauses == 1; }));
    // A rate of 0 is not stored: it pauses, and Rate still reads 1.0.
    EXPECT_EQ(all(Player).value(QStringLiteral("Rate")), QVariant(1.0));
}

TEST_F(MprisServiceTest, AVolumeChangeIsToldAndTheSameVolumeIsNot)
{
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    ChangeRecorder receiver;
    listen(receiver);
    // The fake does not announce its volume by itself, so this hook reports the change.
    cd.onVolume = [&] { cd.changed(); };
    ASSERT_EQ(set(QStringLiteral("Volume"), 0.25).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(runUntil([&] { return receiver.sent.size() == 1; }));
    EXPECT_EQ(receiver.sent[0], (QVariantMap{{QStringLiteral("Volume"), 0.25}}));
    set(QStringLiteral("Volume"), 0.25);
    set(QStringLiteral("Volume"), 0.75);
    // The repeated 0.25 was sent before 0.75, so a signal for it would have taken index 1 in the
    // list.
    ASSERT_TRUE(runUntil([&] { return receiver.sent.size() >= 2; }));
    EXPECT_EQ(receiver.sent.size(), 2u);
    EXPECT_EQ(receiver.sent[1], (QVariantMap{{QStringLiteral("Volume"), 0.75}}));
}

struct WrongCall
{
    const char* name;
    const char* interface;
    const char* member;
    QVariantList arguments;
    const char* error;
};

class MprisWrongCalls : public MprisServiceTest, public testing::WithParamInterface<WrongCall>
{
};

// The bus's own errors, and no command run.
TEST_P(MprisWrongCalls, AnswerWithTheBussErrors)
{
    const WrongCall& row = GetParam();
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    const QDBusMessage reply =
        call(QString::fromLatin1(row.interface), QString::fromLatin1(row.member), row.arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QString::fromLatin1(row.error))
        << reply.errorMessage().toStdString();
    // A call behind it is answered, so whatever the wrong one started has run.
    EXPECT_EQ(call(QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(cd.nexts + cd.stops + cd.pauses + cd.plays + cd.playPauses, 0);
    EXPECT_EQ(cd.level, 1.0);
}

const char* const InvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
const char* const Props = "org.freedesktop.DBus.Properties";
const char* const PlayerName = "org.mpris.MediaPlayer2.Player";
// 20,971,520 characters, made once; the two rows that use it share its data, as QString copies on
// write. It has to stand above wrongCalls, since globals like these are initialised in the order
// of their definition.
const QString Huge(20 * 1024 * 1024, QLatin1Char('x'));

// Types are taken strictly: the int 1 is refused for Volume although it could be converted to a
// double, and NaN is refused although it is a double, since it has no place in the range from 0 to
// 1. A bare 0.5 without its variant fails too. The last three rows have well-formed arguments and
// fail for other reasons, so each has its own error name.
const WrongCall wrongCalls[] = {
    {"SeekWithAString", PlayerName, "Seek", {QStringLiteral("far")}, InvalidArgs},
    {"NextWithAnArgument", PlayerName, "Next", {1}, InvalidArgs},
    {"StopWithAnArgument", PlayerName, "Stop", {QStringLiteral("now")}, InvalidArgs},
    {"SetPositionWithoutATrack", PlayerName, "SetPosition", {qlonglong(5)}, InvalidArgs},
    {"OpenUriWithANumber", PlayerName, "OpenUri", {5}, InvalidArgs},
    {"OpenUriHuge", PlayerName, "OpenUri", {Huge}, InvalidArgs},
    {"VolumeAsAString",
     Props,
     "Set",
     {QString::fromLatin1(PlayerName), QStringLiteral("Volume"),
      QVariant::fromValue(QDBusVariant(QStringLiteral("loud")))},
     InvalidArgs},
    {"VolumeAsAHugeString",
     Props,
     "Set",
     {QString::fromLatin1(PlayerName), QStringLiteral("Volume"),
      QVariant::fromValue(QDBusVariant(Huge))},
     InvalidArgs},
    {"VolumeAsAnInteger",
     Props,
     "Set",
     {QString::fromLatin1(PlayerName), QStringLiteral("Volume"),
      QVariant::fromValue(QDBusVariant(1))},
     InvalidArgs},
    {"VolumeNotANumber",
     Props,
     "Set",
     {QString::fromLatin1(PlayerName), QStringLiteral("Volume"),
      QVariant::fromValue(QDBusVariant(std::nan("")))},
     InvalidArgs},
    {"RateAsAString",
     Props,
     "Set",
     {QString::fromLatin1(PlayerName), QStringLiteral("Rate"),
      QVariant::fromValue(QDBusVariant(QStringLiteral("0")))},
     InvalidArgs},
    {"SetWithoutAVariant",
     Props,
     "Set",
     {QString::fromLatin1(PlayerName), QStringLiteral("Volume"), 0.5},
     InvalidArgs},
    {"GetWithOneArgument", Props, "Get", {QString::fromLatin1(PlayerName)}, InvalidArgs},
    {"SetAReadOnlyProperty",
     Props,
     "Set",
     {QString::fromLatin1(PlayerName), QStringLiteral("PlaybackStatus"),
      QVariant::fromValue(QDBusVariant(QStringLiteral("Playing")))},
     "org.freedesktop.DBus.Error.PropertyReadOnly"},
    {"GetAnUnknownProperty",
     Props,
     "Get",
     {QString::fromLatin1(PlayerName), QStringLiteral("Loudness")},
     "org.freedesktop.DBus.Error.UnknownProperty"},
    {"AnUnknownMethod", PlayerName, "Rewind", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
};

INSTANTIATE_TEST_SUITE_P(Mpris, MprisWrongCalls, testing::ValuesIn(wrongCalls), CaseName());

// Argument names are the MPRIS specification's, so clients and tools show them.
TEST_F(MprisServiceTest, IntrospectionNamesTheArgumentsAsTheSpecificationDoes)
{
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QString xml = reply.arguments().value(0).toString();
    // The strings include line breaks and an indentation of six spaces, so they also pin the
    // layout of the XML, and a change of that alone fails here.
    for (const char* wanted :
         {"<method name=\"Seek\">\n      <arg name=\"Offset\" type=\"x\" direction=\"in\"/>",
          "<arg name=\"TrackId\" type=\"o\" direction=\"in\"/>\n"
          "      <arg name=\"Position\" type=\"x\" direction=\"in\"/>",
          "<arg name=\"Uri\" type=\"s\" direction=\"in\"/>",
          "<signal name=\"Seeked\">\n      <arg name=\"Position\" type=\"x\"/>",
          "<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>",
          "<interface name=\"org.mpris.MediaPlayer2\">"})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(wanted))) << wanted;
    EXPECT_FALSE(xml.contains(QStringLiteral("arg_")));
}

// A flood of commands runs few of them: one repeated before it ran runs
// once, and a call that changes nothing is answered without work.
TEST_F(MprisServiceTest, AFloodOfCommandsRunsFewOfThem)
{
    cd.now = secondTrackPlaying();
    MprisService service(cd, address);
    ASSERT_EQ(start(service), true);
    std::vector<std::unique_ptr<QDBusPendingCallWatcher>> calls;
    for (int i = 0; i < 10'000; ++i) {
        // Stop and Next take turns, 5,000 of each, so no call repeats the one just before it.
        // Joining equal neighbours alone would still run all 10,000.
        const QString member = i % 2 == 0 ? QStringLiteral("Stop") : QStringLiteral("Next");
        calls.push_back(std::make_unique<QDBusPendingCallWatcher>(
            client.asyncCall(QDBusMessage::createMethodCall(Name, Path, Player, member))));
    }
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(calls.begin(), calls.end(),
                           [](const auto& c) { return c->isFinished(); });
    }));
    // Calls whose command is dropped are answered like the others, so the limit shows in the
    // counts of the fake and not in the replies.
    for (const auto& c : calls)
        EXPECT_EQ(c->reply().type(), QDBusMessage::ReplyMessage);
    // The rest of a flood over the pending few is dropped.
    EXPECT_GT(cd.stops, 0);
    EXPECT_LT(cd.stops + cd.nexts, 200) << cd.stops << " stops, " << cd.nexts << " nexts";
}

TEST_F(MprisServiceTest, WithTheNameTakenOrNoBusItStaysOut)
{
    // The client owns the name first, so the service cannot get it and has to report false.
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
    // gtest takes its own flags out of argv before Qt sees it. The QCoreApplication has to live
    // while the tests run, as the event loops, timers and QtDBus need it.
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
