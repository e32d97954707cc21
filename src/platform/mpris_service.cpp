#include "platform/mpris_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <mutex>
#include <thread>

namespace loftbar {

namespace {

const QString ServiceName = QStringLiteral("org.mpris.MediaPlayer2.loftbar");
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString ConnectionName = QStringLiteral("loftbar-mpris");
constexpr quint32 DoNotQueue = 4;
constexpr quint32 PrimaryOwner = 1;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

qlonglong microseconds(CdFrame frames)
{
    return static_cast<qlonglong>(frames) * 1'000'000 / CdFramesPerSecond;
}

QVariantMap metadata(const CdNowPlaying& now)
{
    QVariantMap map;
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
    if (!now.text.title.empty())
        map.insert(QStringLiteral("xesam:title"), fromUtf8(now.text.title));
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

} // namespace

// The connection is made away from the bar's thread; what it gives is
// handed back only while the service still exists.
struct MprisStart
{
    std::mutex mutex;
    MprisService* service = nullptr;
};

class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)

public:
    explicit MprisRootAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool no() const { return false; }
    QString identity() const { return QStringLiteral("Quilmark Loftbar"); }
    QString desktopEntry() const { return QStringLiteral("loftbar"); }
    QStringList none() const { return {}; }

public slots:
    // The bar stays on top and ends only by its own menu.
    void Raise() {}
    void Quit() {}
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ one WRITE ignore)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ one WRITE ignore)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(bool CanPlay READ available)
    Q_PROPERTY(bool CanPause READ available)
    Q_PROPERTY(bool CanGoNext READ available)
    Q_PROPERTY(bool CanGoPrevious READ available)
    Q_PROPERTY(bool CanSeek READ no)

public:
    MprisPlayerAdaptor(QObject* parent, MprisService& service)
        : QDBusAbstractAdaptor(parent), m_service(service)
    {
    }
    QString playbackStatus() const { return served(QStringLiteral("PlaybackStatus")); }
    QVariantMap metadata() const
    {
        return m_service.playerProperties().value(QStringLiteral("Metadata")).toMap();
    }
    qlonglong position() const
    {
        return m_service.playerProperties().value(QStringLiteral("Position")).toLongLong();
    }
    double one() const { return 1.0; }
    // Only the disc's own speed and the output's own volume.
    void ignore(double) {}
    bool yes() const { return true; }
    // Without a device the commands do nothing, so they are not offered.
    bool available() const
    {
        return m_service.playerProperties().value(QStringLiteral("CanPlay")).toBool();
    }
    bool no() const { return false; }

public slots:
    void Next() { m_service.later(&CdRemote::next); }
    void Previous() { m_service.later(&CdRemote::previous); }
    void Pause() { m_service.later(&CdRemote::pause); }
    void PlayPause() { m_service.later(&CdRemote::playPause); }
    void Stop() { m_service.later(&CdRemote::stop); }
    void Play() { m_service.later(&CdRemote::play); }
    // A CD is played from track starts only (CanSeek is false).
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

signals:
    void Seeked(qlonglong Position);

private:
    QString served(const QString& name) const
    {
        return m_service.playerProperties().value(name).toString();
    }
    MprisService& m_service;
};

MprisService::MprisService(CdRemote& cd, QString bus, QObject* parent)
    : QObject(parent), m_cd(cd), m_address(std::move(bus)), m_root(new QObject(this)),
      m_start(std::make_shared<MprisStart>())
{
    new MprisRootAdaptor(m_root);
    new MprisPlayerAdaptor(m_root, *this);
    m_start->service = this;
    m_whilePlaying.setInterval(500);
    connect(&m_whilePlaying, &QTimer::timeout, this, &MprisService::publish);
    m_cd.setChangedListener([this] { publish(); });
}

MprisService::~MprisService()
{
    m_cd.setChangedListener({});
    {
        const std::lock_guard lock(m_start->mutex);
        m_start->service = nullptr;
    }
    if (m_bus) {
        m_bus->unregisterObject(ObjectPath);
        m_bus.reset();
        QDBusConnection::disconnectFromBus(ConnectionName);
    }
}

void MprisService::start()
{
    if (m_started)
        return;
    m_started = true;
    // A bus that does not answer must not hold up the bar: the thread alone
    // waits, and what it finds comes back through the event loop.
    std::thread([start = m_start, address = m_address] {
        QDBusConnection bus =
            address.isEmpty()
                ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, ConnectionName)
                : QDBusConnection::connectToBus(address, ConnectionName);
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
    if (!m_bus->isConnected() ||
        !m_bus->registerObject(ObjectPath, m_root, QDBusConnection::ExportAdaptors)) {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(ConnectionName);
        emit settled(false);
        return;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << ServiceName << DoNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<quint32> reply = *call;
                call->deleteLater();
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
    m_serving = true;
    m_published = playerProperties();
    m_published.remove(QStringLiteral("Position"));
    if (m_published.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing"))
        m_whilePlaying.start();
    emit settled(true);
}

QVariantMap MprisService::playerProperties()
{
    const CdNowPlaying now = m_cd.nowPlaying();
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus(now.playback)},
        {QStringLiteral("Metadata"), metadata(now)},
        {QStringLiteral("Position"), microseconds(now.intoTrack)},
        {QStringLiteral("CanPlay"), now.available},
        {QStringLiteral("CanPause"), now.available},
        {QStringLiteral("CanGoNext"), now.available},
        {QStringLiteral("CanGoPrevious"), now.available},
    };
}

void MprisService::publish()
{
    if (!m_serving)
        return;
    QVariantMap now = playerProperties();
    now.remove(QStringLiteral("Position"));
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_published = now;
    if (now.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing"))
        m_whilePlaying.start();
    else
        m_whilePlaying.stop();
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << changed << QStringList();
    m_bus->send(signal);
}

void MprisService::later(void (CdRemote::*command)())
{
    // Answered first: the command may show a box and wait for the user.
    QTimer::singleShot(0, this, [this, command] { (m_cd.*command)(); });
}

} // namespace loftbar

#include "mpris_service.moc"
