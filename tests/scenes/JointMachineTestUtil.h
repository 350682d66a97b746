// Pieces shared by the joint and machine scene tests: the parameter rows of the smoke runs with
// readable test names, on top of the helpers the callback and control tests use (the scene of a
// registry row as its own class, the overlay check).
#ifndef TESTS_SCENES_JOINT_MACHINE_TEST_UTIL_H
#define TESTS_SCENES_JOINT_MACHINE_TEST_UTIL_H

#include "CallbackControlTestUtil.h"
#include "SceneHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

/// A scene's registry title and every key of the scene, for one smoke run.
struct SceneKeys
{
    const char* title;
    const char* keys;
};

/// The title without its spaces and punctuation, as a test name.
inline std::string SceneTestName(const ::testing::TestParamInfo<SceneKeys>& info)
{
    std::string name;
    for (const char* c = info.param.title; *c; ++c)
    {
        if (std::isalnum(static_cast<unsigned char>(*c)))
        {
            name += *c;
        }
    }
    return name;
}

#endif
