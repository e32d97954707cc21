/*
 * Serves the CD on D-Bus as an MPRIS player, turning method calls into CdRemote commands and
 * changes of the CD into signals. start() connects on a detached thread, which queues connected()
 * onto the service's own thread; that registers the object and asks for the name, and nameReply()
 * opens the gate m_serving that publish() needs. A call travels from MprisObject through handle()
 * to answer(), and a player command goes on to later() and runPending(), so the reply does not
 * wait for the command. Property reads and publish() share the short-lived reading in m_now, which
 * must be dropped whenever the CD may have changed.
 */
#include "platform/mpris_service.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cmath>
#include <mutex>
#include <thread>

namespace loftbar {

namespace {

// Clients find players by the org.mpris.MediaPlayer2 prefix of the bus name, and look for the
// player at the fixed path below, so neither can be chosen freely.
const QString ServiceName = QStringLiteral("org.mpris.MediaPlayer2.loftbar");
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Qt's own label for this connection, not a name on the bus. It keeps the connection apart from
// Qt's shared session connection, and the same label must be used to connect and to disconnect.
const QString ConnectionName = QStringLiteral("loftbar-mpris");
// The flag and the reply code are values the D-Bus protocol fixes for RequestName.
constexpr quint32 DoNotQueue = 4;
constexpr quint32 PrimaryOwner = 1;

// No argument the player takes is longer: a track id, an interface or a
// property name, a URI it would not open anyway.
constexpr qsizetype LongestText = 4096;
// Commands run at most this often, so that a flood of them leaves the bar's
// thread free most of the time; a media key held down repeats more slowly.
constexpr int CommandSpacingMs = 20;
// More waiting than a person can mean: the oldest is dropped, so that the
// last command sent is the one that holds.
constexpr std::size_t MostPending = 4;
// How long what the CD said stays good for a property read.
constexpr qint64 NowFreshMs = 50;

// The interfaces as the MPRIS2 specification names them, arguments included.
const char* const Introspection = R"xml(  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect">
      <arg name="xml_data" type="s" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.DBus.Peer">
    <method name="Ping"/>
    <method name="GetMachineId">
      <arg name="machine_uuid" type="s" direction="out"/>
    </method>
  </interface>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek">
      <arg name="Offset" type="x" direction="in"/>
    </method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri">
      <arg name="Uri" type="s" direction="in"/>
    </method>
    <signal name="Seeked">
      <arg name="Position" type="x"/>
    </signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read">
      <annotation name="org.freedesktop.DBus.Property.EmitsChangedSignal" value="false"/>
    </property>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)xml";

QString fromUtf8(const std::string& text)
{
    // The length is passed along, so the text does not end at an embedded null byte. Bytes that
    // are not valid UTF-8 become replacement characters instead of failing.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

qlonglong microseconds(CdFrame frames)
{
    // Widened to 64 bits before multiplying, since a 32-bit product would overflow from 2148
    // frames on. Multiplying first keeps the fraction of a second: at 75 frames a second, 100
    // frames give 1333333, while dividing first would give 1000000.
    return static_cast<qlonglong>(frames) * 1'000'000 / CdFramesPerSecond;
}

QVariantMap metadata(const CdNowPlaying& now)
{
    // The value types matter as much as the keys: the track id must travel as an object path and
    // the artists as lists of strings, or clients that check types ignore them.
    QVariantMap map;
    // Track 0 stands for no current track. The map then holds the specification's NoTrack id and
    // nothing else, so no title or length of an earlier track lingers in an applet.
    if (now.track == 0) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(
                       QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   QStringLiteral("/org/quilmark/loftbar/cd/track/%1").arg(now.track))));
    map.insert(QStringLiteral("mpris:length"), microseconds(now.trackLength));
    map.insert(QStringLiteral("xesam:trackNumber"), now.track);
    // Applets show the title first; a disc without text still has tracks.
    map.insert(QStringLiteral("xesam:title"), now.text.title.empty()
                                                  ? QStringLiteral("Track %1").arg(now.track)
                                                  : fromUtf8(now.text.title));
    // Artist and album keys are left out when the text is empty, so a client sees the value as
    // unknown instead of showing a blank one.
    if (!now.text.performer.empty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{fromUtf8(now.text.performer)});
    if (!now.album.title.empty())
        map.insert(QStringLiteral("xesam:album"), fromUtf8(now.album.title));
    if (!now.album.performer.empty())
        map.insert(QStringLiteral("xesam:albumArtist"), QStringList{fromUtf8(now.album.performer)});
    return map;
}

QString playbackStatus(CdPlayback playback)
{
    // There is no default label, so a compiler can warn when a new state is not handled here.
    // Stopped leaves the switch and shares the final return, which also gives other values a valid
    // status.
    switch (playback) {
    case CdPlayback::Playing:
        return QStringLiteral("Playing");
    case CdPlayback::Paused:
        return QStringLiteral("Paused");
    case CdPlayback::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

bool tooLong(const QVariant& value)
{
    // The limit itself still passes: a text of 4096 characters is accepted, one of 4097 refused.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().size() > LongestText;
    case QMetaType::QByteArray:
        return value.toByteArray().size() > LongestText;
    // The texts of a list are added up, so many short ones cannot get past the limit: four of 1500
    // characters make 6000 and are refused.
    case QMetaType::QStringList: {
        qsizetype total = 0;
        for (const QString& text : value.toStringList())
            total += text.size();
        return total > LongestText;
    }
    default:
        break;
    }
    // The D-Bus types get their ids at run time, so they cannot be case labels above. A variant is
    // unwrapped by recursion, which measures the value given to Set as well as variants nested
    // inside it.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return tooLong(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path().size() > LongestText;
    return false;
}

QDBusMessage invalidArgs(const QDBusMessage& call, const QString& why)
{
    return call.createErrorReply(QDBusError::InvalidArgs, why);
}

} // namespace

// The connection is made away from the bar's thread; what it gives is
// handed back only while the service still exists.
struct MprisStart
{
    // Guards `service`, which the connecting thread reads and the destructor clears. The struct is
    // shared by both, so it outlives whichever of them ends first.
    std::mutex mutex;
    MprisService* service = nullptr;
};

// Our one object path, answered by hand so that every call is checked
// before it costs anything and wrong arguments get the bus's own errors.
class MprisObject final : public QDBusVirtualObject
{
public:
    MprisObject(MprisService& service, QObject* parent)
        : QDBusVirtualObject(parent), m_service(service)
    {
    }
    // Gives the bare interface elements without an enclosing node element; answer() adds that
    // itself when it replies to Introspect.
    QString introspect(const QString&) const override { return QString::fromLatin1(Introspection); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning true tells Qt the message is dealt with; on false Qt goes on to its own
        // handling of it.
        return m_service.handle(message, connection);
    }

private:
    // A plain reference is enough, because this object is a child of the service and the service
    // unregisters it before going away.
    MprisService& m_service;
};

MprisService::MprisService(CdRemote& cd, QString bus, QObject* parent)
    : QObject(parent), m_cd(cd), m_address(std::move(bus)), m_object(new MprisObject(*this, this)),
      m_start(std::make_shared<MprisStart>())
{
    m_start->service = this;
    m_whilePlaying.setInterval(500);
    connect(&m_whilePlaying, &QTimer::timeout, this, &MprisService::publish);
    m_runPending.setSingleShot(true);
    connect(&m_runPending, &QTimer::timeout, this, &MprisService::runPending);
    // The cached reading is dropped before publishing. Otherwise publish() could compare a reading
    // up to 50 ms old, find nothing new and leave the change unannounced.
    m_cd.setChangedListener([this] {
        m_now.reset();
        publish();
    });
}

MprisService::~MprisService()
{
    // The listener captures `this`, so it is taken away before anything else is torn down.
    m_cd.setChangedListener({});
    {
        // From here on the connecting thread finds no service and closes the connection itself. If
        // it got the lock first, its queued call is discarded by Qt together with this object.
        const std::lock_guard lock(m_start->mutex);
        m_start->service = nullptr;
    }
    if (m_bus) {
        // Unregistered first so that no further call reaches the object. Our own handle is then
        // dropped before disconnecting, because Qt keeps a connection open while handles to it
        // remain.
        m_bus->unregisterObject(ObjectPath);
        m_bus.reset();
        QDBusConnection::disconnectFromBus(ConnectionName);
    }
}

void MprisService::start()
{
    if (m_started)
        return;
    // Set before the thread starts and not cleared on failure, so a service makes one attempt in
    // its life and the connection label is not used twice.
    m_started = true;
    // A bus that does not answer must not hold up the bar: the thread alone
    // waits, and what it finds comes back through the event loop.
    std::thread([start = m_start, address = m_address] {
        QDBusConnection bus =
            address.isEmpty()
                ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, ConnectionName)
                : QDBusConnection::connectToBus(address, ConnectionName);
        // Taken only after the connection attempt, so a destructor running meanwhile does not wait
        // for a slow bus. It is held until the call is queued, so the service cannot vanish
        // between the check and its use.
        const std::lock_guard lock(start->mutex);
        if (!start->service) {
            QDBusConnection::disconnectFromBus(ConnectionName);
            return;
        }
        QMetaObject::invokeMethod(
            start->service, [service = start->service, bus] { service->connected(bus); },
            Qt::QueuedConnection);
    }).detach();
}

void MprisService::connected(QDBusConnection bus)
{
    m_bus = std::make_unique<QDBusConnection>(bus);
    // The object is registered before the name is requested, so a client that reacts to the name
    // appearing already finds something to talk to.
    if (!m_bus->isConnected() ||
        !m_bus->registerVirtualObject(ObjectPath, static_cast<MprisObject*>(m_object))) {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(ConnectionName);
        emit settled(false);
        return;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << ServiceName << DoNotQueue;
    // The watcher is a child of the service, so a reply that comes after the service is gone calls
    // nothing.
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<quint32> reply = *call;
                call->deleteLater();
                // An error reply is passed on as 0, which is not PrimaryOwner, so a failed request
                // ends the same way as a name already taken.
                nameReply(reply.isValid() ? reply.value() : 0);
            });
}

void MprisService::nameReply(quint32 result)
{
    if (result != PrimaryOwner) {
        // Another program has the name: the CD goes on without it.
        m_bus->unregisterObject(ObjectPath);
        m_bus.reset();
        QDBusConnection::disconnectFromBus(ConnectionName);
        emit settled(false);
        return;
    }
    // From here on publish() sends signals. m_bus is set whenever m_serving is true, which is why
    // publish() uses it without a check.
    m_serving = true;
    m_now.reset();
    // The starting point for later comparisons. It is not announced, as a client that sees the
    // name appear reads the properties itself; the jump count is taken over too, so earlier jumps
    // cause no Seeked.
    m_published = playerProperties();
    m_published.remove(QStringLiteral("Position"));
    m_publishedJumps = now().jumps;
    // publish() returned early until now, so a play begun before the name was ours has not started
    // the timer yet.
    if (now().playback == CdPlayback::Playing)
        m_whilePlaying.start();
    emit settled(true);
}

const CdNowPlaying& MprisService::now()
{
    // At 50 ms the reading is still used, at 51 it is taken again. The returned reference points
    // into m_now: a later call may overwrite it and a reset ends it, so do not keep it across a
    // command.
    if (!m_now || m_nowRead.elapsed() > NowFreshMs) {
        m_now = m_cd.nowPlaying();
        m_nowRead.start();
    }
    return *m_now;
}

QVariantMap MprisService::playerProperties()
{
    return properties(PlayerInterface);
}

QVariantMap MprisService::properties(const QString& interface)
{
    if (interface == RootInterface) {
        return {
            {QStringLiteral("CanQuit"), false},
            {QStringLiteral("CanRaise"), false},
            {QStringLiteral("HasTrackList"), false},
            {QStringLiteral("Identity"), QStringLiteral("Quilmark Loftbar")},
            {QStringLiteral("DesktopEntry"), QStringLiteral("loftbar")},
            {QStringLiteral("SupportedUriSchemes"), QStringList()},
            {QStringLiteral("SupportedMimeTypes"), QStringList()},
        };
    }
    // An unknown interface gives an empty map, which property() reports as no value; answer() and
    // setProperty() refuse such interfaces beforehand with an error of their own.
    if (interface != PlayerInterface)
        return {};
    // One reading serves the whole map, so status, metadata and position belong together. The
    // volume is asked of the CD directly and does not come from the cached reading.
    const CdNowPlaying& cd = now();
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus(cd.playback)},
        {QStringLiteral("Metadata"), metadata(cd)},
        {QStringLiteral("Position"), microseconds(cd.intoTrack)},
        // Only the disc's own speed.
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("MinimumRate"), 1.0},
        {QStringLiteral("MaximumRate"), 1.0},
        {QStringLiteral("Volume"), m_cd.volume()},
        {QStringLiteral("CanControl"), true},
        // Without a device the commands do nothing, so they are not offered.
        {QStringLiteral("CanPlay"), cd.available},
        {QStringLiteral("CanPause"), cd.available},
        {QStringLiteral("CanGoNext"), cd.available},
        {QStringLiteral("CanGoPrevious"), cd.available},
        // A CD is played from track starts only.
        {QStringLiteral("CanSeek"), false},
    };
}

std::optional<QVariant> MprisService::property(const QString& interface, const QString& name)
{
    const QVariantMap all = properties(interface);
    const auto found = all.constFind(name);
    if (found == all.cend())
        return std::nullopt;
    return *found;
}

bool MprisService::handle(const QDBusMessage& call, const QDBusConnection& bus)
{
    if (call.type() != QDBusMessage::MethodCallMessage)
        return false;
    // The reply is built even when the caller wants none, because answer() also queues the
    // command.
    QDBusMessage reply = answer(call);
    if (call.isReplyRequired())
        bus.send(reply);
    return true;
}

QDBusMessage MprisService::answer(const QDBusMessage& call)
{
    // Before anything else: a huge argument costs nothing more.
    const QVariantList arguments = call.arguments();
    for (const QVariant& argument : arguments) {
        if (tooLong(argument))
            return invalidArgs(call, QStringLiteral("Argument too long"));
    }
    // D-Bus lets a caller leave out the interface. Introspect, Raise, Quit and the player's
    // methods are then recognised by member name alone, while the property methods need theirs
    // named.
    const QString interface = call.interface();
    const QString member = call.member();
    const QString signature = call.signature();

    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
        (interface.isEmpty() && member == QLatin1String("Introspect"))) {
        if (member != QLatin1String("Introspect"))
            return call.createErrorReply(QDBusError::UnknownMethod, member);
        if (!signature.isEmpty())
            return invalidArgs(call, QStringLiteral("Introspect takes no arguments"));
        return call.createReply(QStringLiteral("<!DOCTYPE node PUBLIC "
                                               "\"-//freedesktop//DTD D-BUS Object Introspection "
                                               "1.0//EN\"\n \"http://www.freedesktop.org/"
                                               "standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
                                QString::fromLatin1(Introspection) + QStringLiteral("</node>\n"));
    }

    if (interface == PropertiesInterface) {
        if (member == QLatin1String("Get")) {
            // The signature check is what makes the indexing of the arguments below valid: past it
            // there are exactly two strings.
            if (signature != QLatin1String("ss"))
                return invalidArgs(call, QStringLiteral("Get takes (ss)"));
            const QString of = arguments[0].toString();
            if (of != RootInterface && of != PlayerInterface)
                return call.createErrorReply(QDBusError::UnknownInterface, of);
            const std::optional<QVariant> value = property(of, arguments[1].toString());
            if (!value)
                return call.createErrorReply(QDBusError::UnknownProperty, arguments[1].toString());
            // Get is declared to return a variant, so the value is wrapped; unwrapped, a status
            // would go out as a plain string and break clients that expect the declared type.
            return call.createReply(QVariant::fromValue(QDBusVariant(*value)));
        }
        if (member == QLatin1String("GetAll")) {
            if (signature != QLatin1String("s"))
                return invalidArgs(call, QStringLiteral("GetAll takes (s)"));
            const QString of = arguments[0].toString();
            if (of != RootInterface && of != PlayerInterface)
                return call.createErrorReply(QDBusError::UnknownInterface, of);
            return call.createReply(properties(of));
        }
        if (member == QLatin1String("Set")) {
            if (signature != QLatin1String("ssv"))
                return invalidArgs(call, QStringLiteral("Set takes (ssv)"));
            return setProperty(call);
        }
        return call.createErrorReply(QDBusError::UnknownMethod, member);
    }

    const bool root = member == QLatin1String("Raise") || member == QLatin1String("Quit");
    // Without an interface only Raise and Quit enter this branch, and other members fall through
    // to the player. With the root interface named, any member enters and the unknown ones are
    // refused here.
    if (interface.isEmpty() ? root : interface == RootInterface) {
        if (!root)
            return call.createErrorReply(QDBusError::UnknownMethod, member);
        if (!signature.isEmpty())
            return invalidArgs(call, member + QStringLiteral(" takes no arguments"));
        // The bar stays on top and ends only by its own menu.
        return call.createReply();
    }
    if (!interface.isEmpty() && interface != PlayerInterface)
        return call.createErrorReply(QDBusError::UnknownInterface, interface);

    // Maps the D-Bus member to the CdRemote method that later() queues. A new command needs an
    // entry here and a method in Introspection, so that clients learn of it.
    static const struct
    {
        const char* name;
        Command command;
    } commands[] = {
        {"Next", &CdRemote::next},   {"Previous", &CdRemote::previous},
        {"Pause", &CdRemote::pause}, {"PlayPause", &CdRemote::playPause},
        {"Stop", &CdRemote::stop},   {"Play", &CdRemote::play},
    };
    for (const auto& c : commands) {
        if (member != QLatin1String(c.name))
            continue;
        if (!signature.isEmpty())
            return invalidArgs(call, member + QStringLiteral(" takes no arguments"));
        // Answered first: the command may show a box and wait for the user.
        later(c.command);
        return call.createReply();
    }
    // Seeking is not offered (CanSeek is false) and no URI is opened: these
    // do nothing, as the MPRIS specification has them do then.
    static const struct
    {
        const char* name;
        const char* signature;
    } idle[] = {{"Seek", "x"}, {"SetPosition", "ox"}, {"OpenUri", "s"}};
    for (const auto& i : idle) {
        if (member != QLatin1String(i.name))
            continue;
        // Checked although the call does nothing, so a wrongly typed call still gets an error:
        // Seek with a string is told that it takes (x).
        if (signature != QLatin1String(i.signature))
            return invalidArgs(
                call, member + QStringLiteral(" takes (%1)").arg(QLatin1String(i.signature)));
        return call.createReply();
    }
    return call.createErrorReply(QDBusError::UnknownMethod, member);
}

QDBusMessage MprisService::setProperty(const QDBusMessage& call)
{
    // Relies on answer() having checked the signature (ssv), so three arguments exist and the
    // third is a variant.
    const QVariantList arguments = call.arguments();
    const QString of = arguments[0].toString();
    const QString name = arguments[1].toString();
    const QVariant value = arguments[2].value<QDBusVariant>().variant();
    if (of != RootInterface && of != PlayerInterface)
        return call.createErrorReply(QDBusError::UnknownInterface, of);
    const bool writable =
        of == PlayerInterface && (name == QLatin1String("Volume") || name == QLatin1String("Rate"));
    if (!writable) {
        // Looks the property up just to choose the error: an existing one such as CanSeek is
        // read-only, a made-up name is unknown.
        if (!property(of, name))
            return call.createErrorReply(QDBusError::UnknownProperty, name);
        return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                     name);
    }
    // No conversion is made: an integer 1 is refused, a double 1.0 accepted.
    if (value.metaType().id() != QMetaType::Double)
        return invalidArgs(call, name + QStringLiteral(" is a double"));
    const double wanted = value.toDouble();
    // A NaN would pass through std::clamp unchanged and reach the volume, since its comparisons
    // are all false. Infinity needs no check here: as a volume it is clamped, as a rate refused.
    if (std::isnan(wanted))
        return invalidArgs(call, name + QStringLiteral(" is a number"));
    // The volume is set at once and not queued like the commands. 1.7 becomes 1.0 and -0.2 becomes
    // 0.0, both answered as success.
    if (name == QLatin1String("Volume")) {
        // Below 0 is 0, as the MPRIS specification says; a gain above 1 would clip.
        m_cd.setVolume(std::clamp(wanted, 0.0, 1.0));
        return call.createReply();
    }
    // A rate of 0 is a pause; the disc plays at its own speed only.
    if (wanted == 0.0)
        later(&CdRemote::pause);
    else if (wanted != 1.0)
        return call.createErrorReply(QDBusError::NotSupported,
                                     QStringLiteral("The CD plays at its own rate only"));
    // Reached for a rate of 0, with the pause queued, and for 1, which changes nothing; 1.5 has
    // been refused above.
    return call.createReply();
}

void MprisService::publish()
{
    if (!m_serving)
        return;
    QVariantMap current = playerProperties();
    // The position moves all the time during play, so it would make every comparison differ.
    // Introspection declares that it sends no change signal; clients read it when they need it.
    current.remove(QStringLiteral("Position"));
    QVariantMap changed;
    // A key not published before compares against an invalid value and so counts as changed. If
    // just the volume goes from 0.5 to 0.8, the signal carries Volume alone.
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (m_published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_published = current;
    // While the CD plays, this call comes again through the timer 500 ms later, which is how a
    // track change or the end of the disc gets noticed. In other states the timer rests and the
    // CD's listener does the waking.
    const CdNowPlaying& cd = now();
    if (cd.playback == CdPlayback::Playing)
        m_whilePlaying.start();
    else
        m_whilePlaying.stop();
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, PropertiesInterface,
                                                         QStringLiteral("PropertiesChanged"));
        signal << PlayerInterface << changed << QStringList();
        m_bus->send(signal);
    }
    // After the new track's metadata: clients take a track change as a
    // start from 0, and a jump tells them where play really stands.
    if (cd.jumps != m_publishedJumps) {
        m_publishedJumps = cd.jumps;
        QDBusMessage seeked =
            QDBusMessage::createSignal(ObjectPath, PlayerInterface, QStringLiteral("Seeked"));
        seeked << microseconds(cd.intoTrack);
        m_bus->send(seeked);
    }
}

void MprisService::later(Command command)
{
    // A command repeated before it ran runs once.
    if (!m_pending.empty() && m_pending.back() == command)
        return;
    // With four waiting, a fifth pushes out the one that has waited longest. The repeat check
    // above looks at the newest entry alone, so Next, Pause, Next stays three commands.
    if (m_pending.size() >= MostPending)
        m_pending.pop_front();
    m_pending.push_back(command);
    // A timer already running will take the front of the queue; starting it again would put off
    // the waiting commands with each new call.
    if (m_runPending.isActive())
        return;
    // Before the first run the full spacing counts as elapsed, so the wait is 0. If the last
    // command started 5 ms ago the wait is 15 ms. Even a wait of 0 goes through the event loop, so
    // the reply is sent first.
    const qint64 since = m_lastRun.isValid() ? m_lastRun.elapsed() : CommandSpacingMs;
    m_runPending.start(static_cast<int>(std::max<qint64>(0, CommandSpacingMs - since)));
}

void MprisService::runPending()
{
    if (m_pending.empty())
        return;
    const Command command = m_pending.front();
    // Taken off the queue before it runs: a command that shows a box may run an event loop, in
    // which this method can be entered again and must not find the same command.
    m_pending.pop_front();
    m_lastRun.start();
    // Cleared before the command so that a publish() it triggers reads afresh, and again after it
    // because a reading taken while it ran may be out of date.
    m_now.reset();
    (m_cd.*command)();
    m_now.reset();
    if (!m_pending.empty())
        m_runPending.start(CommandSpacingMs);
}

} // namespace loftbar
