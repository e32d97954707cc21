/*
 * Looks up icons by name, size and theme in a small tree of theme and pixmaps folders, and loads
 * image files scaled to a wanted size. SetUp writes the index files: Mine inherits Parent, and
 * neither of them names hicolor. Tests then add pictures, whose parent folders are made on the
 * way, and compare the path that find returns with the path that png gave back. An icon that is
 * not found is an empty string, and an image that cannot be loaded has width 0.
 */
#include "platform/icon_theme.h"
#include "support/temp_folder.h"

#include <QColor>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace loftbar {
namespace {

namespace fs = std::filesystem;

class IconTheme : public testing::Test
{
protected:
    const testing_support::TempFolder temp{"loftbar-icons-"};
    const std::string user = (temp.path() / "user").string();
    const std::string system = (temp.path() / "system").string();

    // Built before SetUp has written any theme, so the index has to look into these folders later,
    // on lookup. The user's icons folder comes before the system's.
    IconThemeIndex index{{{user + "/icons", system + "/icons"}, {system + "/pixmaps"}}};

    std::string png(const std::string& file, int size, QColor colour = Qt::blue) const
    {
        const fs::path path = temp.path() / file;
        fs::create_directories(path.parent_path());
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path.string();
    }
    void text(const std::string& file, const std::string& content) const
    {
        fs::create_directories((temp.path() / file).parent_path());
        temp.write(file, content);
    }

    void SetUp() override
    {
        text("system/icons/Mine/index.theme",
             "[Icon Theme]\nName=Mine\nInherits=Parent\n"
             "Directories=16x16/apps,48x48/apps,scalable/apps,16x16@2/apps\n\n"
             "[16x16/apps]\nSize=16\nType=Fixed\n\n[48x48/apps]\nSize=48\n\n"
             "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n\n"
             "[16x16@2/apps]\nSize=16\nScale=2\nType=Fixed\n");
        text("system/icons/Parent/index.theme",
             "[Icon Theme]\nName=Parent\nDirectories=16x16/apps\n[16x16/apps]\nSize=16\n");
        text("system/icons/hicolor/index.theme",
             "[Icon "
             "Theme]\nName=Hicolor\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\nType=Fixed\n");
    }
};

TEST_F(IconTheme, FoldersFromTheXdgVariables)
{
    // The empty first value falls back to .local/share under the home folder. The trailing slash
    // of /opt/share/ is dropped, the relative entry is ignored, and the pixmaps come from the
    // system list alone.
    const IconFolders folders = iconFolders("", "/home/u", "/opt/share/:relative");
    EXPECT_EQ(folders.themes,
              (std::vector<std::string>{"/home/u/.icons", "/home/u/.local/share/icons",
                                        "/opt/share/icons"}));
    EXPECT_EQ(folders.pixmaps, std::vector<std::string>{"/opt/share/pixmaps"});
}

// Each theme's folders are listed at its first use: every file is in place
// before the first lookup.
TEST_F(IconTheme, TheNearestSizeOfTheFirstThemeThatHasTheIcon)
{
    const auto small = png("system/icons/Mine/16x16/apps/both.png", 16);
    const auto large = png("system/icons/Mine/48x48/apps/both.png", 48);
    png("system/icons/Mine/16x16@2/apps/both.png", 32);
    const auto own = png("system/icons/Mine/48x48/apps/own.png", 48);
    png("system/icons/Parent/16x16/apps/own.png", 16);
    const auto inherited = png("system/icons/Parent/16x16/apps/inherited.png", 16);
    const auto users = png("user/icons/Mine/16x16/apps/users.png", 16);

    EXPECT_EQ(index.find("both", 16, "Mine"), small);
    // For 40, the size 48 is 8 away and 16 is 24 away; for 24 it is the other way round. The 32
    // pixel file in 16x16@2 is also 8 away from both, yet it must not win.
    EXPECT_EQ(index.find("both", 40, "Mine"), large);
    EXPECT_EQ(index.find("both", 24, "Mine"), small);
    // The theme's own icon comes before a nearer size in the one it inherits.
    EXPECT_EQ(index.find("own", 16, "Mine"), own);
    EXPECT_EQ(index.find("inherited", 16, "Mine"), inherited);
    // The user's folder holds icons of a theme described elsewhere.
    EXPECT_EQ(index.find("users", 16, "Mine"), users);
}

TEST_F(IconTheme, HicolorPixmapsAndFilesLast)
{
    const auto hicolor = png("system/icons/hicolor/32x32/apps/fallback.png", 32);
    EXPECT_EQ(index.find("fallback", 16, "Mine"), hicolor);
    EXPECT_EQ(index.find("fallback", 16, "No Such Theme"), hicolor);
    EXPECT_EQ(index.find("fallback", 16, ""), hicolor);
    text("system/pixmaps/old.xpm", "/* XPM */\n");
    EXPECT_EQ(index.find("old", 16, "Mine"), system + "/pixmaps/old.xpm");
    // Made after pixmaps was searched for "old", so that folder must not be answered from a
    // listing kept since then. A name given with its extension is found as it stands.
    const auto named = png("system/pixmaps/named.png", 16);
    EXPECT_EQ(index.find("named.png", 16, "Mine"), named);
    const auto absolute = png("anywhere/pic.png", 16);
    EXPECT_EQ(index.find(absolute, 16, "Mine"), absolute);
    EXPECT_EQ(index.find(absolute + "-gone", 16, "Mine"), "");
    EXPECT_EQ(index.find("missing", 16, "Mine"), "");
    EXPECT_EQ(index.find("", 16, "Mine"), "");
}

TEST_F(IconTheme, ImagesAreScaledToFit)
{
    const IconImage large = loadIconImage(png("big.png", 48, Qt::red), 16);
    EXPECT_EQ(large.width, 16);
    EXPECT_EQ(large.height, 16);
    // 16 by 16 pixels give 256 values. Index 100 is row 6, column 4, and 0xffff0000 is opaque red.
    ASSERT_EQ(large.argb.size(), 256u);
    EXPECT_EQ(large.argb[100], 0xffff0000u);
    // A picture smaller than the wanted size is not enlarged.
    const IconImage small = loadIconImage(png("small.png", 8), 16);
    EXPECT_EQ(small.width, 8);

    text("broken.png", "not an image");
    EXPECT_EQ(loadIconImage((temp.path() / "broken.png").string(), 16).width, 0);
    text("huge.png", std::string(5 << 20, 'x'));
    EXPECT_EQ(loadIconImage((temp.path() / "huge.png").string(), 16).width, 0);
    EXPECT_EQ(loadIconImage((temp.path() / "gone.png").string(), 16).width, 0);
}

} // namespace
} // namespace loftbar
