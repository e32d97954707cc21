/*
 * Pins the exact text of desktop startup notices: how an id is put together, how a message quotes
 * its values, and how a message is cut into the pieces sent to the desktop.
 */
#include "core/startup_notice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loftbar {
namespace {

const StartupNotice Viewer{"Image Viewer", "eog", "/usr/bin/eog", "org.gnome.eog.desktop", 4242};

TEST(StartupNotice, IdsAreUniqueAndCarryTheTime)
{
    EXPECT_EQ(startupId("box", 77, Viewer, 3), "loftbar-77-box-eog-3_TIME4242");
    StartupNotice untimed = Viewer;
    // A time of 0 drops the _TIME part altogether, and blanks become underscores so that the id
    // stays one word.
    untimed.time = 0;
    untimed.program = "my prog";
    EXPECT_EQ(startupId("my host", 77, untimed, 4), "loftbar-77-my_host-my_prog-4");
}

TEST(StartupNotice, MessagesQuoteTheirValues)
{
    EXPECT_EQ(startupNewMessage("id-1", Viewer, 0),
              "new: ID=id-1 NAME=\"Image Viewer\" SCREEN=0 BIN=eog ICON=eog "
              "APPLICATION_ID=org.gnome.eog.desktop DESCRIPTION=\"Starting Image Viewer\"");
    // Empty fields leave out their keys, and a quote or backslash in the name gets a backslash
    // before it.
    const StartupNotice odd{"Say \"hi\" \\o/", "", "", "", 0};
    EXPECT_EQ(startupNewMessage("id-2", odd, 1),
              "new: ID=id-2 NAME=\"Say \\\"hi\\\" \\\\o/\" SCREEN=1 "
              "DESCRIPTION=\"Starting Say \\\"hi\\\" \\\\o/\"");
    EXPECT_EQ(startupRemoveMessage("id-1"), "remove: ID=id-1");
}

TEST(StartupNotice, PiecesOfTwentyBytesEndedByZero)
{
    const auto pieces = startupMessagePieces("remove: ID=loftbar-1-h-p-1");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], "remove: ID=loftbar-1");
    EXPECT_EQ(pieces[1], std::string("-h-p-1") + std::string(14, '\0'));
    // Exactly 19 characters and the zero fill one piece.
    EXPECT_EQ(startupMessagePieces(std::string(19, 'x')).size(), 1u);
    // The zero needs a 21st byte here, hence a second piece.
    EXPECT_EQ(startupMessagePieces(std::string(20, 'x')).size(), 2u);
}

} // namespace
} // namespace loftbar
