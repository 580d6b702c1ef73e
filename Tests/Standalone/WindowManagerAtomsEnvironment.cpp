#include <gtest/gtest.h>

#include "kestrune_module/standalone/WindowManagerAtoms.h"

namespace
{
    // The tests open real windows on a virtual display that has no window manager.
    struct WindowManagerAtomsEnvironment : ::testing::Environment
    {
        void SetUp() override { kestrune::WindowManagerAtoms::registerMissing(); }
    };

    [[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new WindowManagerAtomsEnvironment);
}
