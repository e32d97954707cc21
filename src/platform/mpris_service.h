#pragma once

#include "core/cd_remote.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <memory>

namespace loftbar {

// The CD as an MPRIS2 media player on the session bus, so that media keys
// and sound applets drive it: org.mpris.MediaPlayer2.loftbar at
// /org/mpris/MediaPlayer2. Nothing on the bar's thread waits for the bus:
// the connection is made on a thread of its own, the name asked for without
// waiting, and a method call is answered at once and carried out afterwards.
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
    friend class MprisPlayerAdaptor;
    void connected(QDBusConnection bus);
    void nameReply(quint32 result);
    // Tells the bus what changed since it was last told.
    void publish();
    void later(void (CdRemote::*command)());

    CdRemote& m_cd;
    QString m_address;
    QObject* m_root;
    std::shared_ptr<struct MprisStart> m_start;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_started = false;
    bool m_serving = false;
    QVariantMap m_published;
    // A play goes on by itself: to its next track, to the end of the disc.
    QTimer m_whilePlaying;
};

} // namespace loftbar
