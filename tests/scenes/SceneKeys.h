// The one table of the scenes' keys: every key of every scene that has keys, by registry title.
// The soak presses them in every round of its exercise of each scene; scenes not listed have no
// keys of their own.
#ifndef TESTS_SCENES_SCENE_KEYS_H
#define TESTS_SCENES_SCENE_KEYS_H

#include <cstring>

struct SceneKeys
{
    const char* title;
    const char* keys; ///< pressed, spread evenly, in every round
};

inline constexpr SceneKeys k_sceneKeys[] = {
    {"Conveyor belts", "qweadqd"},
    {"Convex Hull", "agag"},
    {"Vertical Stack", ",,"},
    {"Confined", "ccc"},
    {"Body Types", "kdsksd"},
    {"Shape Editing", "csscdsdc"},
    {"Car", "dsaqqqqqqeee"},
    {"Apply Force", "wwwadwwd"},
    {"Prismatic", "lmsslm"},
    {"Revolute", "lmlm"},
    {"Polygon Shapes", "1234512345ada"},
    {"Web", "bjbjbjbbbjjjjjjjj"},
    {"RopeJoint", "jjj"},
    {"Pinball", "aAaA"},
    {"Ray-Cast", "12345m12345mdm"},
    {"Zelvik's Walker", "adsdmm"},
    {"Edge Shapes", "1234512345d"},
    {"PolyCollision", "adswqe"},
    {"Distance Test", "adswqe"},
    {"Dynamic Tree", "acdmdcma"},
    {"Slider Crank", "fmfm"},
};

/// The scene's keys, or "" for a scene without any.
inline const char* KeysOf(const char* title)
{
    for (const SceneKeys& s : k_sceneKeys)
    {
        if (std::strcmp(s.title, title) == 0)
        {
            return s.keys;
        }
    }
    return "";
}

#endif
