// The scene registry: title and factory of every scene, in the order of the control panel's list.
// Row 0 is the scene shown at start; the row ending the table has a null name and factory.
#include "Test.h"

#include "scenes/AddPair.h"
#include "scenes/ApplyForce.h"
#include "scenes/BodyTypes.h"
#include "scenes/Breakable.h"
#include "scenes/Bridge.h"
#include "scenes/BulletTest.h"
#include "scenes/Cantilever.h"
#include "scenes/Car.h"
#include "scenes/Chain.h"
#include "scenes/CharacterCollision.h"
#include "scenes/CollisionFiltering.h"
#include "scenes/CollisionProcessing.h"
#include "scenes/CompoundShapes.h"
#include "scenes/Confined.h"
#include "scenes/ContinuousTest.h"
#include "scenes/ConvexHull.h"
#include "scenes/DistanceTest.h"
#include "scenes/Dominos.h"
#include "scenes/DumpShell.h"
#include "scenes/DynamicTreeTest.h"
#include "scenes/EdgeShapes.h"
#include "scenes/EdgeTest.h"
#include "scenes/Gears.h"
#include "scenes/OneSidedPlatform.h"
#include "scenes/Pinball.h"
#include "scenes/PolyCollision.h"
#include "scenes/PolyShapes.h"
#include "scenes/Prismatic.h"
#include "scenes/Pulleys.h"
#include "scenes/Pyramid.h"
#include "scenes/RayCast.h"
#include "scenes/Revolute.h"
#include "scenes/RopeJoint.h"
#include "scenes/SensorTest.h"
#include "scenes/ShapeEditing.h"
#include "scenes/SliderCrank.h"
#include "scenes/SphereStack.h"
#include "scenes/Tiles.h"
#include "scenes/TimeOfImpact.h"
#include "scenes/Tumbler.h"
#include "scenes/VaryingFriction.h"
#include "scenes/VaryingRestitution.h"
#include "scenes/VerticalStack.h"
#include "scenes/Web.h"
#include "scenes/Zelvik.h"
#include "scenes/vantri_Conveyors.h"

// Maps a row index to a scene: the shell's combo box and bracket keys choose an index, and the
// shell calls that row's factory when the scene is chosen or restarted, unless a snapshot is
// loaded. The shell keeps no separate count; at startup it counts rows up to the first null
// factory, so a null factory higher up would hide every row below it. With the 46 scenes here the
// indices run from 0 to 45, and '[' on row 0 wraps to 45. At least one scene must precede the null
// row, because the starting index is clamped to the range 0 to count - 1.
TestEntry g_testEntries[] = {
    {"Conveyor belts", vantri_Conveyors::Create},
    {"Convex Hull", ConvexHull::Create},
    {"Varying Restitution", VaryingRestitution::Create},
    {"Tumbler", Tumbler::Create},
    {"Tiles", Tiles::Create},
    {"Dump Shell", DumpShell::Create},
    {"Gears", Gears::Create},
    {"Cantilever", Cantilever::Create},
    {"Character Collision", CharacterCollision::Create},
    {"Edge Test", EdgeTest::Create},
    {"Body Types", BodyTypes::Create},
    {"Shape Editing", ShapeEditing::Create},
    {"Car", Car::Create},
    {"Apply Force", ApplyForce::Create},
    {"Prismatic", Prismatic::Create},
    {"Vertical Stack", VerticalStack::Create},
    {"SphereStack", SphereStack::Create},
    {"Revolute", Revolute::Create},
    {"Pulleys", Pulleys::Create},
    {"Polygon Shapes", PolyShapes::Create},
    {"Web", Web::Create},
    {"RopeJoint", RopeJoint::Create},
    {"One-Sided Platform", OneSidedPlatform::Create},
    {"Pinball", Pinball::Create},
    {"Bullet Test", BulletTest::Create},
    {"Continuous Test", ContinuousTest::Create},
    {"Time of Impact", TimeOfImpact::Create},
    {"Ray-Cast", RayCast::Create},
    {"Confined", Confined::Create},
    {"Pyramid", Pyramid::Create},
    {"Zelvik's Walker", Zelvik::Create},
    {"Edge Shapes", EdgeShapes::Create},
    {"PolyCollision", PolyCollision::Create},
    {"Bridge", Bridge::Create},
    {"Breakable", Breakable::Create},
    {"Chain", Chain::Create},
    {"Collision Filtering", CollisionFiltering::Create},
    {"Collision Processing", CollisionProcessing::Create},
    {"Compound Shapes", CompoundShapes::Create},
    {"Distance Test", DistanceTest::Create},
    {"Dominos", Dominos::Create},
    {"Dynamic Tree", DynamicTreeTest::Create},
    {"Sensor Test", SensorTest::Create},
    {"Slider Crank", SliderCrank::Create},
    {"Varying Friction", VaryingFriction::Create},
    {"Add Pair Stress Test", AddPair::Create},
    {nullptr, nullptr},
};
