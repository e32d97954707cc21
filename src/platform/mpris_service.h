#pragma once

#include "core/cd_remote.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <deque>
#include <memory>
#include <optional>

namespace loftbar {

// The CD as an MPRIS2 media player on the session bus, so that media keys
// and sound applets drive it: org.mpris.MediaPlayer2.loftbar at
// /org/mpris/MediaPlayer2. Nothing on the bar's thread waits for the bus:
// the connection is made on a thread of its own, the name asked for without
// waiting, and a method call is answered at once and carried out afterwards.
// A flood of calls costs the bar little: arguments are checked before
// anything else, a command repeated before it ran runs once, and commands
// run spaced out so that the bar's clock keeps ticking.
class MprisService : public QObject
{
    Q_OBJECT

public:
    // `bus`: a bus address; empty, the session bus.
    explicit MprisService(CdRemote& cd, QString bus = {}, QObject* parent = nullptr);
    ~MprisService() override;

    // Connects to the session bus in the background. Without a bus, or with
    // the name taken by another program, the CD goes on without it, silently.
    void start();

    // Property values of org.mpris.MediaPlayer2.Player as served now.
    QVariantMap playerProperties();

signals:
    // Once the name is ours, or it is known that it will not be.
    void settled(bool serving);

private:
    friend class MprisObject;
    using Command = void (CdRemote::*)();

    void connected(QDBusConnection bus);
    void nameReply(quint32 result);
    // Answers one call on our path; false for what is not a method call.
    bool handle(const QDBusMessage& call, const QDBusConnection& bus);
    QDBusMessage answer(const QDBusMessage& call);
    QDBusMessage setProperty(const QDBusMessage& call);
    std::optional<QVariant> property(const QString& interface, const QString& name);
    QVariantMap properties(const QString& interface);
    // What the CD says now, read again at most every few tens of
    // milliseconds unless something changed.
    const CdNowPlaying& now();
    // Tells the bus what changed since it was last told.
    void publish();
    void later(Command command);
    void runPending();

    CdRemote& m_cd;
    QString m_address;
    QObject* m_object;
    std::shared_ptr<struct MprisStart> m_start;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_started = false;
    bool m_serving = false;
    QVariantMap m_published;
    std::uint32_t m_publishedJumps = 0;
    // A play goes on by itself: to its next track, to the end of the disc.
    QTimer m_whilePlaying;

    std::optional<CdNowPlaying> m_now;
    QElapsedTimer m_nowRead;

    std::deque<Command> m_pending;
    QTimer m_runPending;
    QElapsedTimer m_lastRun;
};

} // namespace loftbar
