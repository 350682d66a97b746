// Small helpers shared by the contact-callback and body-control scene tests.
#ifndef TESTS_SCENES_CALLBACK_CONTROL_TEST_UTIL_H
#define TESTS_SCENES_CALLBACK_CONTROL_TEST_UTIL_H

#include "SceneHarness.h"

#include <gtest/gtest.h>

/// The harness's time step.
constexpr float k_dt = 1.0f / 60.0f;

/// The scene the harness built, as its own class (null if the registry row builds another).
template <typename Scene> Scene* LoadScene(SceneHarness& h, const char* title)
{
    EXPECT_TRUE(h.Load(title));
    return dynamic_cast<Scene*>(h.GetTest());
}

/// The length of the body's fixture list.
inline int FixtureCount(const ktBody* body)
{
    int count = 0;
    for (const ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        ++count;
    }
    return count;
}

#endif
