#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <chrono>
#include <filesystem>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

const WindowQuery fontPreviewQuery{.className = "Tfform",
                                   .title = std::string("Quilmark font preview")};

class FontPreviewWindow : public E2eTest
{
protected:
    WindowId openWithF2(const std::string& settings)
    {
        launchLoftbar({.settings = settings});
        const auto bar = x().waitForWindow(barQuery);
        if (!bar || !x().activate(*bar))
            throw std::runtime_error("the bar did not show or take the focus");
        x().pressKey("F2");
        const auto window = x().waitForWindow(fontPreviewQuery);
        if (!window)
            throw std::runtime_error("the font preview did not open");
        return *window;
    }

    // The window with its frame, once it has painted: an unpainted window is
    // black, and the sample label's text is black on the painted background.
    QImage shoot(WindowId window, const std::string& name, double scale = 1)
    {
        const QRect client = x().windowInfo(window)->geometry;
        const QRect sample(client.topLeft() + QPoint(11, 401) * scale, QSize(315, 27) * scale);
        const bool painted = waitUntil([&] {
            const QImage label = x().grab(sample);
            if (label.pixelColor(0, 0) == Qt::black)
                return false;
            for (int y = 0; y < label.height(); ++y)
                for (int x = 0; x < label.width(); ++x)
                    if (label.pixelColor(x, y) == Qt::black)
                        return true;
            return false;
        });
        EXPECT_TRUE(painted) << "the sample label did not paint";
        return screenshot(name, client.adjusted(-4, -26, 4, 4));
    }
};

TEST_F(FontPreviewWindow, OpensCentredWithTheListInTwoColumns)
{
    const WindowId window = openWithF2("");
    const QRect client = x().windowInfo(window)->geometry;
    EXPECT_EQ(client.size(), QSize(431, 436));
    EXPECT_LE(std::abs(client.center().x() - 512), 10);
    shoot(window, "font-preview-list");
}

TEST_F(FontPreviewWindow, SampleBoxTogglesTheGridWithAltStar)
{
    const WindowId window = openWithF2("[Fonts]\nShow=1\nsample=Quick brown fox\n");
    const QRect client = x().windowInfo(window)->geometry;
    shoot(window, "font-preview-grid");

    // The grid's first row is the current one, drawn as selected right
    // across the grid; once Alt+* (typed with Shift) unchecks the box, the
    // wide list lies there.
    const QPoint gridRowZero = client.topLeft() + QPoint(400, 20);
    const QColor selected = x().pixel(gridRowZero);
    EXPECT_NE(selected, Qt::white);
    EXPECT_NE(selected, Qt::black);
    EXPECT_EQ(selected, x().pixel(client.topLeft() + QPoint(390, 30)));
    ASSERT_TRUE(x().activate(window));
    x().pressKey("alt+asterisk");
    EXPECT_TRUE(waitUntil([&] { return x().pixel(gridRowZero) != selected; }))
        << "the list did not widen over the grid";

    // Alt++ hides it.
    x().pressKey("alt+plus");
    EXPECT_TRUE(waitUntil([&] { return x().windows(fontPreviewQuery).empty(); }));
}

TEST_F(FontPreviewWindow, GrowsWithTheDesktopFontResolution)
{
    const auto resources = artifactDir() / "resources";
    writeFile(resources, "Xft.dpi: 144\n");
    ASSERT_EQ(launch({"xrdb", "-nocpp", "-merge", resources.string()}).waitForExit(10s), 0);
    const WindowId window = openWithF2("[Fonts]\nShow=1\n");
    EXPECT_EQ(x().windowInfo(window)->geometry.size(), QSize(647, 654));
    // Laid out at one and a half times its size, the sample label painted
    // where it now lies.
    shoot(window, "font-preview-144dpi", 1.5);
}

} // namespace
