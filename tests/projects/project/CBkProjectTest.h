#pragma once
// A temporary folder for a test's projects, with the default scramble key loaded so that their
// passwords can be stored and read.

#include <gtest/gtest.h>

#include "common/ScrambleKey.h"
#include "tests/support/TempDir.h"

class CBkProjectTest : public ::testing::Test {
protected:
    void SetUp() override { ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()}); }
    void TearDown() override { ScrambleKey::SetCurrent({}); }

    testsupport::TempDir m_dir;
};
