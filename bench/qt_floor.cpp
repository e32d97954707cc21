// What a once-a-second read-out costs Qt before any of the bar's own code
// runs, in steps: a frameless window of the bar's size whose timer only
// formats the time (idle), also draws it with QPainter into an image of the
// window's size (draw), also sends that image to the window with one
// PutImage (put), or a QLabel whose text is set (label: the widget's way).
//   qt_floor idle|draw|put|label [LEFT]
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTime>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    const bool draws = !std::strcmp(mode, "draw") || !std::strcmp(mode, "put");
    const bool puts = !std::strcmp(mode, "put");
    const bool label = !std::strcmp(mode, "label");
    if (!draws && !label && std::strcmp(mode, "idle") != 0) {
        std::fprintf(stderr, "usage: qt_floor idle|draw|put|label [LEFT]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("QUILMARK"), nullptr,
                  Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setAlignment(Qt::AlignCenter);
    window.setGeometry(argc > 2 ? std::atoi(argv[2]) : 320, 1, 110, 17);
    QImage image(window.size(), QImage::Format_RGB32);
    xcb_connection_t* connection = nullptr;
    xcb_gcontext_t context = 0;

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        const QString text = QTime::currentTime().toString();
        if (label) {
            window.setText(text);
            return;
        }
        if (!draws)
            return;
        image.fill(window.palette().window().color());
        QPainter painter(&image);
        painter.setFont(window.font());
        painter.drawText(image.rect(), Qt::AlignCenter, text);
        painter.end();
        if (!puts)
            return;
        if (!connection) {
            connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
            context = xcb_generate_id(connection);
            xcb_create_gc(connection, context, static_cast<xcb_window_t>(window.winId()), 0,
                          nullptr);
        }
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                      static_cast<xcb_window_t>(window.winId()), context,
                      static_cast<uint16_t>(image.width()), static_cast<uint16_t>(image.height()),
                      0, 0, 0, 24, static_cast<uint32_t>(image.sizeInBytes()), image.constBits());
        xcb_flush(connection);
    });
    timer.start(1000);
    window.show();
    return app.exec();
}
