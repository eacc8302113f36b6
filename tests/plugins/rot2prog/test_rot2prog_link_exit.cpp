// The last pointing before the teardown reaches the controller: a PARK sent
// in the pause after a status frame was lost when the stop won over it.
#include "PseudoTerminal.h"

#include "plugins/rot2prog/Rot2ProgLink.h"
#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(Rot2ProgLinkExit, PointingPendingInThePauseIsWrittenBeforeTheWriterEnds)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "shut down");
        PseudoTerminal pty;
        ASSERT_TRUE(pty.Valid());
        auto link = std::make_unique<Rot2ProgLink>();
        link->SetDelay(500); // the writer pauses half a second after each frame
        SerialFailure failure;
        ASSERT_TRUE(link->OpenPort({5, pty.SlavePath()}, 9600, failure)) << failure.text;
        double az = 0, el = 0;
        link->GetPosition(&az, &el); // a status frame, then the pause
        const Bytes status = pty.Read(kRot2ProgCommandSize, 5s);
        ASSERT_EQ(status.size(), kRot2ProgCommandSize);
        EXPECT_EQ(status[11], 0x1F) << "the status command";

        ASSERT_EQ(link->SetPosition(180, 90), S_OK);
        if (destroy)
            link.reset();
        else
            link->Shutdown();
        const Bytes park = pty.Read(kRot2ProgCommandSize, 5s);
        ASSERT_EQ(park.size(), kRot2ProgCommandSize) << "the pending PARK was lost";
        // 180 + 360 and 90 + 360 at one pulse per degree.
        const Bytes expected = {0x57, '0', '5', '4', '0', 0x01, '0', '4', '5', '0', 0x01, 0x2F, 0x20};
        EXPECT_EQ(park, expected);
        EXPECT_TRUE(pty.ReadUntilQuiet(100ms).empty()) << "one frame, no more";
    }
}

} // namespace
