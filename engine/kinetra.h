// Kinetra: a two-dimensional rigid-body physics engine. This header pulls in the whole public API:
// the foundation, the collision routines an application may call directly, the world with its
// bodies, fixtures and contacts, and every joint kind. Internal solver headers (islands, contact
// solver, the concrete contact classes) are installed but not included here.
#ifndef KINETRA_H
#define KINETRA_H

#include "foundation/ktBlockAllocator.h"
#include "foundation/ktDraw.h"
#include "foundation/ktGrowableStack.h"
#include "foundation/ktMath.h"
#include "foundation/ktSettings.h"
#include "foundation/ktStackAllocator.h"
#include "foundation/ktTimer.h"

#include "collision/ktAABB.h"
#include "collision/ktBroadPhase.h"
#include "collision/ktCollide.h"
#include "collision/ktDistance.h"
#include "collision/ktDynamicTree.h"
#include "collision/ktManifold.h"
#include "collision/ktTimeOfImpact.h"
#include "collision/shapes/ktChainShape.h"
#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "collision/shapes/ktShape.h"

#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktContactManager.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktTimeStep.h"
#include "dynamics/ktWorld.h"
#include "dynamics/ktWorldCallbacks.h"

#include "tasks/ktTaskSystem.h"

#include "joints/ktDistanceJoint.h"
#include "joints/ktFrictionJoint.h"
#include "joints/ktGearJoint.h"
#include "joints/ktJoint.h"
#include "joints/ktMouseJoint.h"
#include "joints/ktPrismaticJoint.h"
#include "joints/ktPulleyJoint.h"
#include "joints/ktRevoluteJoint.h"
#include "joints/ktRopeJoint.h"
#include "joints/ktWeldJoint.h"
#include "joints/ktWheelJoint.h"

#include "snapshot/ktSnapshot.h"
#include "snapshot/ktSnapshotUserData.h"

#endif
