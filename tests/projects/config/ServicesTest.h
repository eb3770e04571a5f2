#pragma once
// A program home, a temporary folder and a user's home of their own for each test of the
// configuration's services.

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() : m_env("QUENTOBACKUP_HOME", m_dir / "home") {
        m_env.Set("TMPDIR", m_dir / "tmp");
        m_env.Set("HOME", m_dir / "user");
        for (const char* name : {"home", "tmp", "user"})
            std::filesystem::create_directories(m_dir / name);
    }
    testsupport::TempDir m_dir;
    testsupport::EnvGuard m_env;
};
