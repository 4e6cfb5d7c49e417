// The demo's purchase snippet runs against the desktop phone and the stand-in server.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PayRig.h"

namespace horde::platform::testing {
namespace {

// The snippet file is run as the real script against a full rig, so it passes only if billing, the
// store payment, verification, the grant and consumption all finish within the frames RunUntil
// allows.
TEST(PayDemoSnippet, BuysAStarterPackEndToEnd) {
    const char* root = std::getenv("HORDE_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(root ? root : ".") / "demo/scripts-snippets/pay.lua");
    ASSERT_TRUE(in) << "run from the source tree or with HORDE_SOURCE_DIR";
    std::stringstream text;
    text << in.rdbuf();
    PayRig rig;
    // The snippet reports through Log.info, so the stub must exist before it runs; each message
    // then becomes a recorded 'log' event.
    rig.env.DoString("Log = {info = function(text) record('log', text) end}");
    rig.env.DoString(text.str(), "pay.lua");
    rig.env.DoString("PayDemo.Run()");
    ASSERT_TRUE(rig.RunUntil([&] { return rig.TakeEvents().find("log,purchase of pack_starter done") != std::string::npos; }));
    EXPECT_EQ(rig.server->Grants().size(), 1u);
    // The pending order has to be gone once the server has granted it.
    EXPECT_EQ(rig.Cache(), "");
    EXPECT_TRUE(rig.Store().Purchases().at(0).consumed);
}

}  // namespace
}  // namespace horde::platform::testing
